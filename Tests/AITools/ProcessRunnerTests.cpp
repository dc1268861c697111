/*
 * Runs short /bin/sh scripts as real child processes and checks what comes back: the output, the
 * status or the exception, and how long it took. Most tests go through shell(), which waits for
 * the run to end and leaves folder and environment unset; the tests that need another program or
 * those two settings call ProcessRunner::run directly. The guard for ignored terminate requests
 * changes the signal handling of the whole test process, so it has to be in place before the child
 * starts.
 */
#include "Support/FakeTools.h"
#include "AI/ProcessRunner.h"
#include "AI/ReviewAnalysisError.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace Orvane;
using Testing::await;

namespace {

ProcessRunner::Output shell(const QString &script, std::optional<QByteArray> input = std::nullopt,
                            double timeout = 20, CancellationToken cancel = {})
{
    return await(ProcessRunner::run("/bin/sh", {"-c", script}, std::move(input), std::nullopt,
                                  std::nullopt, timeout, cancel));
}

// Children started meanwhile ignore the terminate request from their first instruction on: an
// ignored signal is inherited, so no script has to get as far as its trap first.
class TerminateIgnoredInChildren {
public:
    // std::signal returns the handler it replaces, which the destructor puts back, so the test
    // program itself ignores SIGTERM only while the guard lives.
    TerminateIgnoredInChildren() { m_previous = std::signal(SIGTERM, SIG_IGN); }
    ~TerminateIgnoredInChildren() { std::signal(SIGTERM, m_previous); }

private:
    void (*m_previous)(int) = SIG_DFL;
};

} // namespace

TEST(ProcessRunner, CollectsBothOutputsAndTheStatus)
{
    const auto output = shell("printf 'oops\\n' >&2; exit 3");
    EXPECT_EQ(output.status, 3);
    EXPECT_EQ(output.standardOutput, "");
    EXPECT_EQ(output.standardError, "oops\n");

    // Octal 377 is the byte 0xFF, which is never valid UTF-8: it has to become one U+FFFD while
    // its neighbours survive.
    const auto invalid = shell("printf 'a\\377b'");
    EXPECT_EQ(invalid.standardOutput, QString::fromUtf8("a\uFFFDb"));
}

TEST(ProcessRunner, InputIsFedOrTheNullDevice)
{
    // Without input, cat has to meet the end of file at once; on an inherited terminal it would
    // wait until the time-out.
    EXPECT_EQ(shell("cat").standardOutput, "");

    // Several megabytes through a child that echoes them: no deadlock on either pipe.
    const QByteArray big(6 * 1024 * 1024, 'x');
    // The first cat echoes while its input is still being fed, so writing all 6 MiB before reading
    // anything would block both sides. The last stage then puts 200000 bytes on the error pipe.
    const auto echoed =
        shell("cat; cat >&2 </dev/null; head -c 200000 /dev/zero | tr '\\0' e >&2", big);
    EXPECT_EQ(echoed.status, 0);
    EXPECT_EQ(echoed.standardOutput.size(), big.size());
    EXPECT_EQ(echoed.standardError.size(), 200000);

    // A child that closes its input early still answers.
    EXPECT_EQ(shell("exec 0<&-; echo done", big).standardOutput, "done\n");
}

TEST(ProcessRunner, OutputWrittenJustBeforeExitIsComplete)
{
    const auto output = shell("head -c 3000000 /dev/zero | tr '\\0' a");
    EXPECT_EQ(output.standardOutput.size(), 3000000);
}

TEST(ProcessRunner, SignalledChildReportsTheSignal)
{
    // $$ is the shell's own process ID. The expected status is the bare signal number, 9, not the
    // 137 a shell would report.
    EXPECT_EQ(shell("kill -9 $$").status, SIGKILL);
}

TEST(ProcessRunner, MissingExecutableThrowsAtOnce)
{
    EXPECT_THROW(await(ProcessRunner::run("/nonexistent/tool", {}, std::nullopt, std::nullopt,
                                        std::nullopt, 5)),
                 ProcessLaunchError);
}

TEST(ProcessRunner, TimeOutStopsTheChild)
{
    QElapsedTimer clock;
    clock.start();
    try {
        shell("sleep 30", std::nullopt, 0.2);
        FAIL() << "no time-out";
    } catch (const ReviewAnalysisError &error) {
        EXPECT_EQ(error, ReviewAnalysisError::provider(ProcessRunner::timeoutMessage()));
        EXPECT_EQ(error.description(),
                  QString::fromUtf8("Selected AI connection timed out. Check Settings → AI."));
    }
    // Far below the child's 30 seconds, so the run cannot have waited for sleep to finish.
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(ProcessRunner, ChildIgnoringTheStopIsKilledWithItsWholeGroup)
{
    Testing::TempDir dir;
    const QString pidFile = dir.file("grandchild.pid");
    QElapsedTimer clock;
    clock.start();
    // The shell and the sleeping grandchild both ignore the request.
    TerminateIgnoredInChildren ignored;
    // $! is the process ID of the background sleep, saved so that its end can be checked after the
    // shell is gone.
    EXPECT_THROW(shell(QString("sleep 60 & echo $! > '%1'; sleep 60").arg(pidFile),
                       std::nullopt, 0.2),
                 ReviewAnalysisError);
    // The lower bound shows that the full grace period passed before the kill.
    EXPECT_GE(clock.elapsed(), ChildProcess::defaultStopGraceMs);
    EXPECT_LT(clock.elapsed(), ChildProcess::defaultStopGraceMs + 5000);
    // The grandchild is not this process's own child and cannot be waited for, so its end is
    // polled.
    EXPECT_TRUE(Testing::waitUntil([&] { return !Testing::processRunning(Testing::readPid(pidFile)); }));
}

TEST(ProcessRunner, CancellationWinsOverTheTimeOut)
{
    CancellationToken cancel;
    QTimer::singleShot(50, [cancel]() mutable { cancel.cancel(); });
    // Ignoring the stop keeps the child alive past the time-out, so both have happened.
    {
        TerminateIgnoredInChildren ignored;
        EXPECT_THROW(shell("sleep 60", std::nullopt, 0.1, cancel), CancellationError);
    }

    // Cancelled before the start, the script must not run at all; the absent marker file shows it.
    CancellationToken early;
    early.cancel();
    Testing::TempDir dir;
    EXPECT_THROW(shell(QString("touch '%1'").arg(dir.file("ran")), std::nullopt, 5, early),
                 CancellationError);
    EXPECT_FALSE(QFile::exists(dir.file("ran")));
}

TEST(ProcessRunner, UsesTheGivenFolderAndEnvironment)
{
    Testing::TempDir dir;
    QProcessEnvironment env;
    env.insert("ONLY", "this");
    const auto output =
        await(ProcessRunner::run("/bin/sh", {"-c", "pwd; env"}, std::nullopt, dir.path(), env, 5));
    const QStringList lines = output.standardOutput.split('\n', Qt::SkipEmptyParts);
    // The temporary folder may be reached through a symbolic link, while pwd prints the resolved
    // path.
    EXPECT_EQ(lines.value(0), QDir(dir.path()).canonicalPath());
    EXPECT_TRUE(lines.contains("ONLY=this"));
    // A missing HOME shows that the given environment replaces the inherited one instead of adding
    // to it.
    EXPECT_FALSE(lines.contains(QString("HOME=") + QDir::homePath()));
}
