/*
 * Checks how tool calls, tool results, provider state, schemas and message blocks are converted to
 * and from the one JSON shape that both provider clients build on. Each test makes its input by
 * hand, passes it to the Canonical functions and compares the values that come back, with no state
 * shared between tests. Most cases feed in malformed or partial data, because these functions
 * answer with an empty object, an empty string, nullopt or a catch-all block instead of failing.
 * Callers depend on which of these they get, so a change of fallback is a change of behavior.
 */
#include "AI/Canonical.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

// Names the Object type explicitly, so the expected value is certain to be an empty object and not
// a default-constructed value.
JSONValue emptyObject() { return JSONValue(JSONValue::Object{}); }

struct ToolUseCase {
    const char *arguments;
    const char *input;        // expected "input" as JSON text
    bool invalid;             // whether "_invalid_input" holds the arguments as received
};

class ToolUse : public testing::TestWithParam<ToolUseCase> {};

// The input of a tool call has to be an object whatever the model sent. Blank text counts as a
// call without arguments, while text that is broken, or valid JSON of another kind, gives an empty
// object plus the original text. For example "42" gives input {} and _invalid_input "42".
TEST_P(ToolUse, ParsesArgumentsIntoInput)
{
    const ToolUseCase &c = GetParam();
    const JSONValue block = Canonical::toolUse("call_1", "get_app", QString::fromUtf8(c.arguments));
    EXPECT_EQ(block["type"], JSONValue("tool_use"));
    EXPECT_EQ(block["id"], JSONValue("call_1"));
    EXPECT_EQ(block["name"], JSONValue("get_app"));
    EXPECT_EQ(block["input"], JSONValue::parse(QByteArray(c.input)));
    // The rejected text must come back untrimmed: " [1,2] \n" keeps its spaces and newline. A good
    // call must not carry the member at all, since its presence is what marks the call as invalid.
    if (c.invalid)
        EXPECT_EQ(block["_invalid_input"], JSONValue(QString::fromUtf8(c.arguments)));
    else
        EXPECT_FALSE(block.contains("_invalid_input"));
}

// Note that "null" is invalid although blank text is not: null is a value the model sent, blank
// text is no value.
INSTANTIATE_TEST_SUITE_P(
    Canonical, ToolUse,
    testing::Values(ToolUseCase{"", "{}", false}, ToolUseCase{" \n\t ", "{}", false},
                    ToolUseCase{"{}", "{}", false},
                    ToolUseCase{"  {\"app\": 7}\n", "{\"app\":7}", false},
                    ToolUseCase{" [1,2] \n", "{}", true}, ToolUseCase{"42", "{}", true},
                    ToolUseCase{"{\"app\": ", "{}", true}, ToolUseCase{"null", "{}", true}));

// This is the way back from an input to argument text. Sorted keys make the text the same for
// equal inputs, whatever order their members arrived in. Scalars, null and a missing value become
// "{}", but an array is written out as it is, even though toolUse doesn't accept one as input.
TEST(Canonical, ArgumentsJSONSortsKeysEscapesSlashesAndRejectsScalars)
{
    EXPECT_EQ(Canonical::argumentsJSON(std::nullopt), "{}");
    EXPECT_EQ(Canonical::argumentsJSON(JSONValue("text")), "{}");
    EXPECT_EQ(Canonical::argumentsJSON(JSONValue(3)), "{}");
    EXPECT_EQ(Canonical::argumentsJSON(JSONValue(true)), "{}");
    EXPECT_EQ(Canonical::argumentsJSON(JSONValue()), "{}");
    EXPECT_EQ(Canonical::argumentsJSON(JSONValue::object({{"b", 1}, {"a", "x/y"}})),
              "{\"a\":\"x\\/y\",\"b\":1}");
    // Sorting applies to object keys only; array elements keep their order.
    EXPECT_EQ(Canonical::argumentsJSON(JSONValue::array({1, "a", JSONValue::object({{"z", 2}})})),
              "[1,\"a\",{\"z\":2}]");
    // Parsed input keeps its document order until written here.
    EXPECT_EQ(Canonical::argumentsJSON(JSONValue::parse(QByteArray(R"({"z":{"y":1,"x":[{"b":2,"a":1}]},"a":"/"})"))),
              R"({"a":"\/","z":{"x":[{"a":1,"b":2}],"y":1}})");
}

// The function takes the whole result block, not its content, so a bare string is not a block and
// reads as empty.
TEST(Canonical, ResultTextReadsTextNumbersAndTextLists)
{
    EXPECT_EQ(Canonical::resultText(JSONValue::object({{"content", "done"}})), "done");
    EXPECT_EQ(Canonical::resultText(JSONValue::object({{"content", 12}})), "12");
    // Of the four entries two are read. The image has no text and the bare string is not an
    // object, so both are skipped without leaving an empty line; the last entry counts although it
    // has no type. The result is "a", a newline, then "b".
    const JSONValue list = JSONValue::object(
        {{"type", "tool_result"},
         {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", "a"}}),
                                       JSONValue::object({{"type", "image"}, {"data", "…"}}),
                                       "loose", JSONValue::object({{"text", "b"}})})}});
    EXPECT_EQ(Canonical::resultText(list), "a\nb");
    EXPECT_EQ(Canonical::resultText(JSONValue::object({{"type", "tool_result"}})), "");
    EXPECT_EQ(Canonical::resultText(JSONValue::object({{"content", true}})), "");
    EXPECT_EQ(Canonical::resultText(JSONValue("not a block")), "");
}

// The items let a later request replay a provider's own output. The reader has to tell three
// outcomes apart: items, an empty list when the state holds nothing to replay, and nullopt when
// the message has no usable state for that provider and must be rebuilt from its other blocks.
TEST(Canonical, ProviderStateRoundTripsThroughProviderItems)
{
    const JSONValue openai = Canonical::providerState(AIProviderID::OpenAI, "gpt-6.2-astra",
                                                      {JSONValue::object({{"id", "o1"}})});
    EXPECT_EQ(openai, JSONValue::parse(QByteArray(
                          R"({"type":"provider_state","provider":"openai","model":"gpt-6.2-astra",
                              "items":[{"id":"o1"}]})")));
    const JSONValue gemini = Canonical::providerState(AIProviderID::Gemini, "g", {});
    // A second state for the same provider, placed after the first. The lookup below must return
    // "o1" and not "later", so the first match wins and the lists are not merged.
    const JSONValue secondOpenAI = Canonical::providerState(AIProviderID::OpenAI, "m", {"later"});
    const JSONValue message = JSONValue::object(
        {{"role", "assistant"},
         {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", "hi"}}),
                                       gemini, openai, secondOpenAI})}});

    EXPECT_EQ(Canonical::providerItems(message, AIProviderID::OpenAI),
              std::vector<JSONValue>{JSONValue::object({{"id", "o1"}})});
    EXPECT_EQ(Canonical::providerItems(message, AIProviderID::Gemini), std::vector<JSONValue>{});
    EXPECT_EQ(Canonical::providerItems(message, AIProviderID::Anthropic), std::nullopt);

    // A state without an items member counts as no state, which lets the caller fall back to the
    // visible blocks.
    const JSONValue noItems = JSONValue::object(
        {{"content", JSONValue::array({JSONValue::object(
                         {{"type", "provider_state"}, {"provider", "openai"}})})}});
    EXPECT_EQ(Canonical::providerItems(noItems, AIProviderID::OpenAI), std::nullopt);
    // Here items exists but is not a list. That gives an empty list, not nullopt, so the caller
    // does not fall back.
    const JSONValue oddItems = JSONValue::object(
        {{"content", JSONValue::array({JSONValue::object(
                         {{"type", "provider_state"}, {"provider", "openai"}, {"items", 3}})})}});
    EXPECT_EQ(Canonical::providerItems(oddItems, AIProviderID::OpenAI), std::vector<JSONValue>{});
    EXPECT_EQ(Canonical::providerItems(JSONValue::object({{"content", "text"}}),
                                       AIProviderID::OpenAI),
              std::nullopt);
    EXPECT_EQ(Canonical::providerItems(JSONValue("x"), AIProviderID::OpenAI), std::nullopt);
}

// Only the outermost level is changed: $schema is removed there, and a missing type or properties
// is filled in. The nested $schema inside "app" has to survive, so the removal must not be
// recursive.
TEST(Canonical, SchemaCompletesOnlyTheTopLevel)
{
    const JSONValue given = JSONValue::parse(QByteArray(
        R"({"$schema":"http://json-schema.org/draft-07/schema#",
            "properties":{"app":{"type":"string","$schema":"kept"}},"required":["app"]})"));
    EXPECT_EQ(Canonical::schema(given),
              JSONValue::parse(QByteArray(R"({"type":"object","required":["app"],
                  "properties":{"app":{"type":"string","$schema":"kept"}}})")));
    // A type that is already given is kept, even "array"; only properties is added.
    EXPECT_EQ(Canonical::schema(JSONValue::object({{"type", "array"}})),
              JSONValue::object({{"type", "array"}, {"properties", emptyObject()}}));
    // Anything that is not an object, such as false or a list, is replaced by the schema of a tool
    // without parameters.
    EXPECT_EQ(Canonical::schema(JSONValue(false)),
              JSONValue::object({{"type", "object"}, {"properties", emptyObject()}}));
    EXPECT_EQ(Canonical::schema(JSONValue::array({})),
              JSONValue::object({{"type", "object"}, {"properties", emptyObject()}}));
}

} // namespace

// The type member selects the block, and missing members take empty defaults. Members of the wrong
// kind are not converted: an input of [1] becomes an empty object, and is_error "yes" stays false
// because only a JSON true sets it. Unknown types and values that aren't objects end up in
// OtherBlock with the whole value, so nothing is lost.
TEST(Canonical, BlocksDecodeByTypeAndToleratePartialMembers)
{
    using namespace Canonical;
    const struct {
        const char *json;
        Block block;
    } cases[] = {
        {R"({"type":"text","text":"Hi"})", TextBlock{"Hi", std::nullopt}},
        {R"({"type":"text","text":"Listing","_context_label":"Finding"})", TextBlock{"Listing", QString("Finding")}},
        {R"({"type":"text"})", TextBlock{"", std::nullopt}},
        {R"({"type":"tool_use","id":"t1","name":"get","input":{"q":1}})",
         ToolUseBlock{"t1", "get", JSONValue::Object{{"q", JSONValue(1)}}, std::nullopt}},
        {R"({"type":"tool_use","id":"t2","name":"get","input":[1],"_invalid_input":"{oops"})",
         ToolUseBlock{"t2", "get", JSONValue::Object{}, QString("{oops")}},
        {R"({"type":"tool_result","tool_use_id":"t1","content":[{"type":"text","text":"a"},{"type":"text","text":"b"}],"is_error":true})",
         ToolResultBlock{"t1", "a\nb", true}},
        {R"({"type":"tool_result","tool_use_id":"t1","content":"ok","is_error":"yes"})", ToolResultBlock{"t1", "ok", false}},
        {R"({"type":"thinking","thinking":"hmm"})",
         OtherBlock{JSONValue::parse(QByteArray(R"({"type":"thinking","thinking":"hmm"})"))}},
        {R"("loose text")", OtherBlock{JSONValue("loose text")}},
    };
    // All rows run in one test, so the JSON is printed on failure to show which row it was.
    for (const auto &c : cases)
        EXPECT_EQ(decode(JSONValue::parse(QByteArray(c.json))), c.block) << c.json;

    // A written result spells out is_error even when it is false, and decoding it must give an
    // equal block.
    const ToolResultBlock result{"t9", "done", false};
    EXPECT_EQ(result.json(), JSONValue::parse(QByteArray(
                                 R"({"type":"tool_result","tool_use_id":"t9","content":"done","is_error":false})")));
    EXPECT_EQ(decode(result.json()), Block(result));
    // Plain string content gives no blocks, so code that needs that text can't get it from here.
    EXPECT_TRUE(blocks(JSONValue::parse(QByteArray(R"({"role":"user","content":"plain"})"))).empty());
}
