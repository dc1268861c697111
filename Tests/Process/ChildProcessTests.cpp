// The one child-process type against real children: small shell scripts that print "ready"
// once their signal handling is set up, so no test waits a fixed time for them.
#include "Support/ChildProcess.h"

#include "Support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace Orvane;
using namespace Orvane::Testing;
using Outcome = ChildProcess::Outcome;

namespace {

// Returns the process unstarted, so a test can still set input, capture or limits. The child gets
// no variable but the PATH given here, which the scripts need to find sleep, cat and touch.
std::unique_ptr<ChildProcess> shell(const QString &script)
{
    auto process = std::make_unique<ChildProcess>();
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    process->setEnvironment(env);
    process->setProgram("/bin/sh", {"-c", script});
    return process;
}

// Lines a process hands out, collected as they come.
struct Lines {
    // Has to be made before the process starts, or early lines are missed. The connections hold
    // this object's address, so it must stay where it was built.
    explicit Lines(ChildProcess &process)
    {
        QObject::connect(&process, &ChildProcess::outputLine, &process,
                         [this](const QByteArray &line) { output.push_back(line); });
        QObject::connect(&process, &ChildProcess::errorLine, &process,
                         [this](const QByteArray &line) { error.push_back(line); });
    }
    // Meant for polling: tests wait until "ready" appears before they act on the child.
    bool has(const QByteArray &line) const
    {
        return std::find(output.begin(), output.end(), line) != output.end();
    }
    std::vector<QByteArray> output;
    std::vector<QByteArray> error;
};

TEST(ChildProcess, AProgramThatCannotStartFailsTheStartWithItsName)
{
    ChildProcess process;
    process.setProgram("/nonexistent/tool");
    int done = 0;
    QObject::connect(&process, &ChildProcess::done, &process, [&](const ChildProcess::Exit &exit) {
        ++done;
        EXPECT_EQ(exit.outcome, Outcome::FailedToStart);
    });
    process.start();
    // The failure is reported later, from the event loop, so a caller may still connect or wait
    // after calling start.
    EXPECT_EQ(done, 0); // never inside start()
    try {
        // Waiting for the start throws, while waiting for the end below returns a normal result
        // with the reason in its text. The message names the last part of the path, "tool", not
        // the whole of it.
        await(process.started());
        FAIL() << "started";
    } catch (const ProcessLaunchError &error) {
        EXPECT_TRUE(error.description().startsWith("Couldn't start tool: ")) << error.what();
    }
    const ChildProcess::Exit exit = await(process.finished());
    EXPECT_EQ(exit.outcome, Outcome::FailedToStart);
    EXPECT_FALSE(exit.errorText.isEmpty());
    // The signal comes once, however many waiters there are.
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    EXPECT_FALSE(process.isRunning());
}

// A script and how it ends. Code and signal exclude each other: a killed child has code 0, and one
// that exits by itself has signal 0.
struct ExitCase {
    const char *script;
    Outcome outcome;
    int exitCode;
    int signal;
};

TEST(ChildProcess, ExitsAreOneOutcomeWithTheirCodeOrSignal)
{
    const ExitCase cases[] = {
        {"exit 0", Outcome::Success, 0, 0},
        {"exit 3", Outcome::ErrorExit, 3, 0},
        {"kill -9 $$", Outcome::Signalled, 0, SIGKILL},
        {"kill -TERM $$", Outcome::Signalled, 0, SIGTERM},
    };
    for (const ExitCase &c : cases) {
        auto process = shell(c.script);
        process->start();
        await(process->started());
        const ChildProcess::Exit exit = await(process->finished());
        EXPECT_EQ(exit.outcome, c.outcome) << c.script;
        EXPECT_EQ(exit.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(exit.signal, c.signal) << c.script;
        // The status folds both into one number: the signal if there was one, otherwise the exit
        // code. So "exit 3" gives 3 and a kill with -9 gives 9.
        EXPECT_EQ(exit.status(), c.signal ? c.signal : c.exitCode) << c.script;
        EXPECT_FALSE(exit.timedOut);
    }
}

TEST(ChildProcess, HandsOutWholeLinesSplitAcrossReads)
{
    // The child writes a line and half of the next, then waits for us to have read them.
    auto process = shell("printf 'first\\npar'; read go; printf 'tial\\r\\n\\nlast\\nrest';"
                         "printf 'oops\\n' >&2");
    // The script blocks in its read until the test writes, which needs an open pipe. That is how
    // the test controls where the output is split.
    process->setInput(ChildProcess::Input::Piped);
    Lines lines(*process);
    process->start();
    ASSERT_TRUE(waitUntil([&] { return lines.has("first"); }));
    // The unfinished "par" may have arrived by now, but it isn't handed out until its line feed
    // comes.
    EXPECT_EQ(lines.output.size(), 1u);
    ASSERT_TRUE(process->write("go\n"));
    const ChildProcess::Exit exit = await(process->finished());
    EXPECT_EQ(exit.outcome, Outcome::Success);
    // A carriage return before the line feed goes, empty lines are skipped, and what follows
    // the last line feed is no line.
    EXPECT_EQ(lines.output, (std::vector<QByteArray>{"first", "partial", "last"}));
    EXPECT_EQ(lines.error, std::vector<QByteArray>{"oops"});
    // The end of the error output is kept for messages even when the output is handed out as
    // lines.
    EXPECT_EQ(process->errorTail().text(), "oops");
    EXPECT_TRUE(exit.standardOutput.isEmpty()); // lines are not kept
}

TEST(ChildProcess, MergesOrKeepsOutputWholeAsAsked)
{
    // Merged output is a single stream, so the error line stands between the two output pieces, in
    // the order they were written.
    auto merged = shell("printf 'out\\n'; printf 'err\\n' >&2; printf 'out again'");
    merged->setErrorOutput(ChildProcess::ErrorOutput::Merged);
    merged->setCapture(ChildProcess::Capture::Whole);
    merged->start();
    EXPECT_EQ(await(merged->finished()).standardOutput, "out\nerr\nout again");

    // The byte 377 (octal) is not valid UTF-8. It comes back unchanged, which shows that captured
    // output is raw bytes and not decoded text.
    auto separate = shell("printf 'a\\377b'; printf 'e1\\ne2' >&2; exit 4");
    separate->setCapture(ChildProcess::Capture::Whole);
    separate->start();
    const ChildProcess::Exit exit = await(separate->finished());
    EXPECT_EQ(exit.standardOutput, "a\377b");
    EXPECT_EQ(exit.standardError, "e1\ne2");
    // The tail joins lines with a space to fit into a one-line message, while the captured text
    // above keeps its line feed.
    EXPECT_EQ(separate->errorTail().text(), "e1 e2");

    auto discarded = shell("printf 'kept\\n'; printf 'gone\\n' >&2");
    discarded->setErrorOutput(ChildProcess::ErrorOutput::Discarded);
    discarded->setCapture(ChildProcess::Capture::Whole);
    discarded->start();
    const ChildProcess::Exit quiet = await(discarded->finished());
    EXPECT_EQ(quiet.standardOutput, "kept\n");
    EXPECT_EQ(quiet.standardError, "");
}

TEST(ChildProcess, InputIsClosedOrAPipeAndNoLineArrivesInsideAWrite)
{
    // Input is closed unless a pipe is asked for, so cat sees the end at once and the script goes
    // on. A write is refused by its return value and doesn't throw.
    auto closed = shell("cat; echo end");
    closed->setCapture(ChildProcess::Capture::Whole);
    closed->start();
    EXPECT_FALSE(closed->write("ignored\n"));
    EXPECT_EQ(await(closed->finished()).standardOutput, "end\n");

    auto piped = shell("cat");
    piped->setInput(ChildProcess::Input::Piped);
    // Set around each write below. A line handed out from inside the write would find it set and
    // be counted, and a caller would then be re-entered in the middle of its own work.
    bool writing = false;
    int insideWrite = 0;
    int echoed = 0;
    QObject::connect(piped.get(), &ChildProcess::outputLine, piped.get(), [&](const QByteArray &) {
        ++echoed;
        if (writing)
            ++insideWrite;
    });
    piped->start();
    await(piped->started());
    for (int i = 0; i < 2000; ++i) {
        writing = true;
        ASSERT_TRUE(piped->write(QByteArray::number(i) + '\n'));
        writing = false;
    }
    // cat ends when its input does. Without this the wait below would not finish.
    piped->closeInput();
    EXPECT_EQ(await(piped->finished()).outcome, Outcome::Success);
    EXPECT_EQ(echoed, 2000);
    EXPECT_EQ(insideWrite, 0);
}

TEST(ChildProcess, InputBeyondWhatThePipeHoldsIsWrittenAsTheChildReads)
{
    // Four megabytes: far more than a pipe holds, so most of it waits for the child to read.
    QByteArray input;
    // Numbered lines make lost, repeated or reordered parts visible, which a repeated character
    // would not.
    for (int i = 0; input.size() < 4 * 1024 * 1024; ++i)
        input += QByteArray::number(i) + '\n';
    auto whole = shell("cat");
    whole->setInput(ChildProcess::Input::Piped);
    whole->setCapture(ChildProcess::Capture::Whole);
    whole->start();
    await(whole->started());
    // Two writes, so that the second has to queue behind the first without overtaking it.
    ASSERT_TRUE(whole->write(input.left(1000)));
    ASSERT_TRUE(whole->write(input.mid(1000)));
    // Closed only once everything written has gone into the pipe.
    whole->closeInput();
    // Refused from the moment of closing, even while earlier input may still be on its way to the
    // child.
    EXPECT_FALSE(whole->write("after the close\n"));
    const ChildProcess::Exit exit = await(whole->finished());
    EXPECT_EQ(exit.outcome, Outcome::Success);
    // The sizes are compared first because a failure then prints two numbers. The contents are
    // compared as a plain condition, which keeps megabytes out of the failure message.
    EXPECT_EQ(exit.standardOutput.size(), input.size());
    EXPECT_TRUE(exit.standardOutput == input);

    // A child that reads one line and ends loses the rest, and the application carries on
    // (no broken-pipe signal ends it); later writes are refused.
    auto early = shell("read line; echo \"got $line\"");
    early->setInput(ChildProcess::Input::Piped);
    early->setCapture(ChildProcess::Capture::Whole);
    early->start();
    await(early->started());
    // True means the input was accepted, not that the child read it: this child takes the first
    // line, "0", and ends.
    ASSERT_TRUE(early->write(input));
    const ChildProcess::Exit ended = await(early->finished());
    EXPECT_EQ(ended.outcome, Outcome::Success);
    EXPECT_EQ(ended.standardOutput, "got 0\n");
    EXPECT_FALSE(early->write("more\n"));
}

TEST(ChildProcess, TheEnvironmentIsExactlyTheOneGiven)
{
    // Set in the test's own process, so it would show up in the output if the child inherited
    // anything.
    ScopedEnv leak("ORVANE_LEAK_CHECK", "leaked");
    QProcessEnvironment env;
    env.insert("ONLY", "this");
    struct Case {
        std::optional<QProcessEnvironment> env;
        QByteArray output;
    };
    // Without an environment the child gets an empty one, not a copy of the parent's.
    const Case cases[] = {{env, "ONLY=this\n"}, {std::nullopt, ""}};
    for (const Case &c : cases) {
        ChildProcess process;
        // Given by its full path, since neither environment has a PATH to search.
        process.setProgram("/usr/bin/env");
        if (c.env)
            process.setEnvironment(*c.env);
        process.setCapture(ChildProcess::Capture::Whole);
        process.start();
        EXPECT_EQ(await(process.finished()).standardOutput, c.output);
    }
}

TEST(ChildProcess, StopTerminatesTheGroupAndKillsWhatIgnoresIt)
{
    TempDir dir;
    // The shell and its sleeping child both ignore the request (an ignored signal is inherited).
    auto process = shell(QString("trap '' TERM; sleep 60 & echo $! > '%1'; echo ready; wait; "
                                 "sleep 60")
                             .arg(dir.file("grandchild")));
    // The time in milliseconds between the request to end and the kill. It is short here because
    // this child always uses it up.
    process->setStopGrace(300);
    Lines lines(*process);
    process->start();
    // By now the trap is set and the grandchild's id is in the file, so stopping can't overtake
    // either.
    ASSERT_TRUE(waitUntil([&] { return lines.has("ready"); }));
    const pid_t grandchild = readPid(dir.file("grandchild"));
    ASSERT_GT(grandchild, 0);

    QElapsedTimer clock;
    clock.start();
    process->stop();
    process->stop(); // does not restart the grace period
    const ChildProcess::Exit exit = await(process->finished());
    // At least the whole grace period has passed, so the kill did not come early. The signal below
    // shows that it was the kill, not the request, that ended the shell.
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(exit.outcome, Outcome::Signalled);
    EXPECT_EQ(exit.signal, SIGKILL);
    // Polled, because the process object reports the end of the shell and not that of the shell's
    // own children.
    EXPECT_TRUE(waitUntil([&] { return !processRunning(grandchild); }));

    // A child that honours the request ends with it, and so do its children.
    auto polite = shell(QString("sleep 60 & echo $! > '%1'; echo ready; wait")
                            .arg(dir.file("second")));
    Lines politeLines(*polite);
    polite->start();
    ASSERT_TRUE(waitUntil([&] { return politeLines.has("ready"); }));
    // No trap here, so the request itself ends the shell and the reported signal is SIGTERM, not
    // SIGKILL.
    polite->stop();
    const ChildProcess::Exit stopped = await(polite->finished());
    EXPECT_EQ(stopped.outcome, Outcome::Signalled);
    EXPECT_EQ(stopped.signal, SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !processRunning(readPid(dir.file("second"))); }));
}

TEST(ChildProcess, DestroyingARunningChildReturnsAtOnceAndTheChildIsReaped)
{
    TempDir dir;
    auto process = shell(QString("trap '' TERM; sleep 60 & echo $! > '%1'; echo ready; wait; "
                                 "sleep 60")
                             .arg(dir.file("grandchild")));
    // Long enough to tell a destructor that returns at once from one that waits for the child.
    process->setStopGrace(1000);
    Lines lines(*process);
    process->start();
    ASSERT_TRUE(waitUntil([&] { return lines.has("ready"); }));
    // Noted before the process object goes, as there is nothing left to ask afterwards.
    const pid_t child = pid_t(process->processId());
    const pid_t grandchild = readPid(dir.file("grandchild"));
    ASSERT_GT(child, 0);

    // Compared relative to this count, since children of earlier tests may still be waiting to be
    // collected.
    const int reaping = ChildProcess::childrenBeingReaped();
    QElapsedTimer clock;
    clock.start();
    process.reset();
    EXPECT_LT(clock.elapsed(), 1000); // the grace period is not waited for
    // The child ignores the request and its grace period is still running, so it outlives its
    // object for a while.
    EXPECT_TRUE(processExists(child));
    EXPECT_EQ(ChildProcess::childrenBeingReaped(), reaping + 1) << "a child left running is counted";
    // Killed after the grace period and collected: no zombie is left, nor its process object.
    EXPECT_TRUE(waitUntil([&] { return !processExists(child); }));
    EXPECT_TRUE(waitUntil([&] { return !processRunning(grandchild); }));
    EXPECT_TRUE(waitUntil([&] { return ChildProcess::childrenBeingReaped() == reaping; }));
}

TEST(ChildProcess, WaitersOfADestroyedChildAreAnsweredNotLeftWaiting)
{
    // Destroyed before the start was even reported, and destroyed while running: whoever waits
    // for the start or the end hears that the child is gone.
    for (const bool waitForStart : {false, true}) {
        auto process = shell("echo ready; sleep 60");
        process->setStopGrace(100);
        Lines lines(*process);
        process->start();
        if (waitForStart) {
            ASSERT_TRUE(waitUntil([&] { return lines.has("ready"); }));
        }
        // Both waits are taken before the object is destroyed. After the reset there is no object
        // left to ask.
        QCoro::Task<> started = process->started();
        QCoro::Task<ChildProcess::Exit> finished = process->finished();
        process.reset();
        // Checked just for the child destroyed before its start was reported. In the other round
        // it had already started, so that wait need not fail.
        if (!waitForStart) {
            EXPECT_THROW(await(std::move(started)), CancellationError);
        }
        // Waiting for the end returns a result in both rounds and doesn't throw.
        EXPECT_EQ(await(std::move(finished)).outcome, Outcome::Cancelled) << waitForStart;
    }
}

TEST(ChildProcess, CancellingStopsTheChildAndACancelledTokenStartsNothing)
{
    TempDir dir;
    CancellationToken token;
    // With exec, sleep takes the place of the shell, so the signal reaches it directly and no
    // second process is left.
    auto process = shell("echo ready; exec sleep 60");
    process->setCancellation(token);
    Lines lines(*process);
    process->start();
    ASSERT_TRUE(waitUntil([&] { return lines.has("ready"); }));
    token.cancel();
    const ChildProcess::Exit exit = await(process->finished());
    // Cancelling has an outcome of its own, although the child ended by the same signal as after a
    // plain stop, which reports Signalled.
    EXPECT_EQ(exit.outcome, Outcome::Cancelled);
    EXPECT_EQ(exit.signal, SIGTERM);

    // Cancelled before the start, so the program is not run at all. The wait for the start throws,
    // the wait for the end reports Cancelled, and the file that the script would have created is
    // the proof.
    CancellationToken early;
    early.cancel();
    auto never = shell(QString("touch '%1'").arg(dir.file("ran")));
    never->setCancellation(early);
    never->start();
    EXPECT_THROW(await(never->started()), CancellationError);
    EXPECT_EQ(await(never->finished()).outcome, Outcome::Cancelled);
    EXPECT_FALSE(QFile::exists(dir.file("ran")));
}

TEST(ChildProcess, ADeadlineStopsTheChild)
{
    auto process = shell("exec sleep 60");
    // In milliseconds, far below the minute the child would sleep.
    process->setDeadline(100);
    process->start();
    const ChildProcess::Exit exit = await(process->finished());
    // Running out of time is a flag beside the outcome. The outcome itself still says how the
    // child ended, here by SIGTERM.
    EXPECT_TRUE(exit.timedOut);
    EXPECT_EQ(exit.outcome, Outcome::Signalled);
    EXPECT_EQ(exit.signal, SIGTERM);
}

TEST(ChildProcess, QuittingTheApplicationStopsTheChild)
{
    auto process = shell("echo ready; exec sleep 60");
    Lines lines(*process);
    process->start();
    ASSERT_TRUE(waitUntil([&] { return lines.has("ready"); }));
    // Raises the application's quit signal by name without ending the event loop, so the wait
    // below and later tests still work.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_EQ(await(process->finished()).signal, SIGTERM);
}

TEST(ChildProcess, RunToCompletionBlocksAndKillsTheGroupAtItsLimit)
{
    TempDir dir;
    auto quick = shell("printf 'done'; exit 2");
    quick->setCapture(ChildProcess::Capture::Whole);
    // Starts the child and blocks until it ends, so neither start nor a wait is needed around it.
    const ChildProcess::Exit exit = quick->runToCompletion();
    EXPECT_EQ(exit.outcome, Outcome::ErrorExit);
    EXPECT_EQ(exit.exitCode, 2);
    EXPECT_EQ(exit.standardOutput, "done");

    ChildProcess missing;
    missing.setProgram(dir.file("missing"));
    // A failed start is returned as an outcome here, whereas waiting for the start throws.
    EXPECT_EQ(missing.runToCompletion().outcome, Outcome::FailedToStart);

    auto hanging = shell(QString("sleep 60 & echo $! > '%1'; wait").arg(dir.file("grandchild")));
    QElapsedTimer clock;
    clock.start();
    // The limit is in milliseconds. At its end the group is killed outright: this shell has no
    // trap, so a request to end would have shown up as SIGTERM.
    const ChildProcess::Exit killed = hanging->runToCompletion(1000);
    // Leaves slack for a busy machine, yet stays far below the 60 seconds of the sleep.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(killed.timedOut);
    EXPECT_EQ(killed.signal, SIGKILL);
    // Its child went with the group (when the shell got as far as starting it).
    if (const pid_t grandchild = readPid(dir.file("grandchild"))) {
        EXPECT_TRUE(waitUntil([&] { return !processRunning(grandchild); }));
    }
}

} // namespace
