/*
 * Checks how a failed tool call is explained in the chat. The constructor takes the raw result and
 * the tool's name and works out the reason to show, the provider whose connection is at fault and
 * the presentation. The static functions work on a whole tool_result block instead: text gets the
 * readable text out of it, and endsTurn decides whether the conversation should stop there.
 */
#include "AI/ChatFailure.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

// An absent isError leaves the member out, which is a different case from false. It is a JSONValue
// and not a bool so that a wrong type can be tried as well.
JSONValue resultBlock(const JSONValue &content, std::optional<JSONValue> isError)
{
    JSONValue::Object members = {
        {"type", "tool_result"}, {"tool_use_id", "t1"}, {"content", content}};
    if (isError)
        members["is_error"] = *isError;
    return JSONValue(members);
}

} // namespace

TEST(ChatFailure, ReasonAndConnection)
{
    struct Case {
        std::optional<QString> result;
        QString tool;
        QString reason;
        // Stays absent when the failure is not about a connection, or when no provider can be told
        // from the tool or the text.
        std::optional<QString> providerID;
    };
    // The reason is the message inside "error", else "error" itself as text (404 gives "404"),
    // else a top-level message, else the trimmed raw text. A provider needs a sign of connection
    // trouble, such as 401 or "not configured" in any letter case: "Superwall is slow today" names
    // one but gives none. The tool's name outranks the text, so get_my_listing gives asc although
    // the message speaks of Apple Ads. If the text names both Superwall and Apple Ads, Apple Ads
    // wins even when it comes second.
    const Case cases[] = {
        {std::nullopt, "", "The request failed without a reason. Try again.", std::nullopt},
        {"  \n\t ", "", "The request failed without a reason. Try again.", std::nullopt},
        {R"({"error":{"message":"App Store Connect isn't connected"}})", "",
         "App Store Connect isn't connected", "asc"},
        {R"({"error":"not configured"})", "get_my_reviews", "not configured", "asc"},
        {R"({"error":"not configured"})", "", "not configured", std::nullopt},
        {R"({"error":404})", "", "404", std::nullopt},
        {R"({"message":"Request UNAUTHORIZED for Apple Ads"})", "",
         "Request UNAUTHORIZED for Apple Ads", "apple_ads"},
        {R"({"message":"Request UNAUTHORIZED for Apple Ads"})", "get_my_listing",
         "Request UNAUTHORIZED for Apple Ads", "asc"},
        // Code and hint count, but only inside "error".
        {R"({"error":{"message":"failed","code":"NOT_CONFIGURED","hint":"connect RevenueCat"}})",
         "", "failed", "revenuecat"},
        {R"({"error":{"message":"failed"},"code":"not_configured","hint":"revenuecat"})", "",
         "failed", std::nullopt},
        {"Superwall key lacks data:read", "", "Superwall key lacks data:read", "superwall"},
        {"Superwall is slow today", "", "Superwall is slow today", std::nullopt},
        {"Superwall said 401 from apple ads", "", "Superwall said 401 from apple ads", "apple_ads"},
        {"HTTP 401 from RevenueCat", "", "HTTP 401 from RevenueCat", "revenuecat"},
        {"HTTP 403 forbidden", "", "HTTP 403 forbidden", std::nullopt},
        {"  plain text failure  \n", "", "plain text failure", std::nullopt},
        {R"({"error":{"message":"not connected"}})", "apple_ads_report", "not connected",
         "apple_ads"},
    };
    for (const Case &c : cases) {
        const ChatFailure failure(c.result, c.tool);
        const std::string label =
            c.result.value_or("<none>").toStdString() + " / " + c.tool.toStdString();
        EXPECT_EQ(failure.reason, c.reason) << label;
        EXPECT_EQ(failure.providerID, c.providerID) << label;
        // Name and id come as a pair, so a caller that has found one can rely on the other.
        EXPECT_EQ(failure.providerName.has_value(), c.providerID.has_value()) << label;
    }
    EXPECT_EQ(ChatFailure(R"({"error":"not configured"})", "get_my_reviews").providerName,
              "App Store Connect");
    EXPECT_EQ(ChatFailure("HTTP 401 from RevenueCat", "").providerName, "RevenueCat");
}

TEST(ChatFailure, PresentationComesFromTheRawText)
{
    // Without a result the presentation is built from the same fallback sentence that serves as
    // the reason.
    EXPECT_EQ(ChatFailure(std::nullopt, "").presentation,
              UserFacingError::fromRaw(ChatFailure::fallbackReason()));
    const QString raw = R"({"error":{"message":"App Store Connect isn't connected"}})";
    // The presentation gets the entire JSON and not the extracted message; only the whitespace
    // around it is removed.
    EXPECT_EQ(ChatFailure("  " + raw + "\n", "").presentation, UserFacingError::fromRaw(raw));
}

TEST(ChatFailure, TextOfAResultBlock)
{
    // Text blocks are joined with a line feed and a number is written as text, so "one" and 2 give
    // two lines. The image block and the loose string add nothing, not even an empty line.
    EXPECT_EQ(ChatFailure::text(resultBlock(
                  JSONValue::array({JSONValue::object({{"type", "text"}, {"text", "one"}}),
                                    JSONValue::object({{"type", "image"}}),
                                    JSONValue::object({{"type", "text"}, {"text", 2}}), "loose"}),
                  std::nullopt)),
              "one\n2");
    EXPECT_EQ(ChatFailure::text(resultBlock(42, std::nullopt)), "42");
    // The trailing space survives: trimming is left to the constructor.
    EXPECT_EQ(ChatFailure::text(resultBlock("as is ", std::nullopt)), "as is ");
    // Content that is an object, missing content and a value that is no block at all give an empty
    // string, so callers need no check of their own.
    EXPECT_EQ(ChatFailure::text(resultBlock(JSONValue::object({{"a", 1}}), std::nullopt)), "");
    EXPECT_EQ(ChatFailure::text(JSONValue::object({{"type", "tool_result"}})), "");
    EXPECT_EQ(ChatFailure::text(JSONValue("text")), "");
}

TEST(ChatFailure, OnlyAnErrorAboutAMissingAppStoreConnectEndsTheTurn)
{
    const QString marker = R"({"error":{"message":"App Store Connect isn't connected"}})";
    EXPECT_TRUE(ChatFailure::endsTurn(resultBlock(marker, JSONValue(true))));
    EXPECT_TRUE(ChatFailure::endsTurn(
        resultBlock(JSONValue::array({JSONValue::object({{"type", "text"}, {"text", marker}})}),
                    JSONValue(true))));
    // Only a JSON true counts as an error. With false, no member or the string "true" the same
    // text lets the turn go on.
    EXPECT_FALSE(ChatFailure::endsTurn(resultBlock(marker, JSONValue(false))));
    EXPECT_FALSE(ChatFailure::endsTurn(resultBlock(marker, std::nullopt)));
    EXPECT_FALSE(ChatFailure::endsTurn(resultBlock(marker, JSONValue("true"))));
    // The words alone are not enough, because nothing in them says which connection is missing.
    EXPECT_FALSE(ChatFailure::endsTurn(resultBlock("not configured", JSONValue(true))));
    // The marker is matched with its letter case, unlike the words that tell a connection problem
    // in the constructor.
    EXPECT_FALSE(ChatFailure::endsTurn(resultBlock(
        R"({"error":{"message":"app store connect isn't connected"}})", JSONValue(true))));

    EXPECT_TRUE(ChatFailure(marker, "").isMissingAppStoreConnect());

    // The engine's own words differ from the marker: its code decides.
    const QString engine = R"({"error":{"code":"AUTHENTICATION_REQUIRED","message":"App Store Connect is )"
                           R"(not configured, so Orvane can't read the listing of app 7.","hint":"Add )"
                           R"(your App Store Connect key in Integrations."},"operation_id":"op_1"})";
    // The code AUTHENTICATION_REQUIRED ends the turn only together with a message about App Store
    // Connect; the two cases further down each lack one half.
    EXPECT_TRUE(ChatFailure::endsTurn(resultBlock(engine, JSONValue(true))));
    EXPECT_EQ(ChatFailure(engine, "").code, "AUTHENTICATION_REQUIRED");
    EXPECT_FALSE(ChatFailure::endsTurn(resultBlock(engine, JSONValue(false))));
    // Another code, or a login another connection needs, goes on.
    EXPECT_FALSE(ChatFailure::endsTurn(resultBlock(
        R"({"error":{"code":"RATE_LIMITED","message":"App Store Connect is limiting requests"}})", JSONValue(true))));
    EXPECT_FALSE(ChatFailure::endsTurn(resultBlock(
        R"({"error":{"code":"AUTHENTICATION_REQUIRED","message":"Apple Ads is not configured."}})", JSONValue(true))));

    EXPECT_EQ(ChatFailure::disconnectedNotice(),
              "I stopped here because App Store Connect isn't connected. Connect it, then send "
              "your request again.");
}
