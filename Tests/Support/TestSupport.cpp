/*
 * Gives tests one application object, event loop waits with deadlines, file and /proc probes,
 * scoped changes of umask and environment, and runs of the staged program. A listener registered
 * during static initialisation works after each test and at program end, giving leftover
 * coroutines, deferred deletes and child processes the event loop until they are done or a limit
 * passes. The child collection and waitUntil both wait through spinEventLoop, so timers and
 * sockets keep working meanwhile. TempDir throws on a failed read or write, while writeFile,
 * setModified and fileMode record a gtest failure.
 */
#include "Support/TestSupport.h"

#include "Support/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace Orvane::Testing {

namespace {

// Work a test leaves posted (a coroutine's resumption, a deferred delete) runs before the next
// test and before the program ends, so no frame or object a test started is left behind.
class PostedWorkDrain final : public testing::EmptyTestEventListener {
    static void drainPostedWork()
    {
        // Work run in one round may post more, so several rounds follow each other; the fixed
        // number keeps work that reposts itself from looping forever.
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::sendPostedEvents();
            // Deferred deletes are asked for by type, because processEvents called outside a
            // running loop does not deliver them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // A child whose owner went with the test (an engine of a destroyed state) is stopped and
    // collected from the event loop: it is given the loop until it is gone, its kill after the
    // grace period included, so it never outlives the test nor runs on under the program's
    // teardown with its process object still alive.
    static void collectReapedChildren()
    {
        QElapsedTimer clock;
        clock.start();
        // The time limit turns a child that cannot be collected into the message below instead of
        // a hung run.
        while (ChildProcess::childrenBeingReaped() > 0 && clock.elapsed() < 15000) {
            spinEventLoop(5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (const int left = ChildProcess::childrenBeingReaped(); left > 0)
            std::fprintf(stderr, "%d child processes were still being stopped after 15 s\n", left);
    }

    void OnTestEnd(const testing::TestInfo &) override
    {
        // Posted events and timers need an application, so a test that ran without one has nothing
        // to drain.
        if (!QCoreApplication::instance())
            return;
        drainPostedWork();
        collectReapedChildren();
        // Collecting children runs the event loop, which can resume coroutines or post deletes
        // again, hence the second drain.
        drainPostedWork();
    }

    // Pooled work (the Claude Code lookup, the updater's lock wait) ends before the program's
    // statics are destroyed under it; each has its own time limit.
    void OnTestProgramEnd(const testing::UnitTest &) override
    {
        // The pool is waited for without running the event loop, for at most 30 s; the children
        // are collected after it.
        QThreadPool::globalInstance()->waitForDone(30000);
        if (QCoreApplication::instance())
            collectReapedChildren();
    }
};

// The initialiser runs before main, so every program linked with this code gets the listener
// without a call. Append hands ownership to gtest, which deletes it.
[[maybe_unused]] const bool postedWorkDrainInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new PostedWorkDrain);
    return true;
}();

} // namespace

QCoreApplication &coreApplication()
{
    if (QCoreApplication *existing = QCoreApplication::instance())
        return *existing;
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // rather than locals. The application itself is never deleted.
    static int argc = 1;
    static char name[] = "OrvaneTests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

Watchdog::Watchdog(double seconds) : m_timer(new QTimer)
{
    m_timer->setSingleShot(true);
    // The timeout is delivered by the event loop of the thread that made the watchdog, so it ends
    // a wait that spins the loop, not code that blocks the thread. Destroying the watchdog deletes
    // the timer and with it the abort.
    QObject::connect(m_timer, &QTimer::timeout, [seconds] {
        std::fprintf(stderr, "Watchdog: the awaited task took longer than %.1f s\n", seconds);
        std::fflush(stderr);
        std::abort();
    });
    m_timer->start(int(seconds * 1000));
}

Watchdog::~Watchdog() { delete m_timer; }

void spinEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds gives true even with a
    // limit of 0. It is tested again about every 5 ms, and the loop runs in between so that it can
    // change.
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        spinEventLoop(5);
    }
    return true;
}

JSONValue json(const QByteArray &text)
{
    try {
        return JSONValue::parse(text);
    } catch (const std::exception &error) {
        ADD_FAILURE() << "the test's JSON does not parse: " << error.what() << "\n"
                      << text.toStdString();
        return JSONValue();
    }
}

TempDir::TempDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

void TempDir::write(const QString &relative, const QByteArray &bytes) const
{
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    // A short write counts as a failure too, so a test never goes on with a truncated file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + target.toStdString());
}

QByteArray TempDir::read(const QString &relative) const
{
    QFile in(file(relative));
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + relative.toStdString());
    return in.readAll();
}

// A failed ASSERT returns from this function only; the calling test is marked as failed but goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

void writeExecutable(const QString &path, const QByteArray &bytes)
{
    writeFile(path, bytes);
    // This replaces the whole mode rather than adding a bit: the file ends up as 0700 whatever the
    // umask gave it.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ExeOwner))
        << path.toStdString();
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // ReadWrite keeps the contents, where WriteOnly alone would truncate the file. The file has to
    // be open for setFileTime to work.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime)) << path.toStdString();
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

std::vector<JSONValue> readJSONLines(const QString &path)
{
    std::vector<JSONValue> values;
    for (const QString &line : readLines(path)) {
        try {
            values.push_back(JSONValue::parse(line.toUtf8()));
        } catch (const std::exception &error) {
            // The bad line is reported and left out, so the result can be shorter than the log and
            // its indexes need not match line numbers.
            ADD_FAILURE() << path.toStdString() << ": a line is not JSON (" << error.what()
                          << "): " << line.toStdString();
        }
    }
    return values;
}

mode_t fileMode(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        ADD_FAILURE() << "cannot read the mode of " << path.toStdString();
        return 0;
    }
    // The mask drops the file type and keeps setuid, setgid and sticky: 0100644 becomes 0644.
    return status.st_mode & 07777;
}

// umask can only be read by setting it, so one call both installs the new mask and gives the old
// one. The mask belongs to the whole process, other threads included.
ScopedUmask::ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}

ScopedUmask::~ScopedUmask() { ::umask(m_previous); }

bool processRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the command name, which is in parentheses and may hold anything.
    const QByteArray fields = stat.readAll();
    // The search is for the last parenthesis because the name may contain some: in "42 (a) b) Z 1"
    // the text after the last one is " Z 1", and adding 2 skips the parenthesis and the space to
    // reach Z.
    return fields.mid(fields.lastIndexOf(')') + 2, 1) != "Z";
}

bool processExists(pid_t pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

bool holdsOpen(pid_t pid, const QString &path)
{
    // The links in /proc/PID/fd name resolved paths, so a path that goes through a symlink has to
    // be resolved before the comparison.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QDir::Filters entries = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &name : descriptors.entryList(entries)) {
        if (QFile::symLinkTarget(descriptors.filePath(name)) == target)
            return true;
    }
    return false;
}

pid_t readPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A file that is created but still empty gives 0 as a missing one does, since toInt gives 0
    // for text that is no number; callers can poll until the result is positive.
    return pid_t(file.readAll().trimmed().toInt());
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name), m_previous(qgetenv(name)), m_hadValue(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::ScopedEnv(const char *name)
    : m_name(name), m_previous(qgetenv(name)), m_hadValue(qEnvironmentVariableIsSet(name))
{
    qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadValue)
        qputenv(m_name.constData(), m_previous);
    else
        qunsetenv(m_name.constData());
}

QString sourceRoot() { return QStringLiteral(ORVANE_SOURCE_ROOT); }

QString stageDir() { return QStringLiteral(ORVANE_STAGE_DIR); }

QProcessEnvironment homeEnvironment(const TempDir &home)
{
    // Starting empty rather than from the system environment keeps the desktop's own variables,
    // such as its session bus address, from reaching the child.
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.file("config"));
    environment.insert("XDG_DATA_HOME", home.file("data"));
    environment.insert("XDG_CACHE_HOME", home.file("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.path());
    return environment;
}

AppRun runStagedApp(const TempDir &home, const QStringList &arguments,
                    const std::vector<std::pair<QString, QString>> &extra, int timeoutMs)
{
    QProcessEnvironment environment = homeEnvironment(home);
    // Inserted last, so an extra variable replaces a default of the same name, HOME and PATH
    // included.
    for (const auto &[name, value] : extra)
        environment.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(stageDir() + "/bin/Orvane", arguments);
    // A timeout, a program that did not start and a crash all end here and give the default AppRun
    // with status -1 and no output. The second wait collects the killed process before the
    // QProcess is destroyed.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QString nodeRuntime()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("node"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/node") : found;
}

std::optional<EngineLocator> projectEngine()
{
    if (auto staged = EngineLocator::bundled(stageDir() + QStringLiteral("/share/orvane")))
        return staged;
    return EngineLocator::development({{QStringLiteral("ORVANE_NODE"), nodeRuntime()}},
                                      sourceRoot());
}

} // namespace Orvane::Testing
