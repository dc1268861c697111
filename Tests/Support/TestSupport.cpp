#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include <stdexcept>

namespace Orvane::Testing {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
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

std::optional<EngineLocator> projectEngine()
{
    if (auto staged = EngineLocator::bundled(stageDir() + QStringLiteral("/share/orvane")))
        return staged;
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    return EngineLocator::development(
        {{QStringLiteral("ORVANE_NODE"), node.isEmpty() ? QStringLiteral("/usr/bin/node") : node}},
        sourceRoot());
}
QString stageDir() { return QStringLiteral(ORVANE_STAGE_DIR); }

namespace {

// Work a test leaves posted (a coroutine's resumption, a deferred delete) runs before the next
// test and before the program ends, so no frame or object a test started is left behind.
class PostedWorkDrain final : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override
    {
        if (!QCoreApplication::instance())
            return;
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Pooled work (the Claude Code lookup, the updater's lock wait) ends before the program's
    // statics are destroyed under it; each has its own time limit.
    void OnTestProgramEnd(const testing::UnitTest &) override
    {
        QThreadPool::globalInstance()->waitForDone(30000);
    }
};

[[maybe_unused]] const bool postedWorkDrainInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new PostedWorkDrain);
    return true;
}();

} // namespace

QCoreApplication &coreApplication()
{
    if (QCoreApplication *existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "OrvaneTests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

Watchdog::Watchdog(double seconds) : m_timer(new QTimer)
{
    m_timer->setSingleShot(true);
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
    coreApplication();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        spinEventLoop(5);
    }
    return true;
}

} // namespace Orvane::Testing
