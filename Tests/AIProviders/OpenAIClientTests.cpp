/*
 * Runs OpenAIClient against a local HTTP server, covering the streamed events of the Responses
 * API, the request built from stored history, and the key test. The parameterized cases queue one
 * stream each, run it through streamTurn and leave the comparison to expectTurn. Events address
 * their item by output_index, so most cases vary which indexes arrive, in what order and with
 * which members missing. As in the Gemini tests, a response has to be queued before the client is
 * called, and every test has its own server.
 */
#include "AI/OpenAIClient.h"
#include "ProviderTestSupport.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Two streams below contain this text. One checks that it is shown as [key], so a change here has
// to be made there as well.
const QString kKey = "sk-proj-openai-test-key";

// Items are kept in slots by output_index, and text inside a message by content_index. Gaps are
// allowed: a call at index 2 works with nothing at 1, and text at content_index 2 is kept in a
// message that had no parts. Negative indexes and ones far beyond what arrived are ignored, and
// the rest of the answer stands. The value 4000000000 doesn't fit a signed 32-bit integer, so it
// also guards against narrowing an index before its range is checked.
class OpenAIStreams : public testing::TestWithParam<StreamCase> {
protected:
    LocalHttpServer server;
    // Declared after the server because its initializer calls server.url(). The base address
    // includes /v1, and the client adds only the endpoint, which gives the /v1/responses path
    // queued below.
    OpenAIClient client{kKey, "gpt-6.2-astra", std::make_shared<NoWaitTransport>(),
                        server.url("/v1")};
};

// The last event decides the stop reason. A completed response gives "tool_use" if it holds a call
// and "end_turn" otherwise. An incomplete one gives "refusal" for content_filter, "max_tokens" for
// max_output_tokens, and "tool_use" when no reason is given but a call has arrived. If the stream
// just stops, or sends only [DONE], the text so far is kept but there is no stop reason.
TEST_P(OpenAIStreams, FoldsTheRecordedStream)
{
    server.enqueue("/v1/responses", LocalHttpServer::Response::sse(GetParam().lines, 2));
    const TurnResult result = streamTurn(client);
    // The error cases expect no content and a message instead. An invalid_api_key code in the
    // middle of a stream gives the same rejected key text as a 401, and a failure without details
    // is reported as "unknown".
    expectTurn(result, GetParam());
    // Unlike the Gemini client, which puts this block at the end. The expected content in the
    // cases leaves the block out, so it is checked here, and only when the stream produced a turn.
    if (result.turn) { // the provider state comes first and holds every item as received
        EXPECT_EQ(result.turn->content.front()["type"], JSONValue("provider_state"));
        EXPECT_EQ(result.turn->content.front()["provider"], JSONValue("openai"));
        EXPECT_EQ(result.turn->content.front()["model"], JSONValue("gpt-6.2-astra"));
    }
}

// Argument deltas are joined before they are parsed, since a piece such as {"app is not valid JSON
// by itself. A call without call_id uses the item's id, here fc_1; with neither, the id is made
// from the output index, so index 2 gives "call_2", and a missing name becomes "tool". A delta for
// an index that was never added is dropped, as with "lost" at index 3, and nothing after
// response.completed is read. Refusal parts are shown as ordinary text, while reasoning items
// appear only in the provider state.
INSTANTIATE_TEST_SUITE_P(
    OpenAIClient, OpenAIStreams,
    testing::Values(
        StreamCase{"textOnly",
                   {"event: response.created", R"(data: {"type":"response.created","response":{}})",
                    R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"message","content":[]}})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"delta":"Hel"})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"content_index":0,"delta":"lo"})",
                    R"(data: {"type":"response.output_text.delta","output_index":3,"delta":"lost"})",
                    R"(data: {"type":"response.completed","response":{}})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"delta":" never read"})"},
                   R"([{"type":"text","text":"Hello"}])", QString("end_turn")},
        StreamCase{"toolCallSplitAcrossDeltas",
                   {R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"function_call","call_id":"call_a","name":"get_app","arguments":""}})",
                    R"(data: {"type":"response.function_call_arguments.delta","output_index":0,"delta":"{\"app"})",
                    R"(data: {"type":"response.function_call_arguments.delta","output_index":0,"delta":"\": 7"})",
                    R"(data: {"type":"response.function_call_arguments.delta","output_index":0,"delta":"}"})",
                    R"(data: {"type":"response.completed"})"},
                   R"([{"type":"tool_use","id":"call_a","name":"get_app","input":{"app":7}}])",
                   QString("tool_use")},
        StreamCase{"severalToolCallsWithFallbackIDs",
                   {R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"function_call","id":"fc_1","name":"a"}})",
                    R"(data: {"type":"response.function_call_arguments.done","output_index":0,"arguments":"{\"x\":1}"})",
                    R"(data: {"type":"response.output_item.added","output_index":2,"item":{"type":"function_call"}})",
                    R"(data: {"type":"response.output_item.done","output_index":2,"item":{"type":"function_call","arguments":"[1]"}})",
                    R"(data: {"type":"response.completed"})"},
                   R"([{"type":"tool_use","id":"fc_1","name":"a","input":{"x":1}},
                       {"type":"tool_use","id":"call_2","name":"tool","input":{},"_invalid_input":"[1]"}])",
                   QString("tool_use")},
        StreamCase{"reasoningStaysHidden",
                   {R"(data: {"type":"response.output_item.done","output_index":0,"item":{"type":"reasoning","encrypted_content":"enc","summary":[]}})",
                    R"(data: {"type":"response.output_item.added","output_index":1,"item":{"type":"message","content":[]}})",
                    R"(data: {"type":"response.output_text.delta","output_index":1,"content_index":2,"delta":"late part"})",
                    R"(data: {"type":"response.completed"})"},
                   R"([{"type":"text","text":"late part"}])", QString("end_turn")},
        StreamCase{"refusalPart",
                   {R"(data: {"type":"response.output_item.done","output_index":0,"item":{"type":"message","content":[{"type":"refusal","refusal":"I can't do that."}]}})",
                    R"(data: {"type":"response.incomplete","response":{"incomplete_details":{"reason":"content_filter"}}})"},
                   R"([{"type":"text","text":"I can't do that."}])", QString("refusal")},
        StreamCase{"cutAtTheOutputLimit",
                   {R"(data: {"type":"response.output_item.done","output_index":0,"item":{"type":"message","content":[{"type":"output_text","text":"Long"}]}})",
                    R"(data: {"type":"response.incomplete","response":{"incomplete_details":{"reason":"max_output_tokens"}}})"},
                   R"([{"type":"text","text":"Long"}])", QString("max_tokens")},
        StreamCase{"incompleteAfterACall",
                   {R"(data: {"type":"response.output_item.done","output_index":0,"item":{"type":"function_call","call_id":"c","name":"n","arguments":"{}"}})",
                    R"(data: {"type":"response.incomplete","response":{}})"},
                   R"([{"type":"tool_use","id":"c","name":"n","input":{}}])", QString("tool_use")},
        StreamCase{"rejectedKeyMidStream",
                   {R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"message","content":[]}})",
                    R"(data: {"type":"error","code":"invalid_api_key","message":"Incorrect API key provided: sk-proj-openai-test-key"})"},
                   "[]", std::nullopt,
                   "Your OpenAI API key was rejected (401). Check or replace it in Settings → AI."},
        StreamCase{"failedWithoutError",
                   {R"(data: {"type":"response.failed","response":{}})"}, "[]", std::nullopt,
                   "OpenAI stream error: unknown"},
        StreamCase{"failedNamingTheKey",
                   {R"(data: {"type":"response.failed","response":{"error":{"code":"server_error","message":"key sk-proj-openai-test-key broke"}}})"},
                   "[]", std::nullopt, "OpenAI stream error: key [key] broke"},
        StreamCase{"endsWithoutTerminalEvent",
                   {R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"message","content":[{"type":"output_text","text":"so far"}]}})",
                    "data: [DONE]"},
                   R"([{"type":"text","text":"so far"}])", std::nullopt},
        // Far indexes are ignored without allocating for them; the rest of the answer stands.
        StreamCase{"outputIndexFarBeyondTheSlots",
                   {R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"message","content":[]}})",
                    R"(data: {"type":"response.output_item.added","output_index":4000000000,"item":{"type":"message","content":[{"type":"output_text","text":"lost"}]}})",
                    R"(data: {"type":"response.output_item.added","output_index":300,"item":{"type":"function_call","name":"lost"}})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"delta":"kept"})",
                    R"(data: {"type":"response.completed"})"},
                   R"([{"type":"text","text":"kept"}])", QString("end_turn")},
        StreamCase{"contentIndexFarBeyondTheParts",
                   {R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"message","content":[]}})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"content_index":900000000,"delta":"lost"})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"content_index":4000000000,"delta":"lost"})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"delta":"kept"})",
                    R"(data: {"type":"response.completed"})"},
                   R"([{"type":"text","text":"kept"}])", QString("end_turn")},
        StreamCase{"negativeIndexesAreIgnored",
                   {R"(data: {"type":"response.output_item.added","output_index":-1,"item":{"type":"message","content":[{"text":"no"}]}})",
                    R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"message","content":[]}})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"content_index":-4,"delta":"no"})",
                    R"(data: {"type":"response.output_text.delta","output_index":0,"delta":"yes"})",
                    R"(data: {"type":"response.completed"})"},
                   R"([{"type":"text","text":"yes"}])", QString("end_turn")}),
    caseName);

// While a call is streaming its arguments are incomplete, so what is shown has an empty input. The
// parsed input appears only in the finished turn.
TEST(OpenAIClient, StreamedCallsShowEmptyInputUntilTheEnd)
{
    LocalHttpServer server;
    OpenAIClient client{kKey, "gpt-4.1", std::make_shared<NoWaitTransport>(), server.url("/v1")};
    // The finished arguments arrive before the stream ends, which tests that even complete
    // arguments are held back until then.
    server.enqueue("/v1/responses", LocalHttpServer::Response::sse({
        R"(data: {"type":"response.output_item.added","output_index":0,"item":{"type":"reasoning","id":"rs"}})",
        R"(data: {"type":"response.output_item.added","output_index":1,"item":{"type":"function_call","call_id":"c1","name":"n","arguments":""}})",
        R"(data: {"type":"response.function_call_arguments.done","output_index":1,"arguments":"{\"q\":\"a/b\"}"})",
        R"(data: {"type":"response.completed"})"}));
    const TurnResult result = streamTurn(client);
    ASSERT_TRUE(result.turn);
    // The first snapshot is empty because a reasoning item adds nothing visible, and the second
    // shows the call. The arguments event adds no third snapshot, since nothing that is shown has
    // changed.
    EXPECT_EQ(result.contents(),
              (std::vector<std::vector<JSONValue>>{
                  {}, {json(R"({"type":"tool_use","id":"c1","name":"n","input":{}})")}}));
    // The stored items stay as they came in the added events, with empty arguments. The parsed
    // input is found only in the tool_use block.
    EXPECT_EQ(JSONValue(result.turn->content),
              json(R"([{"type":"provider_state","provider":"openai","model":"gpt-4.1","items":[
                         {"type":"reasoning","id":"rs"},
                         {"type":"function_call","call_id":"c1","name":"n","arguments":""}]},
                       {"type":"tool_use","id":"c1","name":"n","input":{"q":"a/b"}}])"));
}

TEST(OpenAIClient, RequestConvertsHistoryAndSetsReasoningForReasoningModels)
{
    LocalHttpServer server;
    server.enqueue("/v1/responses", LocalHttpServer::Response::sse({}));
    // The capital letters are on purpose: the model must be recognized as a reasoning model
    // whatever its case, yet be sent exactly as configured.
    OpenAIClient client{kKey, "GPT-6-luna", std::make_shared<NoWaitTransport>(), server.url("/v1")};
    AIChatRequest request;
    // The parts are joined with a blank line between them to form the single instructions string.
    request.system = {"You help.", "Be brief."};
    request.tools = {AITool{"get_app", "Reads", json(R"({"type":"object","properties":{"id":{"type":"string"}}})")}};
    // The second message has OpenAI state, so only its items are sent and the text "ignored" must
    // not appear. The third has state from another provider, so it is rebuilt: each text becomes a
    // message of its own, the thinking block is dropped and the call becomes a function_call item.
    // The last message mixes texts with results to test how they are reordered.
    request.messages = {
        json(R"({"role":"user","content":"Hi"})"),
        json(R"({"role":"assistant","content":[{"type":"provider_state","provider":"openai","model":"m","items":[{"type":"reasoning","id":"r1"}]},{"type":"text","text":"ignored"}]})"),
        json(R"({"role":"assistant","content":[{"type":"provider_state","provider":"gemini","items":[1]},
                 {"type":"text","text":"One"},{"type":"thinking","thinking":"x"},{"type":"text","text":"Two"},
                 {"type":"tool_use","id":"t1","name":"get_app","input":{"id":"a/b","b":1}}]})"),
        json(R"({"role":"user","content":[{"type":"text","text":"ctx"},
                 {"type":"tool_result","tool_use_id":"t1","content":"ok"},
                 {"type":"tool_result","tool_use_id":"t2","content":[{"type":"text","text":"bad"}],"is_error":true},
                 {"type":"text","text":"more"}]})")};
    streamTurn(client, request);
    // An ASSERT, because the next line would otherwise refer to an element that doesn't exist.
    ASSERT_EQ(server.requests().size(), 1u);
    const LocalHttpServer::Request &sent = server.requests()[0];
    EXPECT_EQ(sent.header("authorization"), "Bearer " + kKey.toUtf8());
    // Tool outputs are sent ahead of the user's text, so they directly follow the call, and the
    // texts on both sides of them are joined as "ctx", a newline and "more". A failed result has
    // no field of its own here and is marked with the "ERROR: " prefix. The call's arguments are a
    // string in the form argumentsJSON writes, with b before id and the slash escaped, so an equal
    // input gives the same request text each time.
    EXPECT_EQ(sent.json(), json(R"({
        "model":"GPT-6-luna","instructions":"You help.\n\nBe brief.","stream":true,"store":false,
        "reasoning":{"effort":"medium"},"include":["reasoning.encrypted_content"],
        "tools":[{"type":"function","name":"get_app","description":"Reads","strict":false,
                  "parameters":{"type":"object","properties":{"id":{"type":"string"}}}}],
        "input":[
          {"role":"user","content":"Hi"},
          {"type":"reasoning","id":"r1"},
          {"role":"assistant","content":"One"},{"role":"assistant","content":"Two"},
          {"type":"function_call","call_id":"t1","name":"get_app","arguments":"{\"b\":1,\"id\":\"a\\/b\"}"},
          {"type":"function_call_output","call_id":"t1","output":"ok"},
          {"type":"function_call_output","call_id":"t2","output":"ERROR: bad"},
          {"role":"user","content":"ctx\nmore"}]})"))
        << sent.body.toStdString();

    // Only the request is built and nothing is sent, so a null transport is enough. For a model
    // that doesn't reason both reasoning members must be absent, not just empty, while tools and
    // instructions are sent even when there is nothing to put in them.
    const JSONValue plain = JSONValue::parse(
        OpenAIClient(kKey, "gpt-4o", nullptr, server.url("/v1")).makeRequest({}).body);
    EXPECT_FALSE(plain.contains("reasoning"));
    EXPECT_FALSE(plain.contains("include"));
    EXPECT_EQ(plain["tools"], json("[]"));
    EXPECT_EQ(plain["instructions"], JSONValue(""));
    EXPECT_TRUE(OpenAIClient(kKey, "o4-mini", nullptr).isReasoningModel());
    // Without a base address the client uses the public OpenAI endpoint. This is the one place
    // where that default is checked, since the tests that send requests pass the local server's
    // address.
    EXPECT_EQ(OpenAIClient(kKey, "o4-mini", nullptr).makeRequest({}).url.toString(),
              "https://api.openai.com/v1/responses");
}

// The message repeats the name the user configured, not the longer id in the reply. The Gemini key
// test differs here, as it prefers the display name from the reply.
TEST(OpenAIClient, KeyTestNamesTheConfiguredModel)
{
    LocalHttpServer server;
    OpenAIClient client{kKey, "gpt-6-luna", std::make_shared<NoWaitTransport>(), server.url("/v1")};
    server.enqueue("/v1/models/gpt-6-luna",
                   LocalHttpServer::Response::json(200, json(R"({"id":"gpt-6-luna-2026"})")));
    EXPECT_EQ(keyTest(client).toStdString(), "Key works. gpt-6-luna is available.");
    // With a model_not_found code the problem is the chosen model and not the key, so the user is
    // told to pick another model, and OpenAI's own message is not shown.
    server.enqueue("/v1/models/gpt-6-luna", LocalHttpServer::Response::json(
        404, json(R"({"error":{"message":"The model does not exist","code":"model_not_found"}})")));
    EXPECT_EQ(keyTest(client).toStdString(),
              "error: OpenAI doesn't offer the model “gpt-6-luna” to your key. Pick another model in Settings → AI.");
}

} // namespace
