// Engine calls through the state: batches with their progress and cancellation, and restarting
// every engine when credentials change without cutting off calls in flight.
#include "Engine/EngineError.h"
#include "Engine/EngineTestSupport.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "StateTestSupport.h"
#include "Support/ToolCalls.h"

#include <QRegularExpression>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Drives engine calls through an AppState, most tests against a scripted engine that logs what it
// reads, the others against the engine the plain host supplies. A batch is started under a key,
// its ID and progress are read from sync() under that key while it runs, and cancelBatch takes the
// same key. Those entries exist as soon as batchCall returns, so the tests look at them before
// awaiting the answer. The restart test compares process IDs and running flags across several
// states instead.
const std::int64_t ownApp = 100000001;

class Gateway : public StateTest {
protected:
    // The scripted engine, recording every line it reads.
    AppState::Host fakeEngineHost()
    {
        // Only a copy of the host is changed, so tests that call host() directly keep the plain
        // one. The log path set here must match the one engineLog() reads.
        AppState::Host chosen = host();
        chosen.bundleResources = makeFakeEngineResources(m_data);
        chosen.engineExtras["FAKE_ENGINE_LOG"] = m_data.file("engine.log");
        return chosen;
    }

    QStringList engineLog() const { return readLines(m_data.file("engine.log")); }
};

TEST_F(Gateway, ABatchRunsUnderItsOwnIDAndCleansUpWhenItEnds)
{
    const auto root = makeRoot(true, fakeEngineHost());
    // The caller's own batch_id, "mine", is overwritten by the generated one: the echoed arguments
    // below carry batchID, while n passes through unchanged.
    auto batch = batchCall(*root, "echo", {{"batch_id", "mine"}, {"n", 1}}, "sync");
    const QString batchID = root->sync().batchOperations().activeIDs.at("sync");
    EXPECT_TRUE(QRegularExpression("^sync-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(batchID)
                    .hasMatch())
        << batchID;
    // The placeholder counts 0 of 1 until the engine reports something, so a reader never meets a
    // total of zero here.
    EXPECT_EQ(root->sync().batchProgress().at("sync"),
              (AppState::BatchProgress{0, 1, QStringLiteral("Starting…")}));

    const JSONValue answer = await(std::move(batch));
    EXPECT_EQ(answer["arguments"]["batch_id"], JSONValue(batchID));
    EXPECT_EQ(answer["arguments"]["n"], JSONValue(1));
    // The token travels beside the arguments, in the request's meta, so the tool's own arguments
    // stay free of it.
    EXPECT_TRUE(answer["meta"]["progressToken"].isString());
    EXPECT_TRUE(root->sync().batchProgress().empty());
    EXPECT_TRUE(root->sync().batchOperations().activeIDs.empty());

    // A failing batch cleans up the same way.
    EXPECT_THROW(await(batchCall(*root, "no_such_tool", {}, "sync")), EngineError);
    EXPECT_TRUE(root->sync().batchProgress().empty());
}

TEST_F(Gateway, ATypedCallsOwnTimeOutReplacesTheClients)
{
    // The client waits 240 s by default; a call that names its own time-out ends by that one.
    const auto root = makeRoot(true, fakeEngineHost());
    EngineCall never{"never", {}, {}};
    never.timeout = 0.05;
    // The error carries the tool's name, so it equals only a time-out of this same tool.
    EXPECT_EQ(engineErrorOf(root->requests().sender().callTool(never)), EngineError::timeout("never"));
    // The same sender still gets an answer, so a call that timed out leaves the engine usable for
    // the next one.
    const JSONValue echo = await(root->requests().sender().callTool(EngineCall{"echo", {{"n", 1}}, {}}));
    EXPECT_EQ(echo["arguments"]["n"], JSONValue(1));
}

TEST_F(Gateway, ALaterBatchUnderTheSameKeyTakesItOver)
{
    const auto root = makeRoot(true, fakeEngineHost());
    // The first batch ends after about 50 ms and the second never answers, so the second is
    // certain to be current when the first one finishes.
    auto first = batchCall(*root, "slow", {{"ms", 50}}, "keywords");
    const QString firstID = root->sync().batchOperations().activeIDs.at("keywords");
    auto second = batchCall(*root, "never", {}, "keywords");
    const QString secondID = root->sync().batchOperations().activeIDs.at("keywords");
    EXPECT_NE(firstID, secondID);

    await(std::move(first));
    // The first one's end leaves the second one's entries alone.
    EXPECT_EQ(root->sync().batchOperations().activeIDs.at("keywords"), secondID);
    EXPECT_EQ(root->sync().batchProgress().at("keywords").message, QStringLiteral("Starting…"));

    // Only the current batch can be cancelled, and its entries stay until it answers.
    root->requests().cancelBatch("nothing running");
    // The unknown key just before must send nothing. The log shows that, since exactly one
    // cancel_batch line is expected after both calls.
    root->requests().cancelBatch("keywords");
    // The engine writes its log from another process, so the line can appear some time after
    // cancelBatch returns.
    ASSERT_TRUE(waitUntil([&] {
        return engineLog().filter("cancel_batch").size() == 1;
    }));
    const JSONValue request = JSONValue::parse(engineLog().filter("cancel_batch").first());
    EXPECT_EQ(request["params"]["arguments"]["batch_id"], JSONValue(secondID));
    // Cancelling is only a request to the engine. This batch has not answered, so its entries must
    // still be there.
    EXPECT_EQ(root->sync().batchOperations().activeIDs.at("keywords"), secondID);
    EXPECT_EQ(root->sync().batchProgress().count("keywords"), 1u);
}

TEST_F(Gateway, ProgressShowsWhileTheRealSyncRunsAndCancelStopsIt)
{
    AppState::Host slowStore = host();
    // The delay keeps the sync running long enough for the cancel to arrive before all the
    // keywords are done.
    slowStore.engineExtras["ASO_STORE_FIXTURE_DELAY_MS"] = "60";
    storeApps({ownApp});
    const auto root = makeRoot(true, slowStore);
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);
    // The thirty terms differ, "term 0" to "term 29", so none is a duplicate and the sync has
    // thirty keywords to check.
    for (int i = 0; i < 30; ++i) {
        await(toolCall(*app, "watch_add", {{"kind", "keyword"},
                                                {"keyword", QString("term %1").arg(i)},
                                                {"app_id", QString::number(ownApp)},
                                                {"country", "US"}}));
    }
    auto sync = batchCall(*app, 
        "watch_sync",
        {{"own_app_ids", JSONValue::array({JSONValue(ownApp)})}, {"own_country", "US"}}, "sync");
    // The entry is looked up with find because at() would throw if it were absent. Waiting for one
    // finished item proves that real progress has replaced the placeholder.
    ASSERT_TRUE(waitUntil([&] {
        const auto found = app->sync().batchProgress().find("sync");
        return found != app->sync().batchProgress().end() && found->second.done >= 1;
    }));
    EXPECT_GT(app->sync().batchProgress().at("sync").total, 1);
    app->requests().cancelBatch("sync");

    const JSONValue result = await(std::move(sync));
    EXPECT_EQ(result["cancelled"], JSONValue(true));
    // A missing count reads as 99 and fails the comparison, so an answer without the number cannot
    // pass as a sync that stopped early.
    EXPECT_LT(result["keywords"]["checked"].intOr(99), 30);
    EXPECT_TRUE(app->sync().batchProgress().empty());
    // The app's engine works on the app's own database.
    EXPECT_TRUE(QFileInfo::exists(m_data.file(QString("apps/%1/aso.db").arg(ownApp))));
}

// A credential change reaches the engines only when their processes start again, and every
// open app has one. An engine busy with a call restarts after it, so that call is not cut off.
TEST_F(Gateway, RestartingEnginesReachesEveryStateAndSparesCallsInFlight)
{
    storeApps({ownApp, 200000002});
    const auto root = makeRoot(true);
    // appContext() follows the selected app, so this pointer is taken before the selection moves
    // on to the second app.
    AppState *busy = root->appContext();
    root->setSelectedAppID(200000002);
    AppState *idle = root->appContext();
    const auto revenueCatConfigured = [](AppState *state) {
        const JSONValue answer = await(toolCall(*state, "get_data_capabilities", {}));
        for (const JSONValue &source : answer["connections"].arrayValue()) {
            if (source["id"] == JSONValue("revenuecat"))
                return source["configured"].boolOr(false);
        }
        ADD_FAILURE() << "no revenuecat in " << answer.serialize().toStdString();
        return false;
    };
    // Asking every state once also makes sure each has an engine, because the process IDs are read
    // right after this through existingEngine() without a null check.
    for (AppState *state : {root.get(), busy, idle})
        EXPECT_FALSE(revenueCatConfigured(state));
    const qint64 before[] = {root->gateway().existingEngine()->processID(),
                             busy->gateway().existingEngine()->processID(),
                             idle->gateway().existingEngine()->processID()};

    IntegrationCredentialStore::shared().save({{"secret_key", "sk_test_123"}},
                                              IntegrationProvider::revenuecat);
    // The call is started but not awaited, so it is still open when the restart is asked for.
    auto inFlight = toolCall(*busy, "get_app_details",
                                         {{"app", QString::number(ownApp)}, {"country", "US"}});
    // Asked of one state only, yet root and busy are affected too. Engines without a call stop
    // before this returns; the busy one keeps running.
    idle->restartEngines();
    EXPECT_FALSE(root->gateway().existingEngine()->isRunning());
    EXPECT_FALSE(idle->gateway().existingEngine()->isRunning());
    EXPECT_TRUE(busy->gateway().existingEngine()->isRunning());

    EXPECT_FALSE(await(std::move(inFlight))["app"].isNull());
    // The postponed stop has happened by the time the answer is delivered, with no further call
    // needed to trigger it.
    EXPECT_FALSE(busy->gateway().existingEngine()->isRunning());

    // These calls bring up new processes, which see the saved credentials. The ID checks below
    // must come after them, since until then no engine is running.
    for (AppState *state : {root.get(), busy, idle})
        EXPECT_TRUE(revenueCatConfigured(state));
    EXPECT_NE(root->gateway().existingEngine()->processID(), before[0]);
    EXPECT_NE(busy->gateway().existingEngine()->processID(), before[1]);
    EXPECT_NE(idle->gateway().existingEngine()->processID(), before[2]);
}

} // namespace
