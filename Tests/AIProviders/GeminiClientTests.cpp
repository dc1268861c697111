/*
 * Runs GeminiClient against a local HTTP server and checks both directions: streamed chunks folded
 * into one turn, and stored history converted into a request body. The parameterized cases queue a
 * stream, run it through streamTurn and let expectTurn compare the outcome; the other tests cover
 * generated call ids, the request and the key test. A response must be queued, or a handler set,
 * before the client is called. Every test has its own server and client, so only the two constants
 * are shared.
 */
#include "AI/GeminiClient.h"
#include "ProviderTestSupport.h"

#include <QRegularExpression>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The errorWithoutCode stream below repeats this text to check that it is shown as [key] in the
// message. Change both together, or that case fails.
const QString kKey = "AIzaSyTestKey-0123456789abcdefgh";
// Contains the model name given to the client in the fixture, so the two must stay in step for the
// queued response to be found.
const QString kPath = "/v1beta/models/gemini-3.8-flash:streamGenerateContent";

class GeminiStreams : public testing::TestWithParam<StreamCase> {
protected:
    LocalHttpServer server;
    // Must be declared after the server, because members are initialized in declaration order and
    // this initializer calls server.url(). It is also destroyed first, while the server still
    // exists.
    GeminiClient client{kKey, "gemini-3.8-flash", std::make_shared<NoWaitTransport>(), server.url()};
};

// The stop reason is worked out from several places. A function call gives "tool_use" even though
// Gemini reports STOP, a blockReason or a RECITATION finish gives "refusal", and a stream that
// ends without any finishReason still gives "end_turn". An error object in the stream leaves no
// turn, not even the text received before it.
TEST_P(GeminiStreams, FoldsTheRecordedStream)
{
    server.enqueue(kPath, LocalHttpServer::Response::sse(GetParam().lines, 2));
    const TurnResult result = streamTurn(client);
    expectTurn(result, GetParam());
    // Error cases have no turn to look at. The expected content in the cases leaves the state
    // block out, so its place is checked here; it is present even when the stream had no chunks,
    // which is why back() has an element to return.
    if (result.turn) { // the provider state comes last
        EXPECT_EQ(result.turn->content.back()["type"], JSONValue("provider_state"));
    }
}

// Text parts are joined across chunks into one block: "He", "l", "lo" and "!" become "Hello!".
// Parts marked as thought are left out of the visible text, while a part with a thoughtSignature
// is still shown, so "A" and "B" give "AB". An error in the stream without a code is reported as
// 500, and one with code 429 gets the rate limit message instead of Gemini's own text.
INSTANTIATE_TEST_SUITE_P(
    GeminiClient, GeminiStreams,
    testing::Values(
        StreamCase{"textInManySmallParts",
                   {R"(data: {"candidates":[{"content":{"role":"model","parts":[{"text":"He"}]}}]})",
                    R"(data: {"candidates":[{"content":{"parts":[{"text":"l"},{"text":"lo"}]}}]})",
                    "", R"(data: {"candidates":[{"content":{"parts":[{"text":"!"}]},"finishReason":"STOP"}]})"},
                   R"([{"type":"text","text":"Hello!"}])", QString("end_turn")},
        StreamCase{"functionCallWithItsOwnID",
                   {R"(data: {"candidates":[{"content":{"parts":[{"text":"Looking"},{"functionCall":{"name":"get_app","args":{"id":7},"id":"fc-9"}}]},"finishReason":"STOP"}]})"},
                   R"([{"type":"text","text":"Looking"},{"type":"tool_use","id":"fc-9","name":"get_app","input":{"id":7}}])",
                   QString("tool_use")},
        StreamCase{"thoughtsHiddenSignatureKept",
                   {R"(data: {"candidates":[{"content":{"parts":[{"text":"plan","thought":true}]}}]})",
                    R"(data: {"candidates":[{"content":{"parts":[{"text":"A","thoughtSignature":"sig"},{"text":"B"}]}}]})"},
                   R"([{"type":"text","text":"AB"}])", QString("end_turn")},
        StreamCase{"blockedPrompt",
                   {R"(data: {"promptFeedback":{"blockReason":"SAFETY"}})"}, "[]", QString("refusal")},
        StreamCase{"safetyFinish",
                   {R"(data: {"candidates":[{"content":{"parts":[{"text":"Par"}]},"finishReason":"RECITATION"}]})"},
                   R"([{"type":"text","text":"Par"}])", QString("refusal")},
        StreamCase{"maxTokens",
                   {R"(data: {"candidates":[{"content":{"parts":[{"text":"Long"}]}}]})",
                    R"(data: {"candidates":[{"finishReason":"MAX_TOKENS"}]})"},
                   R"([{"type":"text","text":"Long"}])", QString("max_tokens")},
        StreamCase{"malformedCall",
                   {R"(data: {"candidates":[{"finishReason":"MALFORMED_FUNCTION_CALL"}]})"}, "[]",
                   QString("malformed_tool_call")},
        StreamCase{"rateLimitedMidStream",
                   {R"(data: {"candidates":[{"content":{"parts":[{"text":"Hi"}]}}]})",
                    R"(data: {"error":{"code":429,"message":"Resource exhausted","status":"RESOURCE_EXHAUSTED"}})"},
                   "[]", std::nullopt,
                   "Google Gemini is rate limiting your key (429). We retried 3 times. Wait a minute, "
                   "or switch provider in Settings → AI."},
        StreamCase{"errorWithoutCode",
                   {R"(data: {"error":{"message":"Backend AIzaSyTestKey-0123456789abcdefgh failed"}})"},
                   "[]", std::nullopt, "Google Gemini error 500: Backend [key] failed"},
        StreamCase{"endsWithoutAnyChunk", {}, "[]", QString("end_turn")},
        // Parts are kept in arrival order, so a far candidate index allocates nothing.
        StreamCase{"candidateIndexFarBeyondWhatArrived",
                   {R"(data: {"candidates":[{"index":4000000000,"content":{"parts":[{"text":"Hel"}]}}]})",
                    R"(data: {"candidates":[{"index":900000000,"content":{"parts":[{"text":"lo"}]},"finishReason":"STOP"}]})"},
                   R"([{"type":"text","text":"Hello"}])", QString("end_turn")}),
    caseName);

// Gemini may leave out the id of a call, but each result has to be matched to its call later, so
// the client makes one up. The two calls arrive in separate chunks to show that ids differ across
// the whole turn and not just within one chunk.
TEST(GeminiClient, CallsWithoutIDsGetDistinctGeneratedIDs)
{
    LocalHttpServer server;
    GeminiClient client{kKey, "gemini-3.8-flash", std::make_shared<NoWaitTransport>(), server.url()};
    server.enqueue(kPath, LocalHttpServer::Response::sse({
        R"(data: {"candidates":[{"content":{"parts":[{"functionCall":{"name":"a","args":{}}}]}}]})",
        R"(data: {"candidates":[{"content":{"parts":[{"functionCall":{"name":"b"}}]}}]})"}));
    const TurnResult result = streamTurn(client);
    ASSERT_TRUE(result.turn);
    EXPECT_EQ(result.turn->stopReason, "tool_use");
    // Two calls and the provider state. This has to be an ASSERT, since the lines below index into
    // the list.
    ASSERT_EQ(result.turn->content.size(), 3u);
    const QString first = *result.turn->content[0]["id"].string();
    const QString second = *result.turn->content[1]["id"].string();
    // Checks the shape only: the prefix, eight hex digits, a dash and three more. That the ids
    // differ is checked separately below.
    const QRegularExpression generated("^gemini_[0-9a-f]{8}-[0-9a-f]{3}$");
    EXPECT_TRUE(generated.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(generated.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
    // The second call came without args, which reads as an empty object.
    EXPECT_EQ(result.turn->content[1]["input"], json("{}"));
    // The generated ids never go into the stored parts, which are replayed as received.
    EXPECT_EQ(result.turn->content[2]["items"],
              json(R"([{"functionCall":{"name":"a","args":{}}},{"functionCall":{"name":"b"}}])"));
    EXPECT_EQ(result.events.size(), 2u);
}

TEST(GeminiClient, RequestConvertsHistoryAndKeepsTheKeyOutOfTheAddress)
{
    LocalHttpServer server;
    // The space and the slash test the encoding of the model name in the path: the space must
    // become %20 while the slash stays as it is.
    GeminiClient client{kKey, "gemini 4/neon", std::make_shared<NoWaitTransport>(), server.url()};
    // Answers any path, so a wrongly encoded one shows up in the path comparison below instead of
    // as a failed request.
    server.setHandler([](const LocalHttpServer::Request &) {
        return LocalHttpServer::Response::sse({});
    });
    AIChatRequest request;
    // A schema of true is not an object, so the request must carry the completed empty object
    // schema in its place.
    request.tools = {AITool{"get_app", "Reads", json("true")}};
    // The second message has Gemini state, so its items are sent as stored and its own t1 call is
    // not. The fourth has state from another provider only, so it is rebuilt from its text and
    // call. The last has Gemini state with no items, which leaves nothing to send, and the message
    // disappears from the request.
    request.messages = {
        json(R"({"role":"user","content":"Hi"})"),
        json(R"({"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"get_app","input":{"a":1}},
                 {"type":"provider_state","provider":"gemini","items":[{"functionCall":{"name":"get_app","args":{},"id":"g1"},"thoughtSignature":"s"}]}]})"),
        json(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"g1","content":"fine"},
                 {"type":"tool_result","tool_use_id":"t1","content":"bad","is_error":true},
                 {"type":"tool_result","tool_use_id":"zz","content":"?"},{"type":"text","text":""}]})"),
        json(R"({"role":"assistant","content":[{"type":"provider_state","provider":"openai","items":[]},
                 {"type":"text","text":"Rebuilt"},{"type":"tool_use","name":"x"}]})"),
        json(R"({"role":"assistant","content":[{"type":"provider_state","provider":"gemini","items":[]}]})")};
    streamTurn(client, request);
    // Stops the test here if nothing was sent, because the next line takes a reference to the
    // first request.
    ASSERT_EQ(server.requests().size(), 1u);
    const LocalHttpServer::Request &sent = server.requests()[0];
    EXPECT_EQ(sent.path, "/v1beta/models/gemini%204/neon:streamGenerateContent");
    // Together with the header check below this shows that the key travels in a header and not in
    // the query.
    EXPECT_EQ(sent.query, "alt=sse");
    EXPECT_EQ(sent.header("x-goog-api-key"), kKey.toUtf8());
    // A result is named after the tool_use block with its id, and carries an id only if the
    // replayed parts contain it. So g1 keeps its id but is named "tool", t1 is named "get_app"
    // without an id, and zz has neither. Failed results go under "error" instead of "result". The
    // system instruction is sent with empty text even when no system prompt was set.
    EXPECT_EQ(sent.json(), json(R"({
        "systemInstruction":{"parts":[{"text":""}]},
        "tools":[{"functionDeclarations":[{"name":"get_app","description":"Reads",
                  "parametersJsonSchema":{"type":"object","properties":{}}}]}],
        "contents":[
          {"role":"user","parts":[{"text":"Hi"}]},
          {"role":"model","parts":[{"functionCall":{"name":"get_app","args":{},"id":"g1"},"thoughtSignature":"s"}]},
          {"role":"user","parts":[
             {"functionResponse":{"name":"tool","response":{"result":"fine"},"id":"g1"}},
             {"functionResponse":{"name":"get_app","response":{"error":"bad"}}},
             {"functionResponse":{"name":"tool","response":{"result":"?"}}},
             {"text":""}]},
          {"role":"model","parts":[{"text":"Rebuilt"},{"functionCall":{"name":"x","args":{}}}]}]})"))
        << sent.body.toStdString();
    // Without tools the member is left out entirely, unlike the OpenAI request, which sends an
    // empty list.
    EXPECT_FALSE(JSONValue::parse(client.makeRequest({}).body).contains("tools"));
}

// Each response is queued just before the call that uses it, as all three share one path.
TEST(GeminiClient, KeyTestReadsTheDisplayName)
{
    LocalHttpServer server;
    GeminiClient client{kKey, "gemini-4-argon", std::make_shared<NoWaitTransport>(), server.url()};
    server.enqueue("/v1beta/models/gemini-4-argon",
                   LocalHttpServer::Response::json(200, json(R"({"displayName":"Gemini 4 Argon"})")));
    EXPECT_EQ(keyTest(client).toStdString(), "Key works. Gemini 4 Argon is available.");
    // A successful reply without a readable name still means the key works, so the message falls
    // back to the configured model name.
    server.enqueue("/v1beta/models/gemini-4-argon", LocalHttpServer::Response::text(200, ""));
    EXPECT_EQ(keyTest(client).toStdString(), "Key works. gemini-4-argon is available.");
    // Gemini reports a bad key with status 400. The API_KEY_INVALID reason has to turn that into
    // the same rejected key message that a 401 gives.
    server.enqueue("/v1beta/models/gemini-4-argon", LocalHttpServer::Response::json(
        400, json(R"({"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT",
                      "details":[{"reason":"API_KEY_INVALID"}]}})")));
    EXPECT_EQ(keyTest(client).toStdString(),
              "error: Your Google Gemini API key was rejected (401). Check or replace it in Settings → AI.");
}

} // namespace
