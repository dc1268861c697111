// The update integration here: always unconfigured, but its hand-over before a relaunch (the
// agent run lock, then the engines stopped) is real.
#include "Shell/AppUpdater.h"
#include "Storage/AgentRunLock.h"
#include "StateTestSupport.h"
#include "Support/LockHolder.h"
#include "Support/ToolCalls.h"

#include <QThreadPool>
#include <QTimer>

#include <unistd.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class Updater : public StateTest {};

TEST_F(Updater, ReportsItselfUnconfiguredAndStartsNothing)
{
    EXPECT_FALSE(AppUpdater::isConfigured());
    m_updater.start();
    m_updater.start();
    EXPECT_FALSE(m_updater.isStarted());
    EXPECT_FALSE(m_updater.canCheckForUpdates());
    EXPECT_EQ(m_updater.lastCheck(), std::nullopt);
}

TEST_F(Updater, ARelaunchWaitsForTheAgentLockThenStopsEveryEngine)
{
    storeApps({7});
    AppState::Host chosen = host();
    chosen.bundleResources = makeFakeEngineResources(m_data);
    const auto root = makeRoot(true, chosen);
    await(toolCall(*root, "env", {}));
    await(toolCall(*root->appContext(), "env", {}));
    ASSERT_TRUE(m_updater.stopEngine());

    // An agent run holds the lock: the relaunch waits for it.
    const std::optional<int> agentRun = AgentRunLock::acquire(m_data.file("agent.lock"), 0);
    ASSERT_TRUE(agentRun);
    AppUpdater patient(m_data.file("agent.lock"), 60);
    patient.setStopEngine(m_updater.stopEngine());
    bool relaunched = false;
    auto relaunch = [](AppUpdater *updater, bool *done) -> QCoro::Task<> {
        co_await updater->prepareRelaunch();
        *done = true;
    }(&patient, &relaunched);
    spinEventLoop(600);
    EXPECT_FALSE(relaunched);
    EXPECT_TRUE(root->gateway().existingEngine()->isRunning());

    ::close(*agentRun);
    ASSERT_TRUE(waitUntil([&] { return relaunched; }));
    EXPECT_TRUE(patient.heldAgentLock());
    EXPECT_FALSE(root->gateway().existingEngine()->isRunning());
    EXPECT_FALSE(root->appContext()->gateway().existingEngine()->isRunning());
    // The lock stays held for the new version: an agent run cannot start now.
    EXPECT_FALSE(AgentRunLock::acquire(m_data.file("agent.lock"), 0));
}

// Another process holds the lock: the relaunch waits on this thread's event loop, which keeps
// turning, and no worker thread is parked on the lock meanwhile.
TEST_F(Updater, WaitingForTheAgentLockLeavesTheThreadRunning)
{
    auto holder = std::make_unique<LockHolder>(m_data.file("agent.lock"));
    AppUpdater patient(m_data.file("agent.lock"), 60);
    bool stopped = false;
    patient.setStopEngine([&stopped]() -> QCoro::Task<> {
        stopped = true;
        co_return;
    });
    bool relaunched = false;
    auto relaunch = [](AppUpdater *updater, bool *done) -> QCoro::Task<> {
        co_await updater->prepareRelaunch();
        *done = true;
    }(&patient, &relaunched);

    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    ASSERT_TRUE(waitUntil([&] { return turns >= 50; }));
    EXPECT_FALSE(relaunched);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    holder.reset();
    ASSERT_TRUE(waitUntil([&] { return relaunched; }));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(patient.heldAgentLock());
    EXPECT_FALSE(AgentRunLock::acquire(m_data.file("agent.lock"), 0));
}

TEST_F(Updater, ALockNotHadInTimeDoesNotStopTheRelaunch)
{
    const std::optional<int> agentRun = AgentRunLock::acquire(m_data.file("agent.lock"), 0);
    ASSERT_TRUE(agentRun);
    bool stopped = false;
    m_updater.setStopEngine([&stopped]() -> QCoro::Task<> {
        stopped = true;
        co_return;
    });
    await(m_updater.prepareRelaunch());
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(m_updater.heldAgentLock());
    ::close(*agentRun);
}

} // namespace
