// Chat turns over a web API provider: a fake chat-completions server on 127.0.0.1 plays the
// model, the real engine answers its tool calls.
#include "AI/Canonical.h"
#include "Chat/ChatStore.h"
#include "Support/FakeAIKeys.h"
#include "Support/LocalHttpServer.h"
#include "AppState/StateTestSupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <array>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The one app the fixture stores and selects. Its number is also spelled out in the expected
// prompt lines and in the arguments of the listing call, so a change here has to be made there
// too.
constexpr std::int64_t appID = 500000001;

// No line ending is added here. The closing [DONE] marker is passed as plain text by the callers
// because it is not JSON.
QByteArray sseLine(const JSONValue &chunk)
{
    return "data: " + chunk.serialize();
}

// One streamed answer asking for these calls: {id, name, raw argument text}.
LocalHttpServer::Response toolCalls(const std::vector<std::array<QString, 3>> &calls)
{
    JSONValue::Array list;
    // A streamed tool call is identified by its position in tool_calls, counted from 0, so four
    // calls get the indexes 0 to 3.
    int index = 0;
    // The arguments go in as a string and not as parsed JSON. That is the wire format, and it lets
    // a test send broken text such as {"app_id": 5 without the closing brace.
    for (const auto &call : calls)
        list.push_back(JSONValue::object(
            {{"index", JSONValue(index++)}, {"id", call[0]}, {"type", "function"},
             {"function", JSONValue::object({{"name", call[1]}, {"arguments", call[2]}})}}));
    const JSONValue delta = JSONValue::object(
        {{"choices", JSONValue::array({JSONValue::object(
                         {{"delta", JSONValue::object({{"tool_calls", JSONValue(list)}})}})})}});
    // The finish reason comes in a chunk of its own with an empty delta, after the calls.
    const JSONValue finish = JSONValue::object(
        {{"choices", JSONValue::array({JSONValue::object(
                         {{"delta", JSONValue::Object{}}, {"finish_reason", "tool_calls"}})})}});
    return LocalHttpServer::Response::sse({sseLine(delta), sseLine(finish), "data: [DONE]"});
}

// The whole text and the finish reason "stop" share one chunk. It asks for no tool, so the turn
// that receives it has nothing left to run and ends.
LocalHttpServer::Response answer(const QString &text)
{
    const JSONValue chunk = JSONValue::object(
        {{"choices", JSONValue::array({JSONValue::object(
                         {{"delta", JSONValue::object({{"content", text}})}, {"finish_reason", "stop"}})})}});
    return LocalHttpServer::Response::sse({sseLine(chunk), "data: [DONE]"});
}

// Fixture for a chat whose model is the local server. A test queues the scripted answers first,
// then sends a message, waits until the chat is no longer busy, and compares the stored messages
// with the requests the server received. Waiting is needed because the turn goes on after send()
// has returned.
class ChatTurn : public StateTest {
protected:
    void SetUp() override
    {
        // The app list is stored before the root is built. The prompt test keeps the same order
        // when it swaps in an empty list.
        storeApps({appID});
        m_root = makeRoot(true);
        app = m_root->appContext();
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // app without checking it again.
        ASSERT_NE(app, nullptr);
        // The key is filed under the account name the provider itself reports, so a lookup through
        // keys.store() for that provider finds it.
        keys.accounts[AIProviderID(AIProviderID::Compatible).keychainAccount()] = "sk-local-test-key";
        // The base address stops at /v1. The client adds the rest of the path, which is why
        // answers are queued under /v1/chat/completions.
        prefs.setCompatibleEndpoint(server.url("/v1").toString());
        prefs.setModel("local-model", AIProviderID::Compatible);
        prefs.setDefaultChoice(AIChoice::api(AIProviderID::Compatible));
        chat = std::make_unique<ChatStore>(app->workspace(), prefs, keys.store());
        chat->setTools({[] { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
    }

    // Runs one complete turn. Answers must be queued before the call. A failed assertion in here
    // leaves just this helper, not the test that called it.
    void sendAndFinish(const QString &text)
    {
        chat->send(text, *app);
        // Checked before waiting: a refused message leaves the chat idle, and the wait below would
        // then succeed at once. The chat's own error is printed to tell why.
        ASSERT_TRUE(chat->busy()) << chat->error().value_or("no error").toStdString();
        ASSERT_TRUE(waitUntil([&] { return !chat->busy(); }));
    }

    // The number of these requests is the number of steps the turn took, since each step asks the
    // model once.
    std::vector<LocalHttpServer::Request> modelRequests() { return server.requests("/v1/chat/completions"); }

    // Returns a copy, so a list taken after one turn can be compared with the list after the next.
    // Without a current conversation it is empty.
    JSONValue::Array messages() { return chat->current() ? chat->current()->messages : JSONValue::Array(); }

    std::unique_ptr<AppState> m_root;
    AppState *app = nullptr;
    AIPreferences prefs{standard()};
    FakeKeys keys;
    LocalHttpServer server;
    // Declared last and therefore destroyed first, while the preferences, the keys and the root it
    // was built from still exist.
    std::unique_ptr<ChatStore> chat;
};

// Picks the tool results out of one message and keeps their order, so result 0 can be compared
// with call 0. Blocks of other kinds are skipped.
std::vector<Canonical::ToolResultBlock> results(const JSONValue &message)
{
    std::vector<Canonical::ToolResultBlock> found;
    for (const Canonical::Block &block : Canonical::blocks(message)) {
        if (const auto *result = std::get_if<Canonical::ToolResultBlock>(&block))
            found.push_back(*result);
    }
    return found;
}

} // namespace

TEST_F(ChatTurn, ToolCallsRunAgainstTheEngineAndTheirResultsGoBackToTheModel)
{
    // One batch with four outcomes: c1 runs, c2 is valid JSON with an unusable value, c3 names a
    // tool reserved for the user, and c4 has arguments that do not parse. A failing call must not
    // keep the others from getting a result.
    server.enqueue("/v1/chat/completions",
                   toolCalls({{{"c1", "show_app_controls", R"({"feature":"release"})"}},
                              {{"c2", "get_app_details", R"({"app_id":"not a number"})"}},
                              {{"c3", "apply_change", R"({"change_id":"ch_1"})"}},
                              {{"c4", "get_app_details", R"({"app_id": 5)"}}}));
    server.enqueue("/v1/chat/completions", answer("Release controls are open."));
    // The spaces and the line break around the text are there to be trimmed; neither the stored
    // message nor the title may show them.
    sendAndFinish("  Open the release controls\n");

    EXPECT_EQ(chat->error(), std::nullopt);
    const JSONValue::Array stored = messages();
    // User message, answer with the calls, one message holding the results, final answer.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0], JSONValue::parse(QByteArray(
                             R"({"role":"user","content":[{"type":"text","text":"Open the release controls"}]})")));
    EXPECT_EQ(chat->current()->title, "Open the release controls");
    // The recorded answer keeps no trace of the unparsable arguments.
    EXPECT_FALSE(stored[1].serialize().contains("_invalid_input"));

    // The four results share a single message and stand in the order of the calls.
    const std::vector<Canonical::ToolResultBlock> got = results(stored[2]);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], (Canonical::ToolResultBlock{"c1", R"({"app_controls":{"feature":"release"}})", false}));
    // Just the id and the error flag are compared exactly; the wording is printed if the check
    // fails.
    EXPECT_EQ(got[1].toolUseID, "c2");
    EXPECT_TRUE(got[1].isError) << got[1].content.toStdString();
    EXPECT_EQ(got[2], (Canonical::ToolResultBlock{
                          "c3", "Not allowed: only the user can apply, undo or discard changes, from the card in the app.",
                          true}));
    // The raw argument text is quoted back after the colon as it was received, still without its
    // closing brace, so the model can see what it sent.
    EXPECT_EQ(got[3], (Canonical::ToolResultBlock{
                          "c4", R"(INVALID_JSON: the tool input was not valid JSON: {"app_id": 5)", true}));
    EXPECT_EQ(stored[3]["content"][0]["text"].string(), "Release controls are open.");

    const std::vector<LocalHttpServer::Request> sent = modelRequests();
    // One request brought the calls, the second one carried their results and brought the final
    // text.
    ASSERT_EQ(sent.size(), 2u);
    // The model is offered the engine's tools without the approval ones.
    QStringList offered;
    for (const JSONValue &tool : sent[0].json()["tools"].arrayValue())
        offered << tool["function"]["name"].stringOr("");
    EXPECT_TRUE(offered.contains("show_app_controls"));
    EXPECT_TRUE(offered.contains("get_app_details"));
    for (const char *approval : {"apply_change", "undo_change", "discard_change", "submit_for_review"})
        EXPECT_FALSE(offered.contains(approval)) << approval;
    // The second request carries the results; the system prompt leads both.
    EXPECT_TRUE(sent[1].body.contains("Not allowed: only the user can apply"));
    // In the request the system prompt is message 0, while message 0 of the stored conversation is
    // the user's. The prompt is sent along but is not part of the history.
    const QString system = sent[0].json()["messages"][0]["content"].stringOr("");
    EXPECT_TRUE(system.contains("You are Orvane's ASO and app research assistant."));
    EXPECT_TRUE(system.contains("- Selected app: App 500000001 (App Store id 500000001)"));

    // After a finished turn the draft is cleared, and neither streamed text nor a running tool is
    // left over.
    EXPECT_EQ(chat->draft(), "");
    EXPECT_TRUE(chat->live().empty());
    EXPECT_TRUE(chat->runningTools().empty());
    // What the user sees is on disk.
    chat->flush();
    // Read after flush(), so the check does not depend on when the store would save by itself.
    const JSONValue file = JSONValue::parse(m_data.read(QString("apps/%1/chats.json").arg(appID)));
    EXPECT_EQ(file["conversations"][0]["messages"].arrayValue().size(), 4u);
}

TEST_F(ChatTurn, AModelThatKeepsCallingToolsStopsAfterTheStepLimit)
{
    // The last scripted answer repeats: every request asks for one more call.
    server.enqueue("/v1/chat/completions", toolCalls({{{"again", "show_app_controls", R"({"feature":"keywords"})"}}}));
    sendAndFinish("Keep going");

    // Each step is one request, so the count equals the limit and no further request follows it.
    EXPECT_EQ(modelRequests().size(), std::size_t(ChatStore::stepLimit));
    // The text spells out 25, so it has to change together with stepLimit.
    EXPECT_EQ(chat->error(), "Stopped after 25 steps. Ask a narrower question or say “continue”.");
    // Changing a setting would not help here, unlike with the rejected key in the provider failure
    // test.
    EXPECT_FALSE(chat->errorOpensSettings());
    const JSONValue::Array stored = messages();
    // The user's message, then 25 answers each followed by its results: the last calls ran.
    ASSERT_EQ(stored.size(), 1u + 2u * ChatStore::stepLimit);
    // The conversation ends with results and not with an answer, so no call is left open and
    // "continue" can pick up from there. at() throws on an empty list instead of reading past its
    // end.
    EXPECT_EQ(results(stored.back()).at(0).content, R"({"app_controls":{"feature":"keywords"}})");
}

TEST_F(ChatTurn, ARequestThatAskedToConnectAppStoreConnectIsSentAgainWithItsContext)
{
    // Asking for the "asc" controls is what marks this turn as blocked. The call itself runs like
    // any other, and the model still gives its closing answer.
    server.enqueue("/v1/chat/completions", toolCalls({{{"a1", "show_app_controls", R"({"feature":"asc"})"}}}));
    server.enqueue("/v1/chat/completions", answer("Connect App Store Connect first."));
    chat->setPendingContext(ChatStore::PendingContext{"Subtitle is 31 characters", "Listing finding"});
    sendAndFinish("Fix my subtitle");
    // The context belongs to one message: sending takes it, and the next message starts without
    // it.
    EXPECT_EQ(chat->pendingContext(), std::nullopt);
    const JSONValue::Array stored = messages();
    ASSERT_EQ(stored.size(), 4u);
    // The label is kept on the message block itself. That is how blockedRequest() can rebuild the
    // context from the stored messages alone.
    EXPECT_EQ(stored[0]["content"][0]["_context_label"].string(), "Listing finding");
    const std::optional<ChatStore::BlockedRequest> blocked = ChatStore::blockedRequest(stored);
    ASSERT_TRUE(blocked);
    // The user's words and the attached context come back separately, not as the combined text
    // sent to the model.
    EXPECT_EQ(*blocked, (ChatStore::BlockedRequest{"Fix my subtitle",
                                                   ChatStore::PendingContext{"Subtitle is 31 characters", "Listing finding"}}));

    server.enqueue("/v1/chat/completions", answer("Here is a shorter subtitle."));
    // The retry adds to the history and removes nothing: 4 messages become 6, the repeated request
    // at index 4 and its answer at index 5.
    chat->retryBlockedRequest(*app);
    ASSERT_TRUE(waitUntil([&] { return !chat->busy(); }));
    const JSONValue::Array again = messages();
    ASSERT_EQ(again.size(), 6u);
    // Equality of the whole message shows that the context and its label were sent again along
    // with the text.
    EXPECT_EQ(again[4], stored[0]);
    // The newest request was answered: nothing is blocked any more.
    EXPECT_EQ(ChatStore::blockedRequest(again), std::nullopt);
}

TEST_F(ChatTurn, StopEndsAStreamingTurnWithoutAnErrorAndClosesOpenCalls)
{
    // The first answer asks for a call; the second never finishes streaming.
    server.enqueue("/v1/chat/completions", toolCalls({{{"s1", "show_app_controls", R"({"feature":"ads"})"}}}));
    // One piece of text with neither a finish reason nor the [DONE] marker. As the response is
    // also held open, the turn stays busy until it is stopped.
    LocalHttpServer::Response held = LocalHttpServer::Response::sse(
        {sseLine(JSONValue::object({{"choices", JSONValue::array({JSONValue::object(
                                                   {{"delta", JSONValue::object({{"content", "Thinking"}})}})})}}))});
    held.hold = true;
    server.enqueue("/v1/chat/completions", held);
    // sendAndFinish() cannot be used here because this turn does not finish by itself.
    chat->send("Show the ads", *app);
    // The first answer and its call's result are recorded before the second answer streams.
    ASSERT_TRUE(waitUntil([&] { return messages().size() == 3 && !chat->live().empty(); }));
    chat->send("A second message while busy", *app);
    chat->stop();
    ASSERT_TRUE(waitUntil([&] { return !chat->busy(); }));

    EXPECT_EQ(chat->error(), std::nullopt);
    EXPECT_TRUE(chat->live().empty());
    const JSONValue::Array stored = messages();
    // The message sent while busy was not taken; the streamed part was never recorded.
    ASSERT_EQ(stored.size(), 3u);
    // The call from the first step keeps its matching result, so the history holds no unanswered
    // call after the stop.
    EXPECT_EQ(results(stored[2]).at(0).toolUseID, "s1");
}

TEST_F(ChatTurn, AProviderFailureIsTheErrorLineAndAnUnknownSelectionStartsANewChat)
{
    server.enqueue("/v1/chat/completions",
                   LocalHttpServer::Response::json(401, JSONValue::object({{"error", JSONValue::object(
                                                                               {{"message", "bad key"}})}})));
    // A selection that names no conversation must not swallow the message.
    chat->setCurrentID(QUuid::createUuid());
    sendAndFinish("Hello there");
    // The message opened one new conversation, and that conversation became the selection in place
    // of the unknown id.
    ASSERT_EQ(chat->conversations().size(), 1);
    EXPECT_EQ(chat->currentID(), chat->conversations()[0].id);
    // The user's message stays in the conversation although no answer came; the failure shows up
    // in error() and not as a message.
    EXPECT_EQ(messages().size(), 1u);
    ASSERT_TRUE(chat->error());
    EXPECT_TRUE(chat->error()->contains("401")) << chat->error()->toStdString();
    // A rejected key is something the user can correct in the settings, so the error line leads
    // there.
    EXPECT_TRUE(chat->errorOpensSettings());
    // The error text is shown to the user and must not carry the key.
    EXPECT_FALSE(chat->error()->contains("sk-local-test-key"));

    // Another model now: the conversation with messages refuses, a new chat takes it.
    prefs.setModel("other-model", AIProviderID::Compatible);
    prefs.setDefaultChoice(AIChoice::api(AIProviderID::Compatible));
    // The refusal is immediate, so there is nothing to wait for. The conversation was started with
    // "local-model", and the new default does not carry over to it. The refused text is not added,
    // so the count stays at 1.
    chat->send("Again", *app);
    EXPECT_FALSE(chat->busy());
    EXPECT_EQ(chat->error(), "This conversation uses a different or legacy AI selection. Its history is "
                             "preserved. Start a new chat to use the global connection and model.");
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ChatTurn, WithoutAnEngineEveryToolCallSaysSoTheRefusedOnesToo)
{
    // The id is the same for each call, so a complete result can be compared with one built by
    // makeResult(). Unparsable arguments are not in the input; runTool() takes them as a separate
    // parameter.
    const auto call = [](const QString &name) {
        return JSONValue::object({{"type", "tool_use"}, {"id", "t1"}, {"name", name}, {"input", JSONValue::Object{}}});
    };
    const JSONValue unavailable = ChatStore::makeResult("t1", "The Orvane engine is not available.", true);
    // A reserved tool, unparsable arguments and an ordinary call. All three must give the same
    // answer, which fixes the order inside runTool(): the missing engine is reported before the
    // other two checks.
    const struct {
        QString name;
        std::optional<QString> invalid;
    } cases[] = {{"apply_change", std::nullopt}, {"search_apps", QString("{oops")}, {"search_apps", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(await(ChatStore::runTool({}, {}, call(c.name), c.invalid, {})), unavailable) << c.name.toStdString();

    // With one, the refusals keep their own texts and the engine is not asked.
    QPointer<EngineRequests> engine = &app->requests();
    ASSERT_TRUE(engine);
    // The same two calls as above, now with an engine present, get their specific refusals.
    EXPECT_EQ(await(ChatStore::runTool({}, engine, call("apply_change"), std::nullopt, {})),
              ChatStore::makeResult("t1", "Not allowed: only the user can apply, undo or discard changes, from the card in the app.", true));
    EXPECT_EQ(await(ChatStore::runTool({}, engine, call("search_apps"), QString("{oops"), {})),
              ChatStore::makeResult("t1", "INVALID_JSON: the tool input was not valid JSON: {oops", true));
}

TEST_F(ChatTurn, RefreshingTheKeysAnnouncesOnceEvenWhenNothingChanged)
{
    // Several rounds, because handling one event can post another.
    const auto drain = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // Events left over from SetUp are handled before the spy is attached, so they are not counted
    // as announcements of the refresh.
    drain();
    QSignalSpy changes(chat.get(), &ChatStore::changed);
    chat->refreshKeys();
    drain();
    // Exactly one: zero would leave a listener waiting for the refresh to end, and more would mean
    // repeated updates for a single refresh.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(chat->keySources().count(AIProviderID::Compatible));
}

TEST(ChatTitle, FirstLineCutToFortyEightUserPerceivedCharacters)
{
    // Exactly at the limit, so it comes back unchanged. One more character leaves 47 and the
    // ellipsis, which itself counts toward the 48.
    const QString fortyEight(48, 'a');
    // Two code points and four UTF-16 units, but one character to the reader.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    // Man, woman, girl joined with zero-width joiners.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // Worked example: 46 letters, a flag, a family and "b" make 49 characters, so the first 47
    // stay, that is the letters and the flag, followed by the ellipsis. With 47 letters and a
    // family the count is 48 and nothing is cut, although the string is 55 UTF-16 units long.
    // Leading blank lines are skipped, and U+2028 ends a line just as a line feed does.
    const struct {
        QString text;
        QString title;
    } cases[] = {
        {fortyEight, fortyEight},
        {fortyEight + "b", QString(47, 'a') + QChar(0x2026)},
        {"First line\nsecond line", "First line"},
        {"\r\n\r\nAfter blank lines\u2028next", "After blank lines"},
        // Counted in characters, so an emoji is not cut in half.
        {QString(47, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80"), QString(47, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QString(47, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80") + "b",
         QString(47, 'a') + QChar(0x2026)},
        // A flag, a family joined into one emoji and an accented letter each count as one.
        {QString(46, 'a') + flag + family + "b", QString(46, 'a') + flag + QChar(0x2026)},
        {QString(47, 'a') + family, QString(47, 'a') + family},
        {QString(47, 'a') + "e\u0301", QString(47, 'a') + "e\u0301"},
        {QString(46, 'a') + family + family + flag, QString(46, 'a') + family + QChar(0x2026)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatStore::title(c.text), c.title) << c.text.toStdString();
}

TEST_F(ChatTurn, TheSystemPromptGivesTheInstructionsAndWhereTheUserIs)
{
    // A fixed locale keeps the wording of the date independent of the machine the test runs on.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // A code without a known name is shown in capitals, as "ZZ (zz)"; "de" further down gives
    // "Germany (de)".
    app->navigation().setStorefront("zz");
    const QStringList prompt = ChatStore::systemPrompt(*app, "Off.", QDate(2026, 12, 17), english);
    // The fixed instructions come first, and the part that changes with the user's place in the
    // app comes second.
    ASSERT_EQ(prompt.size(), 2);
    EXPECT_EQ(prompt[1], "Context (from the app):\n- Today: Thursday, December 17, 2026\n"
                         "- Storefront: ZZ (zz)\n- Selected app: App 500000001 (App Store id 500000001)\n"
                         "- Background tasks: Off.");
    // The agent rules stand once, between the untrusted-data line and the connection line.
    const QString &rules = prompt[0];
    EXPECT_EQ(rules.count("- The user can tag an agent with @Name."), 1);
    // Both search texts run across a line break, so a match also proves which line follows which.
    // A text that is not found gives -1, which the two comparisons below reject.
    const qsizetype untrusted = rules.indexOf("Refer privacy questions to Privacy & Security accurately.\n- The user can tag");
    const qsizetype agents = rules.indexOf("  - @Opportunities (Opportunities): market opportunities, niches with weak "
                                           "competition, top charts and app ideas\n- Connection first:");
    EXPECT_GT(untrusted, 0);
    EXPECT_GT(agents, untrusted);
    EXPECT_TRUE(rules.endsWith("keep accompanying text brief."));

    // Without a selected app the line is left out.
    m_root.reset();
    storeApps({});
    m_root = makeRoot(false);
    m_root->navigation().setStorefront("de");
    EXPECT_EQ(ChatStore::systemPrompt(*m_root, "Off.", QDate(2026, 12, 17), english)[1],
              "Context (from the app):\n- Today: Thursday, December 17, 2026\n"
              "- Storefront: Germany (de)\n- Background tasks: Off.");
}

TEST_F(ChatTurn, EveryToolThePromptNamesIsOneTheEngineHas)
{
    const QString prompt = ChatStore::systemPrompt(*app, "Off.", QDate(2026, 12, 17)).join('\n');
    // Argument names the prompt mentions beside the tools.
    const QSet<QString> arguments{"app_id", "competitor_ids", "targeting_context", "expected_context"};
    QStringList tools;
    for (const JSONValue &definition : await(app->requests().toolDefinitions()))
        tools << definition["name"].string().value_or(QString());
    QStringList missing;
    // Lower-case words joined by at least one underscore: "search_apps" is picked up, a plain word
    // such as "app" is not.
    static const QRegularExpression identifier("\\b[a-z]+(?:_[a-z]+)+\\b");
    for (auto match = identifier.globalMatch(prompt); match.hasNext();) {
        const QString name = match.next().captured();
        if (!arguments.contains(name) && !tools.contains(name) && !missing.contains(name))
            missing << name;
    }
    // Names are collected first and compared at the end, so a single failure lists all the unknown
    // ones, each once.
    EXPECT_EQ(missing, QStringList{}) << "named in the prompt, unknown to the engine";
}

TEST_F(ChatTurn, TheEnginesMissingAppStoreConnectEndsTheTurnWithTheNotice)
{
    // The engine says it in the words outside clients read too, with its own error code.
    server.enqueue("/v1/chat/completions",
                   toolCalls({{{"l1", "get_my_listing", R"({"app_id":"500000001"})"}},
                              {{"l2", "show_app_controls", R"({"feature":"keywords"})"}}}));
    // Queued so that an unwanted second request would get a recognisable answer. The request count
    // and the last message show that it was not used.
    server.enqueue("/v1/chat/completions", answer("never asked"));
    sendAndFinish("Improve my subtitle");

    EXPECT_EQ(chat->error(), std::nullopt);
    EXPECT_EQ(modelRequests().size(), 1u) << "no request after the batch";
    const JSONValue::Array stored = messages();
    // Four messages from one request: the chat wrote the last one itself, in the place of a model
    // answer.
    ASSERT_EQ(stored.size(), 4u);
    const std::vector<Canonical::ToolResultBlock> got = results(stored[2]);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].isError);
    EXPECT_TRUE(got[0].content.contains("AUTHENTICATION_REQUIRED")) << got[0].content.toStdString();
    EXPECT_TRUE(got[0].content.contains("App Store Connect isn't connected")) << got[0].content.toStdString();
    EXPECT_FALSE(got[1].isError) << "the other call of the batch still ran";
    EXPECT_EQ(stored[3]["content"][0]["text"].string(),
              "I stopped here because App Store Connect isn't connected. Connect it, then send your request again.");
    // No "asc" controls were asked for here. The engine's own refusal is enough for the request to
    // count as blocked, so it can be sent again later.
    EXPECT_EQ(ChatStore::blockedRequest(stored)->text, "Improve my subtitle");
}
