#pragma once

#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/LineBuffer.h"
#include "Support/OrvaneError.h"
#include "Support/StderrTail.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QProcess;
class QSocketNotifier;
class QTimer;

namespace Orvane {

// A child process could not be started; the description names the program and the reason.
class ProcessLaunchError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// The one child process of the code base: configured, then started, in a session and process
// group of its own with exactly the environment it is given; its output handed out as whole
// lines; its end one Exit. Stopping reaches the whole group and ends in a kill; destroying it
// never blocks, because a child still running is stopped and reaped in the background.
class ChildProcess final : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Success, ErrorExit, Signalled, FailedToStart, Cancelled };
    enum class Input { Closed, Piped };
    // Standard error: its own lines (and the error tail), in standard output, or the null device.
    enum class ErrorOutput { Separate, Merged, Discarded };
    // Output framed into lines as it arrives, or kept whole for the exit.
    enum class Capture { Lines, Whole };

    struct Exit {
        Outcome outcome = Outcome::Success;
        int exitCode = 0;
        int signal = 0;
        // The deadline passed and the child was stopped.
        bool timedOut = false;
        QString errorText;
        QByteArray standardOutput; // Capture::Whole only
        QByteArray standardError;

        // The termination status as the platform reports it: the exit code, or the signal.
        int status() const { return outcome == Outcome::Signalled ? signal : exitCode; }
    };

    static constexpr int defaultStopGraceMs = 3000;

    explicit ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override;

    void setProgram(const QString &program, const QStringList &arguments = {});
    void setWorkingDirectory(const QString &folder);
    // The child's whole environment; an unset one is empty, nothing is inherited.
    void setEnvironment(const QProcessEnvironment &environment);
    void setEnvironment(const std::map<QString, QString> &variables);
    void setInput(Input input);
    void setErrorOutput(ErrorOutput errorOutput);
    void setCapture(Capture capture);
    // How long a stopped child may take to exit before its group is killed.
    void setStopGrace(int milliseconds);
    // Stops the child this long after it started (0: never).
    void setDeadline(int milliseconds);
    // Cancelling the token stops the child, and the exit is Outcome::Cancelled.
    void setCancellation(CancellationToken token);
    // Where standard error is kept besides its lines; by default a tail of this process's own.
    void setErrorTail(std::shared_ptr<StderrTail> tail);

    const QString &program() const { return m_program; }
    qint64 processId() const;
    bool isRunning() const;
    bool isFinished() const { return m_finished.isDone(); }
    // The exit, once finished.
    const Exit &exit() const { return m_exit; }
    const StderrTail &errorTail() const { return *m_errorTail; }
    QString errorString() const;

    // Starts the child without waiting; the outcome arrives through started(), finished() and
    // done(). A token already cancelled starts nothing.
    void start();
    // Ends once the child runs; throws ProcessLaunchError, or CancellationError.
    QCoro::Task<> started() const;
    // Ends with the exit, whatever it is; never throws.
    QCoro::Task<Exit> finished() const;

    // Starts the child and waits for its exit, blocking the thread, and kills the group when it
    // has not exited within `timeoutMs` (-1: no limit). Only for what must finish before any
    // event loop runs (the start-up upgrade) or off the main thread; a failed start is an Exit.
    Exit runToCompletion(int timeoutMs = -1);

    // Hands the bytes to the input pipe at once, keeping what a full pipe can't take yet for
    // when it can; false once the input is closed or the child has stopped reading. Never
    // reads: output arriving meanwhile is delivered from the event loop.
    bool write(const QByteArray &data);
    // Closes the input once everything written has gone into the pipe.
    void closeInput();
    // Asks the group to terminate, kills it after the grace period, and sweeps what is left of
    // the group once the child has exited. A second call does not restart the grace period.
    void stop();

    // Whether the path names an executable regular file.
    static bool isExecutableFile(const QString &path);
    // Children whose owner is gone and that are still being stopped and collected in the
    // background (any thread). A program that ends while this is not 0 leaves them running,
    // and their process objects alive, behind it.
    static int childrenBeingReaped();

signals:
    void outputLine(const QByteArray &line);
    void errorLine(const QByteArray &line);
    // Once, after the last line: the child exited or never started. Never inside start().
    void done(const Orvane::ChildProcess::Exit &exit);

private:
    void configure();
    void readOutput();
    void readError();
    void processStarted();
    void processFinished();
    void startFailed(const QString &reason);
    void finish(Exit exit);
    void signalGroup(int signal) const;
    void openInputPipe();
    void writePendingInput();
    // A write failed (errno tells why): the error is kept and the input closed.
    void inputFailed();
    void closeInputPipe();

    QProcess *m_process = nullptr;
    QString m_program;
    QStringList m_arguments;
    QString m_workingDirectory;
    QProcessEnvironment m_environment;
    Input m_input = Input::Closed;
    ErrorOutput m_errorOutput = ErrorOutput::Separate;
    Capture m_capture = Capture::Lines;
    int m_stopGraceMs = defaultStopGraceMs;
    int m_deadlineMs = 0;
    CancellationToken m_cancellation;
    bool m_hasCancellation = false;
    CancellationToken::Registration m_onCancel;
    std::shared_ptr<StderrTail> m_errorTail = std::make_shared<StderrTail>();
    LineBuffer m_outputLines;
    LineBuffer m_errorLines;
    QByteArray m_output;
    QByteArray m_error;

    Completion<> m_started;
    Completion<Exit> m_finished;
    Exit m_exit;
    QTimer *m_deadline = nullptr;
    qint64 m_pid = 0;
    bool m_launched = false;
    bool m_stopping = false;
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_blocking = false;
    bool m_starting = false;
    // The child's input is a pipe of our own, written without Qt's write buffer: a write goes
    // straight to the pipe, with no notifier switched on and off (each a wake-up of the event
    // loop) unless the pipe is full. Our end is non-blocking; the child's end is closed here
    // once the child has it.
    int m_inputFd = -1;
    int m_childInputFd = -1;
    QSocketNotifier *m_inputNotifier = nullptr;
    QByteArray m_pendingInput;
    bool m_closeInputWhenWritten = false;
    QString m_inputError;
};

} // namespace Orvane
