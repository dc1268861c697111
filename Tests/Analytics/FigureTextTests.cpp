#include "Support/Printers.h"
#include "Rules/FigureText.h"

#include <gtest/gtest.h>

namespace {

using Orvane::FigureText::cell;

TEST(FigureText, ShortestDecimalWithPointZeroOnWholeNumbers)
{
    const std::vector<std::pair<std::optional<double>, QString>> cases = {
        {std::nullopt, ""}, {0.0, "0.0"}, {1234, "1234.0"}, {12.5, "12.5"}, {42, "42.0"},
        {0.1, "0.1"}, {-3.25, "-3.25"}, {1.0 / 3, "0.3333333333333333"}, {123456789012, "123456789012.0"},
        {0.0001, "0.0001"}};
    for (const auto &[figure, text] : cases)
        EXPECT_EQ(cell(figure), text);
    // Outside the plain range the text still reads back as the same number.
    EXPECT_EQ(cell(1e20).toDouble(), 1e20);
    EXPECT_EQ(cell(1.5e-7).toDouble(), 1.5e-7);
}

} // namespace
