// The engine client against the project's own engine over pipes, with recorded store answers
// so that nothing reaches the network.
#include "EngineTestSupport.h"

#include <QDir>
#include <QUuid>

#include <signal.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const QString ownApp = QStringLiteral("100000001");

// Every test gets its own data folder, so watched keywords added by one test are not seen by
// another. m_data must stay declared before m_dataDir, which reads its path.
class RealEngine : public testing::Test {
protected:
    void SetUp() override
    {
        m_locator = projectEngine();
        // A fatal failure in SetUp keeps the test body from running, so makeClient may dereference
        // m_locator without checking it.
        ASSERT_TRUE(m_locator) << "the project's engine was not found";
    }

    std::unique_ptr<EngineClient> makeClient(EngineLocator::Environment extra = {})
    {
        // Set after the caller's entries, so no test can point the engine away from the recorded
        // answers by accident.
        extra["ASO_STORE_FIXTURES"] = sourceRoot() + "/engine/test/fixtures/store";
        // The callback holds its own copy of extra, because it can be called after makeClient has
        // returned, for instance when the engine is launched again.
        return std::make_unique<EngineClient>(*m_locator, 60, [extra] { return extra; });
    }

    std::optional<EngineLocator> m_locator;
    TempDir m_data;
    ScopedEnv m_dataDir{"ORVANE_DATA_DIR", m_data.path().toUtf8()};
};

TEST_F(RealEngine, HandshakesAndListsItsTools)
{
    auto client = makeClient();
    const QStringList tools = await(client->listTools());
    for (const char *name : {"get_app_details", "watch_sync", "cancel_batch", "watch_list"})
        EXPECT_TRUE(tools.contains(name)) << name;
    const JSONValue::Array definitions = await(client->toolDefinitions());
    // Both calls must describe the same set of tools, one definition for each name.
    ASSERT_EQ(definitions.size(), size_t(tools.size()));
    EXPECT_EQ(definitions[0]["inputSchema"]["type"], JSONValue("object"));
}

TEST_F(RealEngine, CallsDecodeResultsAndToolFailures)
{
    auto client = makeClient();
    const JSONValue details = await(client->call("get_app_details", {{"app", ownApp}, {"country", "US"}}));
    EXPECT_EQ(details["country"], JSONValue("US"));
    EXPECT_FALSE(details["app"].isNull());

    // The missing arguments are refused by the engine itself, and call turns that answer into a
    // thrown ToolFailure with the engine's code.
    const auto missing = engineErrorOf(client->call("get_app_details", {}));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), EngineError::Kind::ToolFailure);
    EXPECT_EQ(missing->code(), "VALIDATION_FAILED");

    // For an AI model the same failure is a value.
    const auto text = await(client->callText("get_app_details", {}));
    EXPECT_TRUE(text.isError);
    EXPECT_TRUE(text.text.contains("VALIDATION_FAILED"));
}

TEST_F(RealEngine, ReportsProgressAndStopsABatchOnCancelBatch)
{
    // The delay keeps the sync over 30 keywords running long enough for the cancel request to
    // overtake it.
    auto client = makeClient({{"ASO_STORE_FIXTURE_DELAY_MS", "60"}});
    for (int i = 0; i < 30; ++i) {
        await(client->call("watch_add", {{"kind", "keyword"},
                                         {"keyword", QString("term %1").arg(i)},
                                         {"app_id", ownApp},
                                         {"country", "US"}}));
    }
    // Ties the two calls together: cancel_batch stops the sync that was started with the same id.
    const QString batchID = "sync-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::vector<qint64> progress;
    qint64 total = 0;
    EngineClient::CallOptions options;
    options.timeout = 3600;
    // Captures locals by reference, so progress and total must outlive the sync, which is awaited
    // before the test ends.
    options.progress = [&](qint64 done, qint64 of, const QString &) {
        progress.push_back(done);
        total = of;
    };
    // Not awaited yet: the task is already running, and cancel_batch below is answered by the same
    // client while this call is still open.
    auto sync = client->call("watch_sync",
                             {{"own_app_ids", JSONValue::array({ownApp})},
                              {"own_country", "US"},
                              {"batch_id", batchID}},
                             options);
    // Waiting for at least one finished item makes the lower bound on checked below hold.
    ASSERT_TRUE(waitUntil([&] { return !progress.empty() && progress.back() >= 1; }));
    EXPECT_EQ(await(client->call("cancel_batch", {{"batch_id", batchID}}))["cancelled"],
              JSONValue(true));

    // A batch stopped by cancel_batch still returns an ordinary result with its partial counts,
    // unlike a call cancelled through its options, which throws.
    const JSONValue result = await(std::move(sync));
    EXPECT_EQ(result["cancelled"], JSONValue(true));
    // The fallback of -1 makes a missing or unreadable count fail the next check.
    const qint64 checked = result["keywords"]["checked"].intOr(-1);
    EXPECT_GE(checked, 1);
    EXPECT_LT(checked, 30);
    EXPECT_GT(total, 0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(RealEngine, ApprovalTokenIsTheProcessOwnAndRenewedAtEveryLaunch)
{
    // Past the approval gate an apply of a change that does not exist reports
    // RESOURCE_NOT_FOUND; refused at the gate it reports USER_APPROVAL_REQUIRED.
    const auto codeOf = [](QCoro::Task<JSONValue> &&task) {
        const auto error = engineErrorOf(std::move(task));
        return error ? error->code() : QString();
    };
    auto app = makeClient({{"ASO_APP_CHANNEL", "1"}});
    // The same client and the same tool give two outcomes: call gets past the approval gate, while
    // callText, whose answer goes to a chat model, is refused there.
    EXPECT_EQ(codeOf(app->call("apply_change", {{"id", "chg_1"}})), "RESOURCE_NOT_FOUND");
    const auto chat = await(app->callText("apply_change", {{"id", "chg_1"}}));
    EXPECT_TRUE(chat.isError);
    EXPECT_TRUE(chat.text.contains("USER_APPROVAL_REQUIRED"));

    const QString firstToken = app->approvalCapability();
    // The next call launches a new process. It must get past the gate again with a new token, so
    // the token cannot be kept across launches.
    app->stop();
    EXPECT_EQ(codeOf(app->call("apply_change", {{"id", "chg_1"}})), "RESOURCE_NOT_FOUND");
    EXPECT_NE(app->approvalCapability(), firstToken);

    // Without ASO_APP_CHANNEL even call is stopped at the gate.
    auto outside = makeClient();
    EXPECT_EQ(codeOf(outside->call("apply_change", {{"id", "chg_1"}})), "USER_APPROVAL_REQUIRED");
}

TEST_F(RealEngine, RestartsAfterTheEngineExits)
{
    auto client = makeClient({{"ASO_STORE_FIXTURE_DELAY_MS", "200"}});
    await(client->call("watch_add", {{"kind", "keyword"},
                                     {"keyword", "slow term"},
                                     {"app_id", ownApp},
                                     {"country", "US"}}));
    // Read after a finished call, when the engine is certain to have been started.
    const qint64 pid = client->processID();
    int reports = 0;
    EngineClient::CallOptions options;
    options.progress = [&](qint64, qint64, const QString &) { ++reports; };
    auto sync = client->call("watch_sync", {{"own_app_ids", JSONValue::array({ownApp})}}, options);
    ASSERT_TRUE(waitUntil([&] { return reports > 0; })); // the sync is under way
    ::kill(pid_t(pid), SIGKILL);
    const auto exited = engineErrorOf(std::move(sync));
    ASSERT_TRUE(exited);
    EXPECT_EQ(exited->kind(), EngineError::Kind::ProcessExited);
    // The 9 is the number of SIGKILL, which QProcess reports as the exit code of a killed process.
    // Only the start is compared, as more text follows it.
    EXPECT_TRUE(exited->message().startsWith("exit code 9. ")) << exited->message().toStdString();

    // No explicit restart is needed: the next call launches a new engine, and the changed process
    // id proves it.
    const JSONValue list = await(client->call("watch_list", {}));
    EXPECT_FALSE(list.isNull());
    EXPECT_NE(client->processID(), pid);
}

TEST_F(RealEngine, CancellingACallLeavesTheEngineServing)
{
    auto client = makeClient({{"ASO_STORE_FIXTURE_DELAY_MS", "100"}});
    for (int i = 0; i < 10; ++i) {
        await(client->call("watch_add", {{"kind", "keyword"},
                                         {"keyword", QString("word %1").arg(i)},
                                         {"app_id", ownApp},
                                         {"country", "US"}}));
    }
    int reports = 0;
    EngineClient::CallOptions options;
    options.progress = [&](qint64, qint64, const QString &) { ++reports; };
    auto sync = client->call("watch_sync", {{"own_app_ids", JSONValue::array({ownApp})}}, options);
    ASSERT_TRUE(waitUntil([&] { return reports > 0; })); // the sync is under way
    // The options were handed over earlier, yet cancelling through this object still reaches the
    // running call.
    options.cancellation.cancel();
    // The caller sees a CancellationError and not an EngineError, so a deliberate stop can be told
    // apart from a failure.
    EXPECT_THROW(await(std::move(sync)), CancellationError);
    EXPECT_TRUE(await(client->call("watch_list", {})).isObject());
}

} // namespace
