/*
 * Checks how a tool result is turned into either a decoded value or an EngineError, and how such
 * errors describe and compare themselves. A table pairs results with expected outcomes, and a
 * small wrapper turns a thrown error into a return value, so one test body can judge successes and
 * failures alike. The remaining tests build errors straight from their factory functions. No
 * engine process takes part.
 */
#include "Engine/EngineClient.h"
#include "Engine/EngineError.h"

#include <gtest/gtest.h>

#include <variant>

using namespace Orvane;

namespace {

// A "tools/call" result with one text item.
JSONValue textResult(const QString &text, JSONValue isError = JSONValue())
{
    // The text sits in the first content item, the place from which decodeToolResult is expected
    // to take it.
    JSONValue::Object result{
        {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})})}};
    // A null isError leaves the key out entirely, so a row can cover an envelope without the flag
    // as well as one carrying true, false or a value of the wrong type.
    if (!isError.isNull())
        result["isError"] = isError;
    return JSONValue(result);
}

// The decoded value, or the error it fails with.
std::variant<JSONValue, EngineError> decode(const JSONValue &result)
{
    // Only EngineError becomes a value. Another exception type leaves this function and makes the
    // test fail, so it cannot pass for an expected error.
    try {
        return EngineClient::decodeToolResult(result);
    } catch (const EngineError &error) {
        return error;
    }
}

// Expected by the five rows in which the first content item yields no text, whether the list is
// missing, empty, of the wrong type or starts with an item lacking text.
const EngineError noText = EngineError::protocolError("tool result had no text content");
const EngineError truncatedProposal = EngineError::protocolError(
    "Proposal exceeded the response limit. Request a smaller batch before approving.");

// The alternative held by expected selects the branch of the test body: an EngineError means
// decoding must throw, a JSONValue means it must return.
struct DecodeCase {
    const char *name;
    JSONValue result;
    std::variant<JSONValue, EngineError> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const DecodeCase &decodeCase, std::ostream *out) { *out << decodeCase.name; }

class DecodeToolResult : public testing::TestWithParam<DecodeCase> {};

// The type of outcome is asserted before the content is read, because std::get on the wrong
// alternative throws std::bad_variant_access and would hide the real mismatch.
TEST_P(DecodeToolResult, FollowsTheEnvelopeRules)
{
    const auto actual = decode(GetParam().result);
    if (const auto *error = std::get_if<EngineError>(&GetParam().expected)) {
        ASSERT_TRUE(std::holds_alternative<EngineError>(actual));
        EXPECT_EQ(std::get<EngineError>(actual), *error)
            << std::get<EngineError>(actual).what();
    } else {
        // The streamed message is evaluated only when the assertion fails. At that point actual
        // must hold the EngineError, so the std::get in it is valid.
        ASSERT_TRUE(std::holds_alternative<JSONValue>(actual))
            << std::get<EngineError>(actual).what();
        EXPECT_EQ(std::get<JSONValue>(actual), std::get<JSONValue>(GetParam().expected));
    }
}

// Rules the rows pin down: only the first item is read, so a later "1" does not help; text that is
// not JSON comes back as a string; only a boolean true marks an error, so "true" and 1 still
// decode {"ok":1}. With a code the error is a toolFailure, and 429 becomes "429"; without one it
// is a plain tool error. A boolean truncated flag beside batch or change wins even over a reported
// error, while rows alone decode normally.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeToolResult,
    testing::Values(
        DecodeCase{"NoContent", JSONValue::object({}), noText},
        DecodeCase{"NullResult", JSONValue(), noText},
        DecodeCase{"EmptyContent", JSONValue::object({{"content", JSONValue::array({})}}), noText},
        DecodeCase{"ContentNotAList", JSONValue::object({{"content", "text"}}), noText},
        DecodeCase{"FirstItemWithoutText",
                   JSONValue::object({{"content", JSONValue::array({JSONValue::object({}),
                                                                    JSONValue::object({{"text", "1"}})})}}),
                   noText},
        DecodeCase{"ObjectText", textResult(R"({"a":[1,2]})"),
                   JSONValue::object({{"a", JSONValue::array({1, 2})}})},
        DecodeCase{"NumberText", textResult("42"), JSONValue(42)},
        DecodeCase{"PlainWords", textResult("all done"), JSONValue("all done")},
        DecodeCase{"IsErrorAsText", textResult(R"({"ok":1})", "true"), JSONValue::object({{"ok", 1}})},
        DecodeCase{"IsErrorAsNumber", textResult(R"({"ok":1})", 1), JSONValue::object({{"ok", 1}})},
        DecodeCase{"ToolFailureWithCode",
                   textResult(R"({"error":{"code":"RATE_LIMITED","message":"Slow down."},"operation_id":"op_1"})",
                              true),
                   EngineError::toolFailure("RATE_LIMITED", "Slow down.", std::nullopt, "op_1")},
        DecodeCase{"ToolFailureWithDetail",
                   textResult(R"({"error":{"code":"AUTHENTICATION_REQUIRED","message":"Refused.","hint":"",
                                  "detail":"credentials_refused"},"operation_id":"op_2"})",
                              true),
                   EngineError::toolFailure("AUTHENTICATION_REQUIRED", "Refused.", "", "op_2", "credentials_refused")},
        DecodeCase{"NumericCode", textResult(R"({"error":{"code":429,"message":"m","hint":"h"}})", true),
                   EngineError::toolFailure("429", "m", "h", std::nullopt)},
        DecodeCase{"ToolErrorMessageOnly", textResult(R"({"error":{"message":"Nope.","hint":"Try later."}})", true),
                   EngineError::tool("Nope.", "Try later.")},
        DecodeCase{"ToolErrorWithoutMessage", textResult(R"({"error":{}})", true),
                   EngineError::tool(R"({"error":{}})")},
        DecodeCase{"ToolErrorPlainWords", textResult("it broke", true), EngineError::tool("it broke")},
        DecodeCase{"TruncatedBatch",
                   textResult(R"({"batch":{},"meta":{"truncated":true}})", false), truncatedProposal},
        DecodeCase{"TruncatedChangeMarkedAsError",
                   textResult(R"({"change":{},"error":{"code":"X","message":"m"},"meta":{"truncated":true}})", true),
                   truncatedProposal},
        DecodeCase{"TruncatedWithoutProposal", textResult(R"({"rows":[],"meta":{"truncated":true}})"),
                   JSONValue::object({{"rows", JSONValue::array({})},
                                      {"meta", JSONValue::object({{"truncated", true}})}})},
        DecodeCase{"TruncatedAsText", textResult(R"({"batch":{},"meta":{"truncated":"true"}})"),
                   JSONValue::object({{"batch", JSONValue::object({})},
                                      {"meta", JSONValue::object({{"truncated", "true"}})}})}),
    [](const auto &info) { return std::string(info.param.name); });

// A hint goes on a second line after the message, and timeout takes the tool's name and builds the
// sentence around it.
TEST(EngineError, DescriptionsCarryTheirUserTexts)
{
    EXPECT_EQ(EngineError::tool("Nope.").description(), "Nope.");
    EXPECT_EQ(EngineError::tool("Nope.", "Try later.").description(), "Nope.\nTry later.");
    EXPECT_EQ(EngineError::protocolError("bad").description(), "Engine protocol error: bad");
    EXPECT_EQ(EngineError::processExited("stopped").description(),
              "The engine stopped unexpectedly. stopped");
    EXPECT_EQ(EngineError::timeout("get_app_details").description(),
              "get_app_details took too long. Check operation activity before retrying; a sent "
              "change may still need verification.");
}

TEST(EngineError, ToolFailureDescribesItselfAsTheEngineErrorBody)
{
    // Hint and operation id are left out here; the description still carries both keys, each with
    // an empty string.
    const EngineError error = EngineError::toolFailure("RATE_LIMITED", "Slow down.");
    // The description is parsed before comparing, so the spacing of the generated JSON does not
    // matter.
    EXPECT_EQ(JSONValue::parse(error.description()),
              JSONValue::object({{"error", JSONValue::object({{"code", "RATE_LIMITED"},
                                                              {"message", "Slow down."},
                                                              {"hint", ""}})},
                                 {"operation_id", ""}}));
    EXPECT_EQ(EngineError::toolFailure("RATE_LIMITED", "Slow down.", std::nullopt, std::nullopt, "why").description(),
              error.description())
        << "the detail is for callers, not for the user";
}

// toolMessage gives the bare message without the hint, and nothing for an error that did not come
// from a tool.
TEST(EngineError, ToolMessageAndEquality)
{
    EXPECT_EQ(EngineError::tool("m", "h").toolMessage(), "m");
    EXPECT_EQ(EngineError::toolFailure("C", "m", "h").toolMessage(), "m");
    EXPECT_EQ(EngineError::timeout("x").toolMessage(), std::nullopt);
    // An omitted hint equals std::nullopt but differs from an empty one, which is why the decoding
    // table tells "" and std::nullopt apart. The kind counts too: the same text in a timeout and a
    // process exit is unequal.
    EXPECT_EQ(EngineError::tool("m"), EngineError::tool("m", std::nullopt));
    EXPECT_NE(EngineError::tool("m"), EngineError::tool("m", ""));
    EXPECT_NE(EngineError::timeout("m"), EngineError::processExited("m"));
}

} // namespace
