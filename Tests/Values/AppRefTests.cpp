#include "Support/AppRef.h"

#include <gtest/gtest.h>

using Orvane::AppRef;

namespace {

TEST(AppRef, ParsesIDsAndLinks)
{
    struct Case {
        const char *text;
        std::optional<std::int64_t> id;
    };
    const Case cases[] = {
        {"284882215", 284882215},
        {"  284882215 \n", 284882215},
        {"+42", 42},
        {"9223372036854775807", INT64_MAX},
        {"https://apps.apple.com/us/app/some-app/id1234567890", 1234567890},
        {"https://apps.apple.com/us/app/some-app/id1234567890?mt=8", 1234567890},
        {"apps.apple.com/app/id12345", 12345},
        // Zero or a negative number goes on to the link search.
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"-id123456", 123456},
        {"id1234", std::nullopt},
        {"ID123456", std::nullopt},
        // The first "id" with five or more digits wins, inside a longer word too.
        {"paid12345 then id67890", 12345},
        {"id12 id99999", 99999},
        // All digits after "id" count; too many for 64 bits gives none.
        {"id000123456", 123456},
        {"id99999999999999999999", std::nullopt},
        // App ids are positive: zeros after "id" name no app.
        {"id00000", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"12 34", std::nullopt},
        {"1e5", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppRef::parseID(QString::fromUtf8(c.text)), c.id) << c.text;
}

} // namespace
