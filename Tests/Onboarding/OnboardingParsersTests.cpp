// The app profile read from "get_app_details".
#include "EngineOnboarding/OnboardingParsers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(OnboardingParsers, ProfileReadsEveryMember)
{
    const std::optional<AppProfile> profile = OnboardingParsers::profile(json(R"({"app": {
        "name": "Pulse", "subtitle": " \t Heart rate\u00A0 ", "developer": "Beat Labs",
        "icon": "https://a/icon.png", "icon_small": "https://a/small.png", "category": "Health",
        "rating": "4.5", "rating_count": 1200, "screenshots": ["s1", 2, null, "s3"],
        "languages": ["en-US", 3, "de"], "ignored": true}})"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(*profile, (AppProfile{"Pulse", "Heart rate", "Beat Labs", "https://a/icon.png",
                                    "Health", 4.5, 1200, {"s1", "2", "s3"}, {"EN-US", "3", "DE"}}));
}

TEST(OnboardingParsers, ProfileFallbacks)
{
    const struct {
        const char *answer;
        std::optional<AppProfile> profile;
    } cases[] = {
        {R"({"app": {"subtitle": "x"}})", std::nullopt},
        {R"({"app": null})", std::nullopt},
        {R"([{"app": {"name": "A"}}])", std::nullopt},
        {R"({"name": "A"})", std::nullopt},
        // An empty name is a name; blank subtitles and a null icon are none.
        {R"({"app": {"name": "", "subtitle": "   ", "icon": null, "icon_small": "small"}})",
         AppProfile{"", std::nullopt, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, {}}},
        {R"({"app": {"name": 42, "subtitle": "\nLine\n", "icon_small": "small", "rating": "n/a"}})",
         AppProfile{"42", "\nLine\n", "", "small", std::nullopt, std::nullopt, std::nullopt, {}, {}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingParsers::profile(json(c.answer)), c.profile) << c.answer;
}

} // namespace
