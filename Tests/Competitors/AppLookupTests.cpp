// How typed text becomes an App Store app to look up.
#include "EngineOnboarding/OnboardingModel.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A link yields the number after "id" in its path, even with blanks around it or a query behind
// it. Bare text counts only when it is all digits: six pass, five do not. Everything else gives
// nullopt, so "sleep id123456" is not taken for a link.
TEST(AppLookup, AnIdComesFromALinkOrSixDigits)
{
    const std::pair<const char *, std::optional<std::int64_t>> cases[] = {
        {"https://apps.apple.com/us/app/dozy/id500000001", 500000001},
        {"  https://itunes.apple.com/gb/app/id123456789?mt=8 \n", 123456789},
        {"123456", 123456},
        {"12345", std::nullopt},
        {"1234567a", std::nullopt},
        {"sleep id123456", std::nullopt},
        {"https://apps.apple.com/us/app/dozy", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, id] : cases)
        EXPECT_EQ(OnboardingModel::appID(text), id) << text;
}

} // namespace
