// The one conversion of outside real numbers to integers: the integer part, or none where a
// plain cast would be undefined.
#include "Support/CheckedInteger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Orvane;

namespace {

TEST(CheckedInteger, IntegerPartOrNone)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {59.9, 59},
        {-59.9, -59},
        {0.0, 0},
        {-0.0, 0},
        {100.0, 100},
        {std::nan(""), std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {1e300, std::nullopt},
        {-1e300, std::nullopt},
        // 2^63 itself does not fit; the largest double below it and -2^63 do.
        {9223372036854775808.0, std::nullopt},
        {9223372036854774784.0, 9223372036854774784LL},
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkedInteger(c.value), c.expected) << c.value;
    EXPECT_EQ(checkedInteger(std::optional<double>()), std::nullopt);
}

TEST(CheckedInteger, TextShowsTheDashForWhatHasNoIntegerPart)
{
    EXPECT_EQ(integerText(72.4), "72");
    EXPECT_EQ(integerText(std::nullopt), "—");
    EXPECT_EQ(integerText(std::nan("")), "—");
    EXPECT_EQ(integerText(std::numeric_limits<double>::infinity()), "—");
    EXPECT_EQ(finiteNumber(std::nan("")), std::nullopt);
    EXPECT_EQ(finiteNumber(-std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(finiteNumber(4.5), 4.5);
}

} // namespace
