// The engine client against a scripted fake engine (fixtures/fake-engine.mjs) that misbehaves
// on request: split, merged and garbage lines, late replies, exits, huge lines, requests.
#include "EngineTestSupport.h"
#include "EngineOnboarding/EngineOnboarding.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

#include <signal.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Each test gets its own directory, which holds the engine's data and the log of what the engine
// read. Tests act through a client from makeClient() and then read that log to see what really
// went over the pipe, which the client's replies alone can't show.
class FakeEngineClient : public testing::Test {
protected:
    EngineLocator fakeLocator() const
    {
        const QString script = sourceRoot() + "/Tests/Engine/fixtures/fake-engine.mjs";
        // The script fills both paths after the runtime, so Node runs the fake engine where the
        // real one would be.
        return {nodeRuntime(), script, script};
    }

    std::unique_ptr<EngineClient> makeClient(double timeout = 20,
                                             EngineLocator::Environment extra = {})
    {
        // Set after the caller's variables, so it wins over a log path among them. The lambda
        // keeps its own copy of the map and hands the same variables to every launch of this
        // client.
        extra["FAKE_ENGINE_LOG"] = logPath();
        return std::make_unique<EngineClient>(fakeLocator(), timeout, [extra] { return extra; });
    }

    // Engines started one after another by the same test write to the same log, so counts taken
    // from it cover restarts too.
    QString logPath() const { return m_dir.file("received.log"); }

    // Every line the fake engine has read, in order.
    std::vector<JSONValue> received() const { return readJSONLines(logPath()); }

    // Reads the log anew on each call, which lets waitUntil() poll it while the engine is still
    // writing.
    std::vector<JSONValue> receivedWithMethod(const QString &method) const
    {
        std::vector<JSONValue> found;
        for (const JSONValue &message : received()) {
            if (message["method"].string() == method)
                found.push_back(message);
        }
        return found;
    }

    TempDir m_dir;
    // Must stay below m_dir: members are initialized in the order of their declaration, and this
    // one already uses the directory.
    ScopedEnv m_dataDir{"ORVANE_DATA_DIR", m_dir.file("data").toUtf8()};
};

TEST_F(FakeEngineClient, StartsOnceForConcurrentCallsAndNumbersEveryMessage)
{
    auto client = makeClient();
    // Creating the client launches nothing; the first call does.
    EXPECT_FALSE(client->isRunning());
    // Neither call is awaited before both are made, so the second one comes while the engine is
    // still starting and has to join that launch.
    auto first = client->call("echo", {{"n", 1}});
    auto second = client->call("echo", {{"n", 2}});
    EXPECT_EQ(await(std::move(first))["arguments"]["n"], JSONValue(1));
    EXPECT_EQ(await(std::move(second))["arguments"]["n"], JSONValue(2));
    EXPECT_TRUE(client->isRunning());

    const auto messages = received();
    // One handshake of two messages and then the two calls. A second launch would add another
    // "initialize" to the log.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0]["method"], JSONValue("initialize"));
    EXPECT_EQ(messages[0]["id"], JSONValue(1));
    EXPECT_EQ(messages[0]["jsonrpc"], JSONValue("2.0"));
    EXPECT_EQ(messages[0]["params"],
              JSONValue::object({{"protocolVersion", "2025-06-18"},
                                 {"capabilities", JSONValue::object({})},
                                 {"clientInfo", JSONValue::object({{"name", "Orvane"},
                                                                   {"version", "0.1.0"}})}}));
    // A notification has no id and uses up no number, so the calls that follow get 2 and 3.
    EXPECT_EQ(messages[1], JSONValue::object({{"jsonrpc", "2.0"},
                                              {"method", "notifications/initialized"}}));
    EXPECT_EQ(messages[2]["id"], JSONValue(2));
    EXPECT_EQ(messages[3]["id"], JSONValue(3));
}

// Makes all the calls before awaiting the first, so they are in flight together. A reply counts
// only if it carries the number sent with that very call, so swapped replies lower the result. The
// client is a plain pointer and must outlive the task.
QCoro::Task<int> callEchoes(EngineClient *client, int count)
{
    std::vector<QCoro::Task<JSONValue>> calls;
    for (int i = 0; i < count; ++i)
        calls.push_back(client->call("echo", {{"n", i}}));
    int matched = 0;
    for (int i = 0; i < count; ++i) {
        if ((co_await calls[i])["arguments"]["n"] == JSONValue(i))
            ++matched;
    }
    co_return matched;
}

TEST_F(FakeEngineClient, ManyConcurrentCallsEachGetTheirOwnReply)
{
    auto client = makeClient();
    EXPECT_EQ(await(callEchoes(client.get(), 1000)), 1000);
    // The second round uses the same client, so it also shows that a thousand finished calls leave
    // nothing behind that disturbs new ones.
    EXPECT_EQ(await(callEchoes(client.get(), 1000)), 1000);
}

TEST_F(FakeEngineClient, ToolCallsCarryAFreshProgressTokenAndTheApprovalToken)
{
    auto client = makeClient();
    const JSONValue first = await(client->call("echo", {{"app", "42"}}));
    const JSONValue second = await(client->call("echo", {}));
    const QString approval = client->approvalCapability();
    EXPECT_EQ(approval.size(), 72);
    EXPECT_EQ(approval, approval.toUpper());

    EXPECT_EQ(first["arguments"], JSONValue::object({{"app", "42"}}));
    // The fake engine sends back the "_meta" it received, so this compares what went over the pipe
    // with what the client reports.
    EXPECT_EQ(first["meta"]["approvalCapability"], JSONValue(approval));
    const QString token = first["meta"]["progressToken"].stringOr("");
    EXPECT_EQ(token.size(), 36);
    EXPECT_EQ(token, token.toUpper());
    EXPECT_NE(second["meta"]["progressToken"], JSONValue(token));

    // A call for an AI model carries no "_meta" at all.
    const auto text = await(client->callText("echo", {{"q", "x"}}));
    EXPECT_FALSE(text.isError);
    // Reading a member that is absent gives a null value, which is what JSONValue() stands for
    // here.
    EXPECT_EQ(JSONValue::parse(text.text)["meta"], JSONValue());
}

TEST_F(FakeEngineClient, EnvironmentIsCompleteAndTheApprovalTokenNeedsTheAppChannel)
{
    // Set in the test's own process, to show that the engine does not inherit the parent's
    // environment.
    ScopedEnv parent("SOME_PARENT_VARIABLE", "leak");
    auto app = makeClient(20, {{"ASO_APP_CHANNEL", "1"},
                               {"ASO_APPROVAL_CAPABILITY", "caller-chosen"},
                               {"ASO_REVENUECAT_SECRET_KEY", "sk_caller"}});
    const JSONValue env = await(app->call("env", {}));
    // With the app channel set, the client's own token replaces the one the caller chose. The
    // other caller variable, the secret key, is removed altogether.
    EXPECT_EQ(env["ASO_APPROVAL_CAPABILITY"], JSONValue(app->approvalCapability()));
    EXPECT_EQ(env["ASO_CREDENTIAL_STORE"], JSONValue("keychain"));
    EXPECT_EQ(env["PATH"], JSONValue("/usr/bin:/bin"));
    // The data directory comes from ORVANE_DATA_DIR, which the fixture points into the test's own
    // directory.
    EXPECT_EQ(env["ASO_HOME"], JSONValue(m_dir.file("data")));
    EXPECT_FALSE(env.contains("SOME_PARENT_VARIABLE"));
    EXPECT_FALSE(env.contains("ASO_REVENUECAT_SECRET_KEY"));

    // Without the app channel the variable is taken out; the caller's value is not passed on
    // either.
    auto walk = makeClient(20, {{"ASO_APPROVAL_CAPABILITY", "caller-chosen"}});
    EXPECT_FALSE(await(walk->call("env", {})).contains("ASO_APPROVAL_CAPABILITY"));
}

TEST_F(FakeEngineClient, FramesSplitAndMergedLinesAndReportsProgressInOrder)
{
    auto client = makeClient();
    // The word has characters of two bytes in UTF-8. Decoding each chunk by itself could break one
    // that is cut in half, so bytes have to be joined into a line first.
    EXPECT_EQ(await(client->call("split", {})), JSONValue::object({{"word", "Grüße"}}));

    std::vector<std::tuple<qint64, qint64, QString>> reports;
    EngineClient::CallOptions options;
    // The callback writes to a local by reference, so the call has to end before this scope does.
    options.progress = [&](qint64 done, qint64 total, const QString &message) {
        reports.emplace_back(done, total, message);
    };
    EXPECT_EQ(await(client->call("merged", {}, options)), JSONValue::object({{"merged", true}}));
    // Both reports have been delivered by the time the call returns, in the order of their lines.
    EXPECT_EQ(reports, (std::vector<std::tuple<qint64, qint64, QString>>{{1, 2, "step 1"},
                                                                         {2, 2, "step 2"}}));
}

TEST_F(FakeEngineClient, ProgressAfterTheCallReturnedReachesNobody)
{
    auto client = makeClient();
    int reports = 0;
    EngineClient::CallOptions options;
    options.progress = [&](qint64, qint64, const QString &) { ++reports; };
    EXPECT_EQ(await(client->call("progress_after", {}, options)),
              JSONValue::object({{"done", true}}));
    // The engine sends a report for the ended call before this reply.
    EXPECT_EQ(await(client->call("late_progress", {})), JSONValue::object({{"sent", true}}));
    // Awaiting the second call is what makes this check meaningful: by then the client has had the
    // stray report to read.
    EXPECT_EQ(reports, 0);
}

TEST_F(FakeEngineClient, DropsGarbageWhileOtherCallsStayPending)
{
    auto client = makeClient();
    // Stays open across the garbage lines, so a client that answered bad input by failing its
    // pending calls would be caught when this task is awaited at the end.
    auto held = client->call("held", {}); // answered only on "release"
    EXPECT_EQ(await(client->call("garbage", {})), JSONValue::object({{"survived", true}}));
    EXPECT_EQ(await(client->call("release", {})), JSONValue::object({{"released", true}}));
    EXPECT_EQ(await(std::move(held)), JSONValue::object({{"held", true}}));
}

TEST_F(FakeEngineClient, ARequestFromTheEngineNeverAnswersACall)
{
    auto client = makeClient();
    // In JSON-RPC each side numbers its own requests, so one from the engine may carry the id of a
    // call still waiting here. The id alone does not make a message a reply.
    EXPECT_EQ(await(client->call("request", {})), JSONValue::object({{"answered", true}}));
}

// One scripted answer and what the caller must get for it. In the lines, $ID stands for the id of
// the call being answered, which the test can't know beforehand.
struct ReplyCase {
    const char *name;
    QStringList lines;
    std::optional<EngineError> error; // none: succeeds with `value`
    JSONValue value;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// ReplyCase. Failures then show the case's name.
void PrintTo(const ReplyCase &replyCase, std::ostream *out) { *out << replyCase.name; }

class FakeEngineReplies : public FakeEngineClient,
                          public testing::WithParamInterface<ReplyCase> {};

TEST_P(FakeEngineReplies, AreReadByTheirIdAndTheirMembers)
{
    auto client = makeClient();
    // Every line brings its own ending, so a case can choose between "\n" and "\r\n".
    JSONValue::Array lines;
    for (const QString &line : GetParam().lines)
        lines.push_back(line);
    auto task = client->call("raw", {{"lines", JSONValue(lines)}});
    // The error decides which outcome is expected; for such cases the value is left at its default
    // and is not looked at.
    if (GetParam().error) {
        EXPECT_EQ(engineErrorOf(std::move(task)), GetParam().error);
    } else {
        EXPECT_EQ(await(std::move(task)), GetParam().value);
    }
}

// The tool's answer is JSON inside a text item, so it is parsed twice, and the caller sees only
// {"ok": true}.
const QString okResult = R"({"content":[{"type":"text","text":"{\"ok\":true}"}]})";

// A null error counts as none. A reply with neither member is read as a result without text. An
// error without a message becomes "unknown error". A reply with a foreign id is skipped and the
// next line still answers the call, and a message with a method is no reply even if its id
// matches. A tool failure takes its code, message and operation id from the JSON in its text. The
// names become part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FakeEngineReplies,
    testing::Values(
        ReplyCase{"ErrorNullWithResult",
                  {R"({"jsonrpc":"2.0","id":$ID,"error":null,"result":)" + okResult + "}\n"},
                  std::nullopt, JSONValue::object({{"ok", true}})},
        ReplyCase{"NeitherErrorNorResult", {"{\"jsonrpc\":\"2.0\",\"id\":$ID}\n"},
                  EngineError::protocolError("tool result had no text content")},
        ReplyCase{"ErrorWithMessage",
                  {R"({"jsonrpc":"2.0","id":$ID,"error":{"code":-32602,"message":"Invalid params"}})" "\n"},
                  EngineError::protocolError("Invalid params")},
        ReplyCase{"ErrorWithoutMessage", {R"({"jsonrpc":"2.0","id":$ID,"error":{"code":1}})" "\n"},
                  EngineError::protocolError("unknown error")},
        ReplyCase{"UnknownIdThenReply",
                  {R"({"jsonrpc":"2.0","id":123456,"error":{"message":"not ours"}})" "\r\n",
                   R"({"id":$ID,"result":)" + okResult + "}\r\n"},
                  std::nullopt, JSONValue::object({{"ok", true}})},
        ReplyCase{"ProgressWithoutParamsIsNoReply",
                  {R"({"jsonrpc":"2.0","method":"notifications/progress","id":$ID})" "\n",
                   R"({"id":$ID,"result":)" + okResult + "}\n"},
                  std::nullopt, JSONValue::object({{"ok", true}})},
        ReplyCase{"ToolFailure",
                  {R"({"id":$ID,"result":{"isError":true,"content":[{"type":"text","text":"{\"error\":{\"code\":\"RATE_LIMITED\",\"message\":\"Slow down.\"},\"operation_id\":\"op_9\"}"}]}})" "\n"},
                  EngineError::toolFailure("RATE_LIMITED", "Slow down.", std::nullopt, "op_9")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FakeEngineClient, TimeOutTellsTheEngineAndALateReplyChangesNothing)
{
    auto client = makeClient(20);
    QElapsedTimer clock;
    clock.start();
    EngineClient::CallOptions options;
    // Applies to this call alone; the client's 20 seconds still leave the engine enough time to
    // start.
    options.timeout = 0.2;
    EXPECT_EQ(engineErrorOf(client->call("held", {}, options)), EngineError::timeout("held"));
    // Ten milliseconds less than the time-out, because a timer may fire slightly early.
    EXPECT_GE(clock.elapsed(), 190);

    // The caller gets its error without waiting for the engine to read the notice, so the log has
    // to be polled.
    ASSERT_TRUE(waitUntil([&] { return !receivedWithMethod("notifications/cancelled").empty(); }));
    // The handshake took id 1, so the held call is request 2.
    EXPECT_EQ(receivedWithMethod("notifications/cancelled")[0]["params"],
              JSONValue::object({{"requestId", 2},
                                 {"reason", "request timed out; reconcile any sent writes"}}));

    // The late reply arrives before this one and is dropped.
    EXPECT_EQ(await(client->call("release", {})), JSONValue::object({{"released", true}}));
    EXPECT_EQ(await(client->call("echo", {}))["arguments"], JSONValue::object({}));
}

TEST_F(FakeEngineClient, ACallsOwnTimeOutReplacesTheDefault)
{
    // The default also bounds the engine's start, so it leaves the start plenty of time.
    auto client = makeClient(2);
    EngineClient::CallOptions options;
    options.timeout = 30;
    // The 2500 ms lie between the default of 2 seconds and the call's own 30, so the call succeeds
    // only if its own limit replaces the default.
    EXPECT_EQ(await(client->call("slow", {{"ms", 2500}}, options)),
              JSONValue::object({{"slow", true}}));
    QElapsedTimer clock;
    clock.start();
    // Made without options, so the default holds again: the longer limit belonged to one call and
    // did not stay with the client.
    EXPECT_EQ(engineErrorOf(client->call("never", {})), EngineError::timeout("never"));
    EXPECT_GE(clock.elapsed(), 1990);
}

TEST_F(FakeEngineClient, CancellingTellsTheEngineUnlessNothingWasSent)
{
    auto client = makeClient();
    EngineClient::CallOptions options;
    auto task = client->call("never", {}, options);
    // The call must have reached the engine before it is cancelled; otherwise there would be
    // nothing to tell the engine, and the wait below would fail.
    ASSERT_TRUE(waitUntil([&] { return receivedWithMethod("tools/call").size() == 1; }));
    // Cancels through the caller's own options after they were handed over, so the call's options
    // and these have to share one cancellation state.
    options.cancellation.cancel();
    EXPECT_THROW(await(std::move(task)), CancellationError);
    ASSERT_TRUE(waitUntil([&] { return !receivedWithMethod("notifications/cancelled").empty(); }));
    EXPECT_EQ(receivedWithMethod("notifications/cancelled")[0]["params"],
              JSONValue::object({{"requestId", 2}, {"reason", "cancelled by user"}}));

    EngineClient::CallOptions early;
    // Cancelled before the call is made, so the call must fail without writing anything.
    early.cancellation.cancel();
    EXPECT_THROW(await(client->call("echo", {}, early)), CancellationError);
    // Once a later call is answered, the engine has read everything written before it.
    await(client->call("pid", {}));
    const auto calls = receivedWithMethod("tools/call");
    // "never" and "pid" only: the echo cancelled beforehand was not sent, and so it caused no
    // second cancel notice either.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1]["params"]["name"], JSONValue("pid"));
    EXPECT_EQ(receivedWithMethod("notifications/cancelled").size(), 1u);
}

TEST_F(FakeEngineClient, AnExitFailsEveryCallInFlightPromptlyWithTheErrorTail)
{
    auto client = makeClient(30);
    std::vector<QCoro::Task<JSONValue>> inFlight;
    for (int i = 0; i < 3; ++i)
        inFlight.push_back(client->call("never", {}));
    // All three have to be in flight in the engine before it is told to exit.
    ASSERT_TRUE(waitUntil([&] { return receivedWithMethod("tools/call").size() == 3; }));
    const qint64 firstPid = client->processID();
    const QString firstToken = client->approvalCapability();

    QElapsedTimer clock;
    clock.start();
    inFlight.push_back(client->call(
        "exit", {{"code", 1}, {"stderr", "first\nsecond\n\nthird\nfourth\n"}, {"delay", 50}}));
    // Of the five lines written, the blank one is dropped and the last three of the rest are kept,
    // joined by spaces behind the exit code.
    const EngineError expected = EngineError::processExited("exit code 1. second third fourth");
    // Covers four calls, since the one that asked for the exit never gets a reply and fails like
    // the others.
    for (auto &task : inFlight)
        EXPECT_EQ(engineErrorOf(std::move(task)), expected);
    // Far below the 30 seconds of the time-out, so the calls failed because of the exit and not
    // because they ran out of time.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(client->isRunning());

    // The next call starts a new engine with a new token; ids go on counting.
    const JSONValue echoed = await(client->call("echo", {}));
    EXPECT_EQ(echoed["meta"]["approvalCapability"], JSONValue(client->approvalCapability()));
    EXPECT_NE(client->approvalCapability(), firstToken);
    EXPECT_NE(client->processID(), firstPid);
    const auto initializes = receivedWithMethod("initialize");
    ASSERT_EQ(initializes.size(), 2u);
    // The first engine used id 1 for its handshake and 2 to 5 for the four calls, so the second
    // handshake gets 6.
    EXPECT_EQ(initializes[1]["id"], JSONValue(6));
}

TEST_F(FakeEngineClient, AnEngineKilledBySignalReportsTheSignal)
{
    auto client = makeClient(30, {{"FAKE_ENGINE_STDERR", "about to go\n"}});
    auto waiting = client->call("never", {});
    // The signal's number, 9, stands where an exit code would. The call waiting beside it gets the
    // same error.
    EXPECT_EQ(engineErrorOf(client->call("crash", {})),
              EngineError::processExited("exit code 9. about to go"));
    EXPECT_EQ(engineErrorOf(std::move(waiting)),
              EngineError::processExited("exit code 9. about to go"));
}

TEST_F(FakeEngineClient, AnEngineIgnoringTheStopIsKilledAfterTheGracePeriod)
{
    auto client = makeClient(30, {{"FAKE_ENGINE_IGNORE_TERM", "1"}});
    await(client->call("echo", {}));
    // A stop that came before the script was ready to ignore it could end the process at once, and
    // the grace period would not be tested.
    ASSERT_TRUE(waitUntil([&] { return client->stderrTail().text().contains("ready"); }));
    const qint64 pid = client->processID();
    QElapsedTimer clock;
    clock.start();
    client->stop();
    // stop() does not wait for the process to end, so an engine that ignores the request is still
    // there right after it.
    EXPECT_TRUE(processExists(pid));
    EXPECT_TRUE(waitUntil([&] { return !processExists(pid); }));
    // An end before the grace period would mean the engine was killed without being given its
    // time; ten milliseconds are allowed for the timer.
    EXPECT_GE(clock.elapsed(), EngineClient::terminationGraceMilliseconds - 10);
    EXPECT_NE(await(client->call("pid", {})), JSONValue(pid));
}

TEST_F(FakeEngineClient, TakesAFiveMegabyteResultLine)
{
    auto client = makeClient();
    // 5,242,880 characters in a single line, which arrive in many pieces, so the reader may not
    // cap a line below that.
    const int bytes = 5 * 1024 * 1024;
    const JSONValue value = await(client->call("big", {{"bytes", bytes}}));
    EXPECT_EQ(value["blob"].stringOr("").size(), bytes);
}

TEST_F(FakeEngineClient, StopEndsTheProcessAndTheNextCallStartsAnother)
{
    auto client = makeClient();
    const JSONValue reported = await(client->call("pid", {}));
    const qint64 pid = client->processID();
    // The client's process id is the engine's own, with no shell or other process in between.
    EXPECT_EQ(reported, JSONValue(pid));
    auto waiting = client->call("never", {});
    // The "pid" call was the first, so the waiting one is the second.
    ASSERT_TRUE(waitUntil([&] { return receivedWithMethod("tools/call").size() == 2; }));
    client->stop();
    // A stop asked for by the client is reported as "stopped", without an exit code or error
    // output.
    EXPECT_EQ(engineErrorOf(std::move(waiting)), EngineError::processExited("stopped"));
    EXPECT_TRUE(waitUntil([&] { return !processExists(pid); }));

    EXPECT_NE(await(client->call("pid", {})), JSONValue(pid));
}

TEST_F(FakeEngineClient, ShutdownRetiresTheClientForGood)
{
    auto client = makeClient();
    await(client->call("echo", {}));
    const qint64 pid = client->processID();
    auto waiting = client->call("never", {});
    ASSERT_TRUE(waitUntil([&] { return receivedWithMethod("tools/call").size() == 2; }));
    // Treats waiting calls as stop() does, but afterwards the client refuses every operation,
    // where a stopped one would launch a new engine.
    client->shutdown();
    EXPECT_EQ(engineErrorOf(std::move(waiting)), EngineError::processExited("stopped"));

    const EngineError removed = EngineError::processExited("This app was removed.");
    EXPECT_EQ(engineErrorOf(client->call("echo", {})), removed);
    EXPECT_EQ(engineErrorOf(client->listTools()), removed);
    EXPECT_EQ(engineErrorOf(client->callText("echo", {})), removed);
    // With no engine running the id is 0, so the old one had to be noted before the shutdown.
    EXPECT_EQ(client->processID(), 0);
    EXPECT_TRUE(waitUntil([&] { return !processExists(pid); }));
    // Still the one handshake from the start: none of the three refused operations launched an
    // engine.
    EXPECT_EQ(receivedWithMethod("initialize").size(), 1u);
}

TEST_F(FakeEngineClient, DestroyingTheClientFailsWaitingCallsAndEndsTheEngine)
{
    auto client = makeClient();
    auto waiting = client->call("never", {});
    ASSERT_TRUE(waitUntil([&] { return receivedWithMethod("tools/call").size() == 1; }));
    const qint64 pid = client->processID();
    // The waiting task outlives the client here. Its failure has to be settled by the destructor,
    // since nothing is left to do it later.
    client.reset();
    EXPECT_EQ(engineErrorOf(std::move(waiting)), EngineError::processExited("stopped"));
    EXPECT_TRUE(waitUntil([&] { return !processExists(pid); }));
}

TEST_F(FakeEngineClient, ALaunchStoppedWhileStartingLeavesTheNextLaunchAlone)
{
    auto client = makeClient(3);
    auto first = client->call("echo", {});
    // Comes before the event loop has run again, so the first launch is stopped while it is still
    // under way.
    client->stop();
    auto second = client->call("pid", {});
    // The second runtime reports its start before the first one does.
    const auto starting = client->findChildren<ChildProcess *>(Qt::FindDirectChildrenOnly);
    // The stopped process object stays a child of the client until its process is gone, next to
    // the new one. Qt keeps children in the order they were added, so index 0 is the stale launch.
    ASSERT_EQ(starting.size(), 2u);
    const qint64 stalePid = starting[0]->processId();
    // Waiting on the second one's own process object, outside the event loop, makes its start
    // known first.
    QProcess *secondProcess = starting[1]->findChild<QProcess *>();
    ASSERT_TRUE(secondProcess && secondProcess->waitForStarted(5000));

    // The stop fails only the caller of the first launch; the second call must not inherit that
    // error.
    EXPECT_EQ(engineErrorOf(std::move(first)), EngineError::processExited("stopped"));
    const JSONValue pid = await(std::move(second));
    EXPECT_EQ(pid, JSONValue(client->processID()));
    EXPECT_TRUE(client->isRunning());
    EXPECT_TRUE(waitUntil([&] { return !processExists(stalePid); }));
    // Asked again after the stale process has ended, to show that its late end did not clear the
    // state of the engine now in use.
    EXPECT_EQ(await(client->call("pid", {})), pid);
}

TEST_F(FakeEngineClient, FailedLaunchesAreReportedAndTheNextOperationTriesAfresh)
{
    // The environment function runs once for each launch, so this counts launches and also picks
    // the mode of the next one.
    int launches = 0;
    const QStringList modes{"error", "silent", "exit", "ok"};
    // The lambda below captures by reference, so the locals it uses are declared before the client
    // and outlive it.
    const QString log = logPath();
    // The default time-out bounds each start: generous, so only the silent engine reaches it.
    EngineClient client(fakeLocator(), 3, [&] {
        return EngineLocator::Environment{{"FAKE_ENGINE_INIT", modes.value(launches++)},
                                          {"FAKE_ENGINE_LOG", log}};
    });
    EXPECT_EQ(engineErrorOf(client.call("echo", {})), EngineError::protocolError("refused"));
    // The time-out names the start, not the tool, since the call itself was never sent.
    EXPECT_EQ(engineErrorOf(client.call("echo", {})), EngineError::timeout("Engine start"));
    EXPECT_EQ(engineErrorOf(client.call("echo", {})),
              EngineError::processExited("exit code 3. fatal: cannot open the database"));
    EXPECT_EQ(await(client.call("echo", {{"n", 4}}))["arguments"]["n"], JSONValue(4));
    // One launch for each operation: a failed start is not repeated by itself, nor does it keep
    // the next operation from trying.
    EXPECT_EQ(launches, 4);
}

TEST_F(FakeEngineClient, CallersJoiningALaunchShareItsFailure)
{
    int launches = 0;
    EngineClient client(fakeLocator(), 5, [&] {
        ++launches;
        return EngineLocator::Environment{{"FAKE_ENGINE_INIT", "error"}};
    });
    auto first = client.call("echo", {});
    // Made while the launch begun by the first call is still going on, so it waits for that one.
    // It is another kind of operation, which shows that all share one launch.
    auto second = client.listTools();
    EXPECT_EQ(engineErrorOf(std::move(first)), EngineError::protocolError("refused"));
    EXPECT_EQ(engineErrorOf(std::move(second)), EngineError::protocolError("refused"));
    EXPECT_EQ(launches, 1);
}

TEST_F(FakeEngineClient, AMissingRuntimeFailsWithTheSystemError)
{
    EngineLocator locator = fakeLocator();
    // Lies in the test's own empty directory, so no such program can exist.
    locator.node = m_dir.file("no-such-node");
    EngineClient client(locator, 5);
    // No process ever ran, so there is no exit to report, and the error is of another type than
    // the EngineError values compared elsewhere.
    EXPECT_THROW(await(client.call("echo", {})), EngineProcessError);
    EXPECT_FALSE(client.isRunning());
}

TEST_F(FakeEngineClient, ListsToolNamesAndDefinitions)
{
    auto client = makeClient();
    EXPECT_EQ(await(client->listTools()), QStringList{"echo"});
    // Three definitions against one name above, so the two lists can't be matched up by position.
    EXPECT_EQ(await(client->toolDefinitions()).size(), 3u);
}

TEST(StubEngineClient, AnswersCallsFromItsFunctionAndNothingElse)
{
    QStringList seen;
    // The stub runs this function in place of an engine. It notes each tool in a local by
    // reference, so the list has to outlive the stub.
    EngineClient stub([&](const QString &tool, const JSONValue::Object &arguments) {
        seen << tool;
        return JSONValue::object({{"tool", tool}, {"args", JSONValue(arguments)}});
    });
    EXPECT_TRUE(stub.isStub());
    // The default limit in seconds, as no time-out was given.
    EXPECT_EQ(stub.requestTimeout(), 240);
    EXPECT_EQ(stub.locator(), (EngineLocator{"/dev/null", "/dev/null", "/dev/null"}));
    EXPECT_EQ(await(stub.call("watch_list", {{"app", "1"}})),
              JSONValue::object({{"tool", "watch_list"},
                                 {"args", JSONValue::object({{"app", "1"}})}}));

    stub.shutdown();
    // A stub goes on answering after shutdown(), unlike a client with a real engine, which refuses
    // from then on.
    EXPECT_EQ(await(stub.call("get_app_details", {}))["tool"], JSONValue("get_app_details"));
    const EngineError tour = EngineError::processExited("Not available in the tour.");
    EXPECT_EQ(engineErrorOf(stub.toolDefinitions()), tour);
    EXPECT_EQ(engineErrorOf(stub.listTools()), tour);
    EXPECT_EQ(engineErrorOf(stub.callText("x", {})), tour);
    // Only the two plain calls reached the function; the three refused operations failed before
    // it.
    EXPECT_EQ(seen, (QStringList{"watch_list", "get_app_details"}));
}

TEST_F(FakeEngineClient, ServesTheOnboardingInterface)
{
    auto client = makeClient();
    EngineOnboarding onboarding(client.get());
    // Calls go through the interface, as the onboarding makes them. The adapter holds a plain
    // pointer to the client and is declared after it, so it is destroyed first.
    OnboardingEngine &engine = onboarding;
    EXPECT_EQ(await(engine.call("echo", {{"k", "v"}}, {}))["arguments"],
              JSONValue::object({{"k", "v"}}));
}

} // namespace
