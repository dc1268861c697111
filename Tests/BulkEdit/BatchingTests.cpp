/*
 * Checks that splitting a list keeps its order, leaves the remainder in a shorter last piece and
 * turns an empty list into no pieces.
 */
#include "Rules/Batching.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Orvane::Batching::chunks;

std::vector<int> iota(int count)
{
    std::vector<int> items(std::size_t(count), 0);
    std::iota(items.begin(), items.end(), 0);
    return items;
}

TEST(Batching, SplitsIntoOrderedPiecesWithAShorterLastOne)
{
    // 25 items in tens give 10, 10 and 5, and each value equals its original index.
    const auto pieces = chunks(iota(25), 10);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], iota(10));
    EXPECT_EQ(pieces[1].size(), 10u);
    EXPECT_EQ(pieces[1].front(), 10);
    EXPECT_EQ(pieces[2], (std::vector<int>{20, 21, 22, 23, 24}));
}

TEST(Batching, ExactMultipleAndEmptyInput)
{
    EXPECT_EQ(chunks(iota(10), 10), std::vector<std::vector<int>>{iota(10)});
    EXPECT_TRUE(chunks(std::vector<int>{}, 10).empty());
    EXPECT_EQ(chunks(iota(3), 1).size(), 3u);
}

} // namespace
