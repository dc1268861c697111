// What the stat cards, sparklines and chips draw, from the figures they are given.
#include "Tracking/TrackingCards.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

using Badge = TrackingStatCard::Badge;

// The values are spread evenly over the width and scaled between their smallest and largest over
// the height, with y growing downwards. In {1, 3, 2} the 1 lies on the bottom edge at 30, the 3 on
// the top edge at 0 and the 2 halfway at 15.
TEST(TrackingCards, SparklinePoints)
{
    const QSizeF area(84, 30);
    EXPECT_EQ(TrackingSparkline::points({1, 3, 2}, area),
              (QList<QPointF>{{0, 30}, {42, 0}, {84, 15}}));
    // Equal values have no range to scale by, so the line runs through the middle of the height.
    EXPECT_EQ(TrackingSparkline::points({5, 5, 5}, area), (QList<QPointF>{{0, 15}, {42, 15}, {84, 15}}));
    // A line needs two points; a single value draws nothing, as an empty list does.
    EXPECT_TRUE(TrackingSparkline::points({4}, area).isEmpty());
    EXPECT_TRUE(TrackingSparkline::points({}, area).isEmpty());
}

TEST(TrackingCards, Badges)
{
    const QString up = "arrow.up";
    const QString down = "arrow.down";
    // This badge shows its sign in the text and has no arrow. The minus is U+2212 and not the
    // hyphen, so the two don't compare equal.
    EXPECT_EQ(TrackingStatCard::topTenBadge(2), (Badge{"+2 this week", std::nullopt, Theme::success}));
    EXPECT_EQ(TrackingStatCard::topTenBadge(-1), (Badge{"\u22121 this week", std::nullopt, Theme::danger}));
    EXPECT_EQ(TrackingStatCard::topTenBadge(0), std::nullopt);
    EXPECT_EQ(TrackingStatCard::topTenBadge(std::nullopt), std::nullopt);

    // A rank that goes down is better, so a negative change gets the upward arrow and the success
    // colour. The text is the rounded size without a sign: 2.6 gives 3, and 1.5 gives 2 in both
    // directions.
    EXPECT_EQ(TrackingStatCard::rankBadge(-2.6), (Badge{"3", up, Theme::success}));
    EXPECT_EQ(TrackingStatCard::rankBadge(1.5), (Badge{"2", down, Theme::danger}));
    EXPECT_EQ(TrackingStatCard::rankBadge(-1.5), (Badge{"2", up, Theme::success}));
    // A change that rounds to 0 shows no badge.
    EXPECT_EQ(TrackingStatCard::rankBadge(0.4), std::nullopt);

    // The change is a fraction shown in points of a hundred: 0.125 is 12.5 and rounds to 13, while
    // 0.004 is 0.4 and gives no badge.
    EXPECT_EQ(TrackingStatCard::visibilityBadge(-0.031), (Badge{"3 pts", down, Theme::danger}));
    EXPECT_EQ(TrackingStatCard::visibilityBadge(0.125), (Badge{"13 pts", up, Theme::success}));
    EXPECT_EQ(TrackingStatCard::visibilityBadge(0.004), std::nullopt);
}

TEST(TrackingCards, StatCardsOfTheFigures)
{
    TrackingStats stats;
    stats.tracked = 12345;
    stats.inTop10 = 3;
    stats.averageRank = 12.5;
    TrackingSparklines series;
    series.trackedSeries = {1, 2};
    // The change fields are unset here, so the accessibility label is just the title and the
    // value. An average of 12.5 rounds up to #13.
    QList<TrackingStatCard> cards = TrackingStatCard::cards(stats, series);
    ASSERT_EQ(cards.size(), 3) << "no visibility card without a visibility";
    EXPECT_EQ(cards[0].value, "12345");
    EXPECT_EQ(cards[0].spark, (QList<double>{1, 2}));
    EXPECT_EQ(cards[2].value, "#13");
    EXPECT_EQ(cards[0].accessibilityLabel(), "Tracked, 12345");

    // With a badge its text joins the label, here the 2 from a change of 1.5. The visibility card
    // keeps its place when its change is too small for a badge.
    stats.averageRank = 12.4;
    stats.averageRankChange = 1.5;
    stats.currentVisibility = 0.123;
    stats.visibilityChange = 0.004;
    cards = TrackingStatCard::cards(stats, series);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[2].value, "#12");
    EXPECT_EQ(cards[2].accessibilityLabel(), "Avg. est. rank, #12, 2");
    EXPECT_EQ(cards[3].value, "12%");
    EXPECT_EQ(cards[3].tag, QString("estimate"));
    EXPECT_EQ(cards[3].badge, std::nullopt);

    // Without an average the card stays third and shows a dash, so the cards after it keep their
    // index.
    stats.averageRank.reset();
    EXPECT_EQ(TrackingStatCard::cards(stats, series)[2].value, "\u2014");
}

TEST(TrackingCards, ChipLookFollowsSelection)
{
    TrackingChip chip{"Moving up", 12345, TrackingChip::Symbol{"arrow.up", Theme::success}, false, {}};
    EXPECT_EQ(chip.countText(), "12345");
    EXPECT_EQ(chip.accessibilityLabel(), "Moving up, 12345");
    EXPECT_EQ(chip.look().symbol, (Tint{Theme::success, 1.0}));
    EXPECT_EQ(chip.look().outline, (Tint{Theme::border, 1.0}));

    // look() is worked out from the chip's present state, so setting the flag is enough. Selected,
    // the symbol gives up its own tint for the surface colour, since it now lies on the accent
    // fill.
    chip.selected = true;
    const TrackingChip::Look selected = chip.look();
    EXPECT_EQ(selected.symbol, (Tint{Theme::surface, 1.0})) << "not the icon's tint";
    EXPECT_EQ(selected.outline.opacity, 0.0);
    EXPECT_EQ(selected.fill, (Tint{Theme::accent, 1.0}));
    EXPECT_EQ(selected.countFill, (Tint{Theme::surface, 0.3}));
}

} // namespace
