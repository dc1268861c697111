/*
 * Checks the lock file that keeps agent processes apart, in a blocking form that gives a raw
 * descriptor and an awaitable form that gives a FileLock. A LockHolder stands for the competing
 * process. Whoever gets the descriptor owns it and must close it to let the lock go. Lower time
 * bounds are tight and upper ones loose, so a busy machine does not fail the tests.
 */
#include "Storage/AgentRunLock.h"

#include "Support/LockHolder.h"
#include "Support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(AgentRunLock, CreatesThePrivateFileAndLocksIt)
{
    TempDir dir;
    const QString path = dir.file("agent.lock");
    const std::optional<int> held = AgentRunLock::acquire(path, 0);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(fileMode(path), 0600u);
    ::close(*held);
}

TEST(AgentRunLock, GivesNoneAfterTheTimeOutWhileAnotherProcessHoldsIt)
{
    TempDir dir;
    const QString path = dir.file("agent.lock");
    LockHolder holder(path);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(AgentRunLock::acquire(path, 1.0), std::nullopt);
    EXPECT_GE(timer.elapsed(), 1000);
    // It gives up instead of waiting on; how far past the time-out depends on the machine's load.
    EXPECT_LT(timer.elapsed(), 10000);

    timer.restart();
    EXPECT_EQ(AgentRunLock::acquire(path, 0), std::nullopt); // one try, then 0.25 s
    // A little under the 250 ms pause, to allow for timer rounding.
    EXPECT_GE(timer.elapsed(), 240);
}

TEST(AgentRunLock, GetsTheLockOnceTheOtherProcessLetsGo)
{
    TempDir dir;
    const QString path = dir.file("agent.lock");
    // Timed from before the holder starts: it lets go 0.4 s after it has the lock.
    QElapsedTimer timer;
    timer.start();
    LockHolder holder(path, 0.4);
    const qint64 locked = timer.elapsed();
    const std::optional<int> held = AgentRunLock::acquire(path, 5.0);
    ASSERT_TRUE(held.has_value());
    EXPECT_GE(timer.elapsed(), 250);
    // Counted from when the holder was ready, so its start-up time is left out.
    EXPECT_LT(timer.elapsed() - locked, 3000);
    ::close(*held);
}

TEST(AgentRunLock, AFileThatCannotBeOpenedGivesNone)
{
    TempDir dir;
    // The missing folder is not created, and both forms report failure as an empty result.
    EXPECT_EQ(AgentRunLock::acquire(dir.file("missing/agent.lock"), 0), std::nullopt);
    EXPECT_FALSE(await(AgentRunLock::lock(dir.file("missing/agent.lock"), 0)).has_value());
}

TEST(AgentRunLock, TheAwaitableFormWaitsForTheOtherProcessOrGivesUp)
{
    TempDir dir;
    const QString path = dir.file("agent.lock");
    {
        // The block ends this holder, so the next one can take the lock.
        LockHolder holder(path);
        EXPECT_FALSE(await(AgentRunLock::lock(path, 0.3)).has_value());
    }
    LockHolder holder(path, 0.4);
    const std::optional<FileLock> held = await(AgentRunLock::lock(path, 30));
    ASSERT_TRUE(held && held->isLocked());
    // A second attempt conflicts even within the same process.
    EXPECT_EQ(AgentRunLock::acquire(path, 0), std::nullopt) << "held while the lock lives";
}

} // namespace
