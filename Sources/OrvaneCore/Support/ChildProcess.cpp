#include "Support/ChildProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace Orvane {

namespace {

QCoro::Task<> awaitStart(Completion<> started) { co_await started; }

QCoro::Task<ChildProcess::Exit> awaitExit(Completion<ChildProcess::Exit> finished)
{
    co_return co_await finished;
}

// The child leads its own group, so the group id is its pid. While the child is not reaped its
// pid is still its own, so the child alone is signalled when the group does not exist yet
// (between fork and setsid).
void signalGroup(qint64 pid, int signal, bool childUnreaped)
{
    if (pid <= 0)
        return;
    if (::kill(-pid_t(pid), signal) != 0 && childUnreaped)
        ::kill(pid_t(pid), signal);
}

// A pipe end moved above the standard streams: a program started with one of them closed
// gets that number back from pipe2, and the child's own standard streams are set up over it.
int aboveStandardStreams(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

// A child that stops reading must fail the write, not end the application.
void ignoreBrokenPipes()
{
    static const bool ignored = [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        return ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
    }();
    (void)ignored;
}

// Writes as much as the pipe takes now: the bytes taken, or -1 with errno set when it took
// none. A child may read a part and end between two writes: the part it took stands, and the
// failure shows on the next write.
qint64 writeSome(int fd, const char *data, qint64 size)
{
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return written > 0 ? written : -1;
    }
    return written;
}

// Process objects handed to reap() and not deleted yet.
std::atomic<int> reaping{0};

// Takes over a child whose owner is gone: stops it, kills its group after the grace period,
// and deletes the process object once the child has exited and been reaped.
// The child's input stays open until then, as the process object's own pipes do.
void reap(QProcess *process, qint64 pid, int graceMs, int inputFd)
{
    ++reaping;
    QObject::connect(process, &QObject::destroyed, [inputFd] {
        if (inputFd >= 0)
            ::close(inputFd);
        --reaping;
    });
    process->setParent(nullptr);
    // Nobody reads any more: a child that keeps writing gets a broken pipe.
    process->closeReadChannel(QProcess::StandardOutput);
    process->closeReadChannel(QProcess::StandardError);
    QObject::connect(process, &QProcess::finished, process, [process, pid] {
        signalGroup(pid, SIGKILL, false); // the grandchildren it left behind
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater(); // it never ran: there is nothing to collect
    });
    signalGroup(pid, SIGTERM, true);
    QTimer::singleShot(graceMs, Qt::PreciseTimer, process, [process, pid] {
        if (process->state() != QProcess::NotRunning)
            signalGroup(pid, SIGKILL, true);
    });
}

} // namespace

ChildProcess::ChildProcess(QObject *parent) : QObject(parent) {}

ChildProcess::~ChildProcess()
{
    m_onCancel = {};
    // Whoever still waits for this child hears that it is gone rather than waiting for ever;
    // the answers arrive from the event loop, after this object.
    if (!m_started.isDone())
        m_started.fail(CancellationError());
    if (!m_finished.isDone()) {
        Exit exit;
        exit.outcome = Outcome::Cancelled;
        m_finished.resolve(std::move(exit));
    }
    QProcess *process = std::exchange(m_process, nullptr);
    if (!process || process->state() == QProcess::NotRunning)
        closeInputPipe();
    if (!process)
        return;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() != QProcess::NotRunning) {
        // Never wait for the child here. What was not written yet is dropped.
        delete m_inputNotifier;
        m_inputNotifier = nullptr;
        reap(process, m_pid, m_stopGraceMs, std::exchange(m_inputFd, -1));
        return;
    }
    // Not deleted at once: this may be destroyed inside one of the process's own signals.
    process->setParent(nullptr);
    if (m_blocking)
        delete process;
    else
        process->deleteLater();
}

void ChildProcess::setProgram(const QString &program, const QStringList &arguments)
{
    m_program = program;
    m_arguments = arguments;
}

void ChildProcess::setWorkingDirectory(const QString &folder) { m_workingDirectory = folder; }

void ChildProcess::setEnvironment(const QProcessEnvironment &environment)
{
    m_environment = environment;
}

void ChildProcess::setEnvironment(const std::map<QString, QString> &variables)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    m_environment = environment;
}

void ChildProcess::setInput(Input input) { m_input = input; }

void ChildProcess::setErrorOutput(ErrorOutput errorOutput) { m_errorOutput = errorOutput; }

void ChildProcess::setCapture(Capture capture) { m_capture = capture; }

void ChildProcess::setStopGrace(int milliseconds) { m_stopGraceMs = milliseconds; }

void ChildProcess::setDeadline(int milliseconds) { m_deadlineMs = milliseconds; }

void ChildProcess::setCancellation(CancellationToken token)
{
    m_cancellation = std::move(token);
    m_hasCancellation = true;
}

void ChildProcess::setErrorTail(std::shared_ptr<StderrTail> tail) { m_errorTail = std::move(tail); }

qint64 ChildProcess::processId() const { return m_pid; }

bool ChildProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running && !isFinished();
}

QString ChildProcess::errorString() const
{
    if (!m_inputError.isEmpty())
        return m_inputError;
    return m_process ? m_process->errorString() : QString();
}

int ChildProcess::childrenBeingReaped() { return reaping.load(); }

bool ChildProcess::isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QCoro::Task<> ChildProcess::started() const { return awaitStart(m_started); }

QCoro::Task<ChildProcess::Exit> ChildProcess::finished() const { return awaitExit(m_finished); }

void ChildProcess::configure()
{
    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments(m_arguments);
    if (!m_workingDirectory.isEmpty())
        m_process->setWorkingDirectory(m_workingDirectory);
    m_process->setProcessEnvironment(m_environment);
    // A child that runs to completion gets no input: nothing can be written before it ends.
    // Any other piped child reads a pipe of our own, set up over the null device; should the
    // pipe fail, the child reads an empty input instead of one nobody writes or closes.
    if (m_input == Input::Piped && !m_blocking)
        openInputPipe();
    if (m_input == Input::Closed || !m_blocking)
        m_process->setStandardInputFile(QProcess::nullDevice());
    if (m_errorOutput == ErrorOutput::Merged)
        m_process->setProcessChannelMode(QProcess::MergedChannels);
    else if (m_errorOutput == ErrorOutput::Discarded)
        m_process->setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec, after Qt has set up its standard streams: only
    // async-signal-safe calls. A session of its own is a process group of its own, so stopping
    // it reaches whatever it started. The input pipe replaces the null device Qt gave it.
    const int childInput = m_childInputFd;
    m_process->setChildProcessModifier([childInput] {
        ::setsid();
        if (childInput >= 0)
            ::dup2(childInput, STDIN_FILENO);
    });

    connect(m_process, &QProcess::started, this, &ChildProcess::processStarted);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ChildProcess::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &ChildProcess::readError);
    connect(m_process, &QProcess::finished, this, &ChildProcess::processFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            startFailed(m_process->errorString());
    });
}

void ChildProcess::start()
{
    Q_ASSERT(!m_launched);
    if (m_launched)
        return;
    m_launched = true;
    // While set, the end is reported from the event loop rather than inside this call.
    m_starting = true;
    if (m_hasCancellation && m_cancellation.isCancelled()) {
        // Starting a child only to stop it at once helps no one.
        m_started.fail(CancellationError());
        Exit exit;
        exit.outcome = Outcome::Cancelled;
        finish(std::move(exit));
        m_starting = false;
        return;
    }
    configure();
    if (!m_blocking) {
        if (m_hasCancellation) {
            m_onCancel = m_cancellation.onCancel(this, [this] {
                m_cancelled = true;
                stop();
            });
        }
        // No child outlives the application.
        QCoreApplication *application = QCoreApplication::instance();
        if (application && application->thread() == thread())
            connect(application, &QCoreApplication::aboutToQuit, this, &ChildProcess::stop);
    }
    m_process->start();
    // The child has its copy of the pipe's far end now (or never will).
    if (m_childInputFd >= 0)
        ::close(std::exchange(m_childInputFd, -1));
    m_starting = false;
    if (!isFinished())
        m_pid = m_process->processId();
}

ChildProcess::Exit ChildProcess::runToCompletion(int timeoutMs)
{
    m_blocking = true;
    start();
    if (isFinished())
        return m_exit;
    if (!m_process->waitForStarted(-1)) {
        startFailed(m_process->errorString());
        return m_exit;
    }
    if (m_input == Input::Piped)
        m_process->closeWriteChannel();
    // Both pipes are drained while waiting, so a chatty child never stalls on a full pipe.
    if (!m_process->waitForFinished(timeoutMs)) {
        m_timedOut = true;
        m_stopping = true;
        signalGroup(SIGKILL);
        m_process->waitForFinished(m_stopGraceMs);
    }
    if (!isFinished()) {
        if (m_process->state() == QProcess::NotRunning) {
            processFinished();
        } else {
            // Not even the kill ended it: left to the reaper when this object goes.
            Exit exit;
            exit.outcome = Outcome::Signalled;
            exit.signal = SIGKILL;
            exit.timedOut = true;
            finish(std::move(exit));
        }
    }
    return m_exit;
}

bool ChildProcess::write(const QByteArray &data)
{
    if (!m_process || m_inputFd < 0 || m_closeInputWhenWritten || isFinished())
        return false;
    if (!m_pendingInput.isEmpty()) {
        m_pendingInput.append(data);
        return true;
    }
    const qint64 written = writeSome(m_inputFd, data.constData(), data.size());
    if (written < 0) {
        inputFailed();
        return false;
    }
    if (written < data.size()) {
        m_pendingInput = data.mid(written);
        m_inputNotifier->setEnabled(true);
    }
    return true;
}

void ChildProcess::closeInput()
{
    if (m_inputFd < 0)
        return;
    if (m_pendingInput.isEmpty())
        closeInputPipe();
    else
        m_closeInputWhenWritten = true;
}

void ChildProcess::openInputPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return; // the child starts with the null device as its input, and writes fail
    const int childEnd = aboveStandardStreams(ends[0]);
    const int ourEnd = aboveStandardStreams(ends[1]);
    if (childEnd < 0 || ourEnd < 0) {
        if (childEnd >= 0)
            ::close(childEnd);
        if (ourEnd >= 0)
            ::close(ourEnd);
        return;
    }
    ::fcntl(ourEnd, F_SETFL, ::fcntl(ourEnd, F_GETFL) | O_NONBLOCK);
    ignoreBrokenPipes();
    m_childInputFd = childEnd;
    m_inputFd = ourEnd;
    m_inputNotifier = new QSocketNotifier(qintptr(ourEnd), QSocketNotifier::Write, this);
    m_inputNotifier->setEnabled(false);
    connect(m_inputNotifier, &QSocketNotifier::activated, this, &ChildProcess::writePendingInput);
}

void ChildProcess::writePendingInput()
{
    if (m_inputFd < 0)
        return;
    const qint64 written = writeSome(m_inputFd, m_pendingInput.constData(), m_pendingInput.size());
    if (written < 0) {
        inputFailed();
        return;
    }
    m_pendingInput.remove(0, written);
    if (!m_pendingInput.isEmpty())
        return;
    m_inputNotifier->setEnabled(false);
    if (m_closeInputWhenWritten)
        closeInputPipe();
}

void ChildProcess::inputFailed()
{
    // The child closed its input: the rest is lost, as it would be for any reader.
    m_inputError = QStringLiteral("the program stopped reading its input (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
    closeInputPipe();
}

void ChildProcess::closeInputPipe()
{
    if (m_inputFd < 0)
        return;
    // It may be closing from its own notifier's signal.
    m_inputNotifier->setEnabled(false);
    m_inputNotifier->deleteLater();
    m_inputNotifier = nullptr;
    ::close(std::exchange(m_inputFd, -1));
    m_pendingInput.clear();
}

void ChildProcess::stop()
{
    if (!m_launched || isFinished() || m_stopping)
        return;
    m_stopping = true;
    if (m_pid <= 0)
        return; // signalled once it has started
    signalGroup(SIGTERM);
    QTimer::singleShot(m_stopGraceMs, Qt::PreciseTimer, this, [this] {
        if (!isFinished() && m_process && m_process->state() != QProcess::NotRunning)
            signalGroup(SIGKILL);
    });
}

void ChildProcess::signalGroup(int signal) const
{
    Orvane::signalGroup(m_pid, signal, m_process && m_process->state() != QProcess::NotRunning);
}

void ChildProcess::processStarted()
{
    const bool stopRequested = m_stopping && m_pid <= 0;
    m_pid = m_process->processId();
    m_started.resolve();
    if (m_deadlineMs > 0 && !m_blocking) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        m_deadline->setTimerType(Qt::PreciseTimer);
        connect(m_deadline, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            stop();
        });
        m_deadline->start(m_deadlineMs);
    }
    if (stopRequested) {
        m_stopping = false;
        stop();
    }
}

void ChildProcess::readOutput()
{
    if (!m_process)
        return;
    // Exactly what is buffered, in one allocation: readAll() sizes its array by the read
    // chunk (16 KB) and shrinks it after, for every answer.
    const QProcess::ProcessChannel channel = m_process->readChannel();
    m_process->setReadChannel(QProcess::StandardOutput);
    QByteArray chunk = m_process->read(m_process->bytesAvailable());
    m_process->setReadChannel(channel);
    if (chunk.isEmpty())
        return;
    if (m_capture == Capture::Whole) {
        m_output.append(chunk);
        return;
    }
    QPointer<ChildProcess> self(this);
    for (const QByteArray &line : m_outputLines.append(std::move(chunk))) {
        emit outputLine(line);
        if (!self)
            return;
    }
}

void ChildProcess::readError()
{
    if (!m_process || m_errorOutput != ErrorOutput::Separate)
        return;
    const QByteArray chunk = m_process->readAllStandardError();
    if (chunk.isEmpty())
        return;
    m_errorTail->append(chunk);
    if (m_capture == Capture::Whole) {
        m_error.append(chunk);
        return;
    }
    QPointer<ChildProcess> self(this);
    for (const QByteArray &line : m_errorLines.append(chunk)) {
        emit errorLine(line);
        if (!self)
            return;
    }
}

void ChildProcess::processFinished()
{
    if (isFinished() || !m_process)
        return;
    // Whatever the child wrote last comes before its end. Bytes after the last line feed are
    // not a line and are dropped.
    QPointer<ChildProcess> self(this);
    readOutput();
    if (!self)
        return;
    readError();
    if (!self || isFinished())
        return;
    if (m_stopping)
        signalGroup(SIGKILL); // children it started may outlive it; the group is still theirs

    Exit exit;
    exit.timedOut = m_timedOut;
    if (m_process->exitStatus() == QProcess::CrashExit)
        exit.signal = m_process->exitCode(); // the signal that ended it
    else
        exit.exitCode = m_process->exitCode();
    if (m_cancelled)
        exit.outcome = Outcome::Cancelled;
    else if (exit.signal != 0)
        exit.outcome = Outcome::Signalled;
    else
        exit.outcome = exit.exitCode == 0 ? Outcome::Success : Outcome::ErrorExit;
    exit.standardOutput = std::move(m_output);
    exit.standardError = std::move(m_error);
    finish(std::move(exit));
}

void ChildProcess::startFailed(const QString &reason)
{
    if (isFinished())
        return;
    m_started.fail(ProcessLaunchError(
        QStringLiteral("Couldn't start %1: %2").arg(QFileInfo(m_program).fileName(), reason)));
    Exit exit;
    exit.outcome = Outcome::FailedToStart;
    exit.errorText = reason;
    finish(std::move(exit));
}

void ChildProcess::finish(Exit exit)
{
    m_exit = std::move(exit);
    m_onCancel = {};
    if (m_deadline)
        m_deadline->stop();
    closeInputPipe();
    m_finished.resolve(m_exit);
    if (!m_starting) {
        // Straight from the process's end, so whoever owns the process never sees it ended
        // but not yet done.
        emit done(m_exit);
        return;
    }
    // Never inside start().
    QPointer<ChildProcess> self(this);
    Async::post([self] {
        if (self)
            emit self->done(self->m_exit);
    });
}

} // namespace Orvane
