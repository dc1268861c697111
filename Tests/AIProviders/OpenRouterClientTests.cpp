/*
 * Runs OpenRouterClient against a local HTTP server with canned replies, checking both what the
 * client makes of them and what it sends. The stream cases come from a table: recorded lines go
 * in, and expectTurn compares the visible blocks, stop reason, error text or unreadable reason.
 * The other tests cover the message kept for replay, how a request changes with the provider ID,
 * and the key test's texts. Replies are set up before the client is called, because streamTurn and
 * keyTest return only once it has finished.
 */
#include "AI/OpenRouterClient.h"
#include "ProviderTestSupport.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Repeated literally in the serverErrorNamingTheKey case, whose expected text has [key] in its
// place, so the two must change together.
const QString kKey = "sk-or-v1-openrouter-test";

class OpenRouterStreams : public testing::TestWithParam<StreamCase> {
protected:
    // Must stay declared before client, whose initializer calls server.url(). Members are
    // initialized in declaration order and destroyed in reverse, so the server also outlives the
    // client.
    LocalHttpServer server;
    OpenRouterClient client{kKey, "anthropic/claude-sonnet-5.5", std::make_shared<NoWaitTransport>(),
                            server.url("/api/v1"), AIProviderID::OpenRouter};
};

TEST_P(OpenRouterStreams, FoldsTheRecordedStream)
{
    server.enqueue("/api/v1/chat/completions", LocalHttpServer::Response::sse(GetParam().lines, 2));
    const TurnResult result = streamTurn(client);
    expectTurn(result, GetParam());
    // Error cases leave turn empty, and a failed ASSERT inside expectTurn returns only from that
    // helper, so the turn is tested again here. The last block is the provider state that
    // visible() filters out; it is present even when the visible blocks are [], as in
    // reasoningDetailsOnly.
    if (result.turn) {
        EXPECT_EQ(result.turn->content.back()["provider"], JSONValue("openrouter"));
    }
}

// Each name becomes part of a gtest name, so it must be unique and hold only letters, digits and
// underscores. Tool calls are gathered by index: in toolCallSplitAcrossDeltas the pieces {"app and
// _id":1} join to {"app_id":1}, and the later name "ignored" doesn't replace the first. In
// severalToolCallsOutOfOrder index 1 arrives before index "0", a string, yet the blocks come out
// as 0, 1; the call without an id gets call_0, and "stop" still gives tool_use because there are
// calls. In textThenDone, [DONE] ends the reading, so the event after it adds nothing.
INSTANTIATE_TEST_SUITE_P(
    OpenRouterClient, OpenRouterStreams,
    testing::Values(
        StreamCase{"textThenDone",
                   {": OPENROUTER PROCESSING",
                    R"(data: {"choices":[{"delta":{"role":"assistant","content":"Hel"},"finish_reason":null}]})",
                    R"(data: {"choices":[{"delta":{"content":""}}]})",
                    R"(data: {"choices":[{"delta":{"content":"lo"},"finish_reason":"stop"}]})",
                    "data:[DONE]",
                    R"(data: {"choices":[{"delta":{"content":" never read"}}]})"},
                   R"([{"type":"text","text":"Hello"}])", QString("end_turn")},
        StreamCase{"toolCallSplitAcrossDeltas",
                   {R"(data: {"choices":[{"delta":{"tool_calls":[{"index":0,"id":"call_1","type":"function","function":{"name":"get_app_details","arguments":""}}]}}]})",
                    R"(data: {"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"name":"ignored","arguments":"{\"app"}}]}}]})",
                    R"(data: {"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"_id\":1}"}}]}}]})",
                    R"(data: {"choices":[{"delta":{},"finish_reason":"tool_calls"}]})", "data: [DONE]"},
                   R"([{"type":"tool_use","id":"call_1","name":"get_app_details","input":{"app_id":1}}])",
                   QString("tool_use")},
        StreamCase{"severalToolCallsOutOfOrder",
                   {R"(data: {"choices":[{"delta":{"tool_calls":[{"index":1,"id":"b","function":{"name":"second","arguments":"{}"}}]}}]})",
                    R"(data: {"choices":[{"delta":{"tool_calls":[{"index":"0","function":{"name":"first","arguments":"{\"n\":1}"}}]}}]})",
                    R"(data: {"choices":[{"delta":{"tool_calls":[{"function":{"arguments":""}}]},"finish_reason":"stop"}]})"},
                   R"([{"type":"tool_use","id":"call_0","name":"first","input":{"n":1}},
                       {"type":"tool_use","id":"b","name":"second","input":{}}])",
                   QString("tool_use")},
        StreamCase{"reasoningDetailsOnly",
                   {R"(data: {"choices":[{"delta":{"reasoning":"hmm","reasoning_details":[{"type":"reasoning.text","text":"hmm"}]}}]})",
                    "data: [DONE]"},
                   "[]", QString("end_turn")},
        StreamCase{"refusal",
                   {R"(data: {"choices":[{"delta":{"content":"No."},"finish_reason":"content_filter"}]})"},
                   R"([{"type":"text","text":"No."}])", QString("refusal")},
        StreamCase{"cutAtTheLimit",
                   {R"(data: {"choices":[{"delta":{"content":"Lo"},"finish_reason":"length"}]})"},
                   R"([{"type":"text","text":"Lo"}])", QString("max_tokens")},
        StreamCase{"rateLimitedMidStream",
                   {R"(data: {"choices":[{"delta":{"content":"Hi"}}]})",
                    R"(data: {"error":{"code":429,"message":"Rate limit exceeded"}})"},
                   "[]", std::nullopt,
                   "OpenRouter is rate limiting your key (429). We retried 3 times. Wait a minute, or "
                   "switch provider in Settings → AI."},
        StreamCase{"rejectedKeyAsText",
                   {R"(data: {"error":{"code":"401","message":"No auth"}})"}, "[]", std::nullopt,
                   "Your OpenRouter API key was rejected (401). Check or replace it in Settings → AI."},
        StreamCase{"serverErrorNamingTheKey",
                   {R"(data: {"error":{"code":500,"message":"upstream rejected sk-or-v1-openrouter-test"}})"},
                   "[]", std::nullopt, "OpenRouter stream error: upstream rejected [key]"},
        StreamCase{"errorWithoutMessage",
                   {R"(data: {"error":{}})"}, "[]", std::nullopt, "OpenRouter stream error: unknown"},
        // A call index far beyond the calls so far is ignored; the rest of the answer stands.
        StreamCase{"toolCallIndexFarBeyondTheCalls",
                   {R"(data: {"choices":[{"delta":{"content":"Hel"}}]})",
                    R"(data: {"choices":[{"delta":{"tool_calls":[{"index":4000000000,"id":"far","function":{"name":"lost","arguments":"{}"}}]}}]})",
                    R"(data: {"choices":[{"delta":{"content":"lo","tool_calls":[{"index":900000000,"function":{"name":"lost"}}]}}]})",
                    R"(data: {"choices":[{"delta":{"tool_calls":[{"index":0,"id":"c","function":{"name":"get","arguments":"{}"}}]}}]})",
                    "data: [DONE]"},
                   R"([{"type":"text","text":"Hello"},{"type":"tool_use","id":"c","name":"get","input":{}}])",
                   QString("tool_use")},
        // Cut off mid-event: the turn is what was read, and says it could not read the rest.
        StreamCase{"endsWithoutDone",
                   {R"(data: {"choices":[{"delta":{"content":"partial"}}]})", "data: {broken"},
                   R"([{"type":"text","text":"partial"}])", QString("end_turn"), nullptr,
                   "it ended partway through an event"},
        StreamCase{"endsWithoutDoneAfterAWholeEvent",
                   {R"(data: {"choices":[{"delta":{"content":"whole"}}]})", ": keep-alive", ""},
                   R"([{"type":"text","text":"whole"}])", QString("end_turn")},
        // A 200 that is no event stream: a page, or a whole answer where a stream was asked for.
        StreamCase{"aPageInsteadOfEvents",
                   {"<html><body>", "Service is starting", "</body></html>"}, "[]",
                   QString("end_turn"), nullptr, "it was not an event stream"},
        StreamCase{"wholeJSONInsteadOfEvents",
                   {R"({"choices":[{"message":{"content":"{\"a\":1}"}}]})"}, "[]",
                   QString("end_turn"), nullptr, "it was not an event stream"}),
    caseName);

// The table cases check the provider_state block only for its provider. Here its whole content
// counts: the answer as a chat message, with the reasoning_details that no visible block carries.
TEST(OpenRouterClient, NativeMessageIsKeptForReplay)
{
    LocalHttpServer server;
    OpenRouterClient client{kKey, "m", std::make_shared<NoWaitTransport>(), server.url("/api/v1"),
                            AIProviderID::OpenRouter};
    server.enqueue("/api/v1/chat/completions", LocalHttpServer::Response::sse({
        R"(data: {"choices":[{"delta":{"reasoning_details":[{"type":"reasoning.encrypted","data":"x"}]}}]})",
        R"(data: {"choices":[{"delta":{"tool_calls":[{"index":3,"function":{"name":"n"}}]}}]})"}));
    const TurnResult result = streamTurn(client);
    ASSERT_TRUE(result.turn);
    EXPECT_EQ(result.events.size(), 1u); // the reasoning-only chunk changed nothing visible
    // The call arrives with index 3, no id and no arguments. The stored message fills in call_3,
    // taken from the index, and the string {} as arguments. As no text was received, content is
    // null and not an empty string.
    EXPECT_EQ(result.turn->content.back(), json(R"({"type":"provider_state","provider":"openrouter","model":"m",
        "items":[{"role":"assistant","content":null,
                  "tool_calls":[{"id":"call_3","type":"function","function":{"name":"n","arguments":"{}"}}],
                  "reasoning_details":[{"type":"reasoning.encrypted","data":"x"}]}]})"));
}

TEST(OpenRouterClient, RequestDiffersBetweenOpenRouterAndTheCompatibleEndpoint)
{
    LocalHttpServer server;
    // Every path gets an empty event stream; the resulting turns are discarded, as only the
    // recorded requests matter here.
    server.setHandler([](const LocalHttpServer::Request &) { return LocalHttpServer::Response::sse({}); });
    AIChatRequest request;
    // The first message has both plain blocks and a stored openrouter message. The third has only
    // thinking and the last has content that is no array; neither reaches the request. The fourth
    // becomes three messages, one for each tool result and one for the text, with "ERROR: " put
    // before the failed result.
    request.messages = {
        json(R"({"role":"assistant","content":[{"type":"text","text":"A"},{"type":"text","text":"B"},
                 {"type":"provider_state","provider":"openrouter","items":[{"role":"assistant","content":"AB","reasoning_details":[1]}]}]})"),
        json(R"({"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"get","input":{"q":"a/b"}}]})"),
        json(R"({"role":"assistant","content":[{"type":"thinking","thinking":"only"}]})"),
        json(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"},
                 {"type":"tool_result","tool_use_id":"t2","content":"no","is_error":true},{"type":"text","text":"next"}]})"),
        json(R"({"role":"user","content":{"odd":1}})")};

    OpenRouterClient openRouter{kKey, "m", std::make_shared<NoWaitTransport>(), server.url("/api/v1"),
                                AIProviderID::OpenRouter};
    streamTurn(openRouter, request);
    // This base URL ends in a slash and the one above doesn't; either way the path has a single
    // slash before chat/completions.
    OpenRouterClient compatible{kKey, "m", std::make_shared<NoWaitTransport>(), server.url("/compat/"),
                                AIProviderID::Compatible};
    streamTurn(compatible, request);
    ASSERT_EQ(server.requests().size(), 2u);

    const LocalHttpServer::Request &routed = server.requests()[0];
    EXPECT_EQ(routed.path, "/api/v1/chat/completions");
    EXPECT_EQ(routed.header("authorization"), "Bearer " + kKey.toUtf8());
    EXPECT_EQ(routed.header("http-referer"), OpenRouterClient::productURL());
    EXPECT_EQ(routed.header("x-openrouter-title"), "Orvane");
    EXPECT_EQ(routed.header("x-title"), "Orvane");
    // Bodies are compared as parsed JSON, but arguments is itself a string and must match
    // character for character: the input {"q":"a/b"} has to arrive as {"q":"a\/b"}, slash escaped.
    // The first assistant message is the stored one unchanged, which is how its reasoning_details
    // survive.
    EXPECT_EQ(routed.json(), json(R"({"model":"m","stream":true,"tools":[],
        "provider":{"require_parameters":true},
        "messages":[{"role":"system","content":""},
          {"role":"assistant","content":"AB","reasoning_details":[1]},
          {"role":"assistant","content":null,"tool_calls":[{"id":"t1","type":"function",
             "function":{"name":"get","arguments":"{\"q\":\"a\\/b\"}"}}]},
          {"role":"tool","tool_call_id":"t1","content":"ok"},
          {"role":"tool","tool_call_id":"t2","content":"ERROR: no"},
          {"role":"user","content":"next"}]})"))
        << routed.body.toStdString();

    const LocalHttpServer::Request &direct = server.requests()[1];
    EXPECT_EQ(direct.path, "/compat/chat/completions");
    EXPECT_FALSE(direct.hasHeader("http-referer"));
    EXPECT_FALSE(direct.hasHeader("x-title"));
    const JSONValue body = direct.json();
    EXPECT_FALSE(body.contains("provider"));
    // The stored state belongs to openrouter, so this client builds the message from the text
    // blocks instead: "A" and "B" join to "AB", without reasoning_details.
    EXPECT_EQ(body["messages"][1], json(R"({"role":"assistant","content":"AB"})"));
}

TEST(OpenRouterClient, KeyTests)
{
    LocalHttpServer server;
    auto transport = std::make_shared<NoWaitTransport>();
    OpenRouterClient compatible{"", "m", transport, server.url("/compat"), AIProviderID::Compatible};
    EXPECT_EQ(keyTest(compatible).toStdString(),
              "Endpoint configured. Model capabilities are checked when used; no model request was sent.");
    // The Compatible key test answers without touching the network. This has to be checked before
    // the OpenRouter client below connects to the same server.
    EXPECT_EQ(server.connectionCount(), 0);

    OpenRouterClient client{kKey, "x-ai/grok-4.7", transport, server.url("/api/v1"),
                            AIProviderID::OpenRouter};
    server.enqueue("/api/v1/key", LocalHttpServer::Response::json(200, json(R"({"data":{}})")));
    // x-ai/grok-4 comes ahead of the wanted x-ai/grok-4.7, so the match has to be on the whole ID.
    // The success text takes the entry's name, Grok 4.7.
    server.enqueue("/api/v1/models", LocalHttpServer::Response::json(200, json(R"({"data":[
        {"id":"x-ai/grok-4","supported_parameters":["tools"]},
        {"id":"x-ai/grok-4.7","name":"Grok 4.7","supported_parameters":["temperature","tools"]}]})")));
    EXPECT_EQ(keyTest(client).toStdString(), "Key works. Grok 4.7 is available and supports tools.");
    EXPECT_EQ(server.requests("/api/v1/key")[0].header("authorization"), "Bearer " + kKey.toUtf8());
    EXPECT_FALSE(server.requests("/api/v1/models")[0].hasHeader("authorization"));

    // The ID is found again, but tools is not among its parameters, so the test fails although the
    // key was accepted.
    server.enqueue("/api/v1/models", LocalHttpServer::Response::json(200, json(R"({"data":[
        {"id":"x-ai/grok-4.7","supported_parameters":["temperature"]}]})")));
    EXPECT_EQ(keyTest(client).toStdString(),
              "error: x-ai/grok-4.7 on OpenRouter can't use tools, which Orvane chat needs. Pick "
              "another model in Settings → AI.");
    // A body that isn't JSON counts as a list without the model, not as a failure of its own, even
    // with status 200.
    server.enqueue("/api/v1/models", LocalHttpServer::Response::text(200, "garbage"));
    EXPECT_EQ(keyTest(client).toStdString(),
              "error: OpenRouter doesn't offer the model “x-ai/grok-4.7” to your key. Pick another "
              "model in Settings → AI.");
    // A rejected key is reported ahead of anything about the model, in the same words as the
    // rejectedKeyAsText stream case.
    server.enqueue("/api/v1/key", LocalHttpServer::Response::json(401, json(R"({"error":{"message":"No auth credentials found","code":401}})")));
    EXPECT_EQ(keyTest(client).toStdString(),
              "error: Your OpenRouter API key was rejected (401). Check or replace it in Settings → AI.");
}

} // namespace
