// A log-out, a service stop or Ctrl-C ends the running application as its Quit does: what the
// background writers still hold is written, and the exit status is 0. Run on the application's
// own entry (a program of the tests with a hook that makes the changes and says "ready").
#include "Support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

using namespace Orvane::Testing;

namespace {

struct Probe {
    TempDir home;
    QProcess process;
    QByteArray output;

    QString written() const { return home.file("draft.json"); }

    void start(bool stuckWrite = false)
    {
        QProcessEnvironment environment = homeEnvironment(home);
        environment.insert("ORVANE_DATA_DIR", home.file("orvane-data"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Stopped at a moment of the test's choosing, the child leaves work suspended in its event
        // loop (a search's pause, say) that no turn resumes once the loop has ended; its exit and
        // its writes are what is checked here, not what it still held.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("ORVANE_QUIT_FILE", written());
        if (stuckWrite)
            environment.insert("ORVANE_QUIT_STUCK_WRITE", "1");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(ORVANE_TEST_BINARY_DIR) + "/OrvaneQuitSignalApp");
    }

    bool printed(const QByteArray &line)
    {
        return waitUntil([&] {
            output += process.readAllStandardOutput();
            return output.split('\n').contains(line) || process.state() == QProcess::NotRunning;
        }, 60000) && output.split('\n').contains(line);
    }

    void send(int signal) const { ::kill(pid_t(process.processId()), signal); }

    bool ended()
    {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
    }

    // The settings files' text, wherever the application keeps them under its config folder.
    QByteArray settings() const
    {
        QByteArray text;
        QDirIterator files(home.file("config"), {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                text += file.readAll();
        }
        return text;
    }
};

TEST(QuitSignal, EachEndsTheAppAsAQuitWithItsWaitingWritesDoneAndSaysWhichItWas)
{
    const std::pair<int, QByteArray> cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto &[signal, name] : cases) {
        SCOPED_TRACE(signal);
        Probe probe;
        probe.start();
        ASSERT_TRUE(probe.printed("ready")) << probe.output.toStdString();
        probe.send(signal);
        ASSERT_TRUE(probe.ended());
        EXPECT_EQ(probe.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.process.exitCode(), 0);
        EXPECT_EQ(probe.home.read("draft.json"), "draft kept");
        EXPECT_TRUE(probe.settings().contains("quitSignalProbe")) << probe.settings().constData();
        const QByteArray errors = probe.process.readAllStandardError();
        EXPECT_TRUE(errors.contains("Orvane: quitting: " + name + " came from outside the program"))
            << errors.constData();
    }
}

TEST(QuitSignal, TheSameSignalAgainEndsAQuitThatHangs)
{
    Probe probe;
    probe.start(true);
    ASSERT_TRUE(probe.printed("ready")) << probe.output.toStdString();
    probe.send(SIGTERM);
    // The quit has reached the writes, and one of them never ends.
    ASSERT_TRUE(probe.printed("writing")) << probe.output.toStdString();
    probe.send(SIGTERM);
    ASSERT_TRUE(probe.ended());
    EXPECT_EQ(probe.process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(probe.process.exitCode(), SIGTERM);
}

} // namespace
