/*
 * Checks how a tool's JSON result selects a feature through the "feature" string inside
 * "app_controls", and that the list of features agrees with its raw values, ids and titles.
 */
#include "AI/ChatControlFeature.h"

#include <gtest/gtest.h>

#include <set>

using Orvane::ChatControlFeature;

TEST(ChatControlFeature, ReadsTheFeatureOfAToolResult)
{
    struct Case {
        const char *result;
        std::optional<ChatControlFeature> feature;
    };
    // Raw values are matched exactly, and their spelling is not uniform: ai_clients has an
    // underscore, scheduledTasks a capital. Any other spelling, a value that is no string, a
    // "feature" outside app_controls or text that is not JSON gives no feature instead of an
    // error. Additional members do no harm.
    const Case cases[] = {
        {R"({"app_controls":{"feature":"asc"}})", ChatControlFeature::ASC},
        {R"({"app_controls":{"feature":"ai_clients"}})", ChatControlFeature::AIClients},
        {R"({"app_controls":{"feature":"aiClients"}})", std::nullopt},
        {R"({"app_controls":{"feature":"scheduledTasks"}})", ChatControlFeature::ScheduledTasks},
        {R"({"app_controls":{"feature":"scheduledtasks"}})", std::nullopt},
        {R"({"app_controls":{"feature":"apple_ads","x":1},"ok":true})",
         ChatControlFeature::AppleAds},
        {R"({"feature":"asc"})", std::nullopt},
        {R"({"app_controls":{}})", std::nullopt},
        {R"({"app_controls":{"feature":7}})", std::nullopt},
        {R"({"app_controls":{"feature":null}})", std::nullopt},
        {R"({"app_controls":"asc"})", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatControlFeature::fromToolResult(QString::fromUtf8(c.result)), c.feature)
            << c.result;
}

TEST(ChatControlFeature, CasesRawValuesAndTitles)
{
    const auto &all = ChatControlFeature::allCases();
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all.front(), ChatControlFeature::Overview);
    EXPECT_EQ(all.back(), ChatControlFeature::Paywalls);

    // A set drops duplicates, so its size equals the number of cases only if no two features share
    // a raw value.
    std::set<QString> raw;
    for (ChatControlFeature feature : all) {
        EXPECT_EQ(ChatControlFeature::fromRawValue(feature.rawValue()), feature);
        EXPECT_EQ(feature.id(), feature.rawValue());
        raw.insert(feature.rawValue());
    }
    EXPECT_EQ(raw.size(), 22u);

    // Ads and AppleAds are easily mixed up: the title "Apple Ads" belongs to Ads, while AppleAds
    // has the raw value apple_ads and a title about connecting.
    EXPECT_EQ(ChatControlFeature(ChatControlFeature::Ads).title(), "Apple Ads");
    EXPECT_EQ(ChatControlFeature(ChatControlFeature::AppleAds).title(), "Connect Apple Ads");
    EXPECT_EQ(ChatControlFeature(ChatControlFeature::AppleAds).rawValue(), "apple_ads");
    EXPECT_EQ(ChatControlFeature(ChatControlFeature::Keywords).title(), "Keywords & ASO");
    EXPECT_EQ(ChatControlFeature(ChatControlFeature::AI).title(), "AI Keys & Models");
    EXPECT_EQ(ChatControlFeature(ChatControlFeature::AIClients).title(), "AI Clients (MCP)");
}
