/*
 * Checks the loading placeholders at three levels: layouts as plain geometry, the pulse as a
 * function of time, and the live widgets. The static layout functions turn a width and some
 * options into a list of shapes and a total height, so those tests need no widget. The widgets
 * share one PulseClock, which counts its subscribers and runs only while something pulses. Tests
 * that count subscribers therefore depend on earlier widgets being gone, and on a Stage destroying
 * its children at the end of its scope.
 */
#include "KitTestSupport.h"

#include "Kit/Skeleton.h"

#include <QScrollArea>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(SkeletonLayoutTest, TextLinesAndTheShortLastLine)
{
    const SkeletonLayout one = SkeletonText::layout(1, 10, 500);
    ASSERT_EQ(one.blocks().size(), 1u);
    EXPECT_EQ(one.blocks()[0], QRectF(0, 0, 500, 10)) << "a single line takes the full width";
    // Lines are 10 high with 8 between them, so they start at 0, 18 and 36 and the height is 36 +
    // 10 = 46. Only the last of several lines is limited to 260.
    const SkeletonLayout three = SkeletonText::layout(3, 10, 500);
    EXPECT_EQ(three.blocks(), (std::vector<QRectF>{QRectF(0, 0, 500, 10), QRectF(0, 18, 500, 10), QRectF(0, 36, 260, 10)}));
    EXPECT_EQ(three.height, 46);
    EXPECT_EQ(SkeletonText::layout(2, 10, 200).blocks()[1].width(), 200) << "260 is a limit, not a width";
    // Counting 18 a line and taking off the last gap would give -8 for no lines; the height must
    // be 0.
    EXPECT_EQ(SkeletonText::layout(0, 10, 200).height, 0);
}

TEST(SkeletonLayoutTest, RowsCycleThroughTheirWidths)
{
    // Only the count is set here. The expected numbers rest on the default row height of 52, the
    // default icon and the two default columns, so changing a default changes this test.
    SkeletonRows::Options options;
    options.count = 6;
    const SkeletonLayout rows = SkeletonRows::layout(options, 600);
    // Row 4: its first line is widths[4] = 120, its second 0.6 x widths[6 mod 6] = 108.
    std::vector<QRectF> rowFour;
    // Picks the blocks that lie wholly within row 4, counted from 0: from 4 x 52 = 208 down to 5 x
    // 52 = 260.
    for (const QRectF &b : rows.blocks())
        if (b.top() >= 4 * 52 && b.bottom() <= 5 * 52)
            rowFour.push_back(b);
    ASSERT_EQ(rowFour.size(), 5u); // icon, two lines, two columns
    EXPECT_EQ(rowFour[0].size(), QSizeF(32, 32));
    EXPECT_EQ(rowFour[1].width(), 120);
    // The base width is 180, and 0.6 x 180 need not be exactly 108 in floating point, so this
    // comparison allows for rounding.
    EXPECT_DOUBLE_EQ(rowFour[2].width(), 108);
    EXPECT_EQ(rowFour[1].left(), 12 + 32 + 12);
    EXPECT_EQ(rowFour[3].right(), 600 - 12) << "columns end at the trailing padding";
    // Columns are placed from the right: the first ends at 588, is 44 wide and is followed by a
    // gap of 12, so the second ends at 532.
    EXPECT_EQ(rowFour[4].right(), 600 - 12 - 44 - 12);
    EXPECT_EQ(rows.height, 6 * 52);
    // Dividers stand only between rows, so six rows have five.
    int dividers = 0;
    for (const auto &shape : rows.shapes)
        dividers += shape.kind == SkeletonShape::Kind::Divider;
    EXPECT_EQ(dividers, 5);
    EXPECT_EQ(rows.shapes.front().kind, SkeletonShape::Kind::Card);
    EXPECT_EQ(rows.shapes.front().radius, 10);

    // The same options are reused with icon and columns switched off. The row then holds just its
    // two text lines and its height drops from 52 to 46.
    options.icon = false;
    options.columns = 0;
    options.count = 1;
    const SkeletonLayout bare = SkeletonRows::layout(options, 600);
    ASSERT_EQ(bare.blocks().size(), 2u);
    EXPECT_EQ(bare.blocks()[0].left(), 12) << "without an icon a row starts with its text";
    EXPECT_EQ(bare.height, 46);

    options.count = 0;
    const SkeletonLayout empty = SkeletonRows::layout(options, 600);
    EXPECT_TRUE(empty.blocks().empty());
    ASSERT_EQ(empty.shapes.size(), 1u) << "only the background";
}

TEST(SkeletonLayoutTest, ChartBarsStandOnTheBottom)
{
    // The first block is a title line and the others are bars. A bar's height is its fraction of
    // 120, so 0.4 gives 48. The bars start below 16 of padding and 24 for the title, and end at
    // 160; another 16 of padding makes 176. Two bars share 400 - 32 - 6 = 362, which is 181 each.
    const SkeletonLayout chart = SkeletonChart::layout(120, {0.4, 1.0}, 400);
    const auto blocks = chart.blocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], QRectF(16, 16, 160, 12));
    EXPECT_DOUBLE_EQ(blocks[1].height(), 48);
    EXPECT_DOUBLE_EQ(blocks[2].height(), 120);
    EXPECT_DOUBLE_EQ(blocks[1].bottom(), blocks[2].bottom());
    EXPECT_DOUBLE_EQ(blocks[2].bottom(), 16 + 24 + 120);
    EXPECT_DOUBLE_EQ(blocks[1].width(), (400 - 32 - 6) / 2.0);
    EXPECT_EQ(chart.height, 16 + 24 + 120 + 16);
}

TEST(SkeletonLayoutTest, MetricCardsShareTheWidthAndTheDetailPageStacksItsParts)
{
    // Three cards with two gaps of 16 leave 332 - 32 = 300, so each is 100 wide and the second
    // starts at 116.
    const SkeletonLayout row = SkeletonMetricRow::layout(3, 332);
    std::vector<QRectF> cards;
    for (const auto &s : row.shapes)
        if (s.kind == SkeletonShape::Kind::Card)
            cards.push_back(s.rect);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[1], QRectF(116, 0, 100, 96));
    EXPECT_EQ(row.height, 96);

    const SkeletonLayout page = AppDetailSkeleton::layout(900);
    const auto blocks = page.blocks();
    EXPECT_EQ(blocks[0], QRectF(0, 0, 88, 88));
    EXPECT_EQ(blocks[1], QRectF(104, 0, 220, 18));
    // The parts are stacked with gaps of 24: 88 for the header, 96 for the metric cards, 300 for
    // the next part and 138 for the last one, 694 in all.
    EXPECT_EQ(page.height, 88 + 24 + 96 + 24 + 300 + 24 + (16 + 12 + 12 + 82 + 16));
}

TEST(SkeletonPulseTest, BlocksPulseBetweenFullAndDimOpacity)
{
    EXPECT_EQ(SkeletonStyle::pulseOpacity(0), 1.0);
    EXPECT_NEAR(SkeletonStyle::pulseOpacity(900), 0.55, 1e-6);
    // One pulse takes 1800: down to 0.55 at 900 and back to full. At 450 the opacity is near the
    // midpoint (1 + 0.55) / 2 = 0.775, and 1350 mirrors 450.
    EXPECT_NEAR(SkeletonStyle::pulseOpacity(450), 0.775, 0.02);
    EXPECT_NEAR(SkeletonStyle::pulseOpacity(1800), 1.0, 1e-6);
    EXPECT_NEAR(SkeletonStyle::pulseOpacity(1350), SkeletonStyle::pulseOpacity(450), 1e-6);
}

class SkeletonViewTest : public KitTest {};

TEST_F(SkeletonViewTest, OneClockDrivesEveryPulseAndStopsWhenNothingPulses)
{
    PulseClock &clock = PulseClock::shared();
    // The clock is shared by the whole process, so the counts below are right only if no earlier
    // widget is still subscribed.
    ASSERT_EQ(clock.subscribers(), 0);
    {
        Stage stage;
        auto *panel = new SkeletonPanel(3);
        auto *chart = new SkeletonChart(80, {0.3, 0.6, 0.9});
        stage.column()->addWidget(panel);
        stage.column()->addWidget(chart);
        renderToPNG(stage, QStringLiteral("skeleton-pulse"), QSize(400, 320));
        // Each view counts once, however many blocks it draws: the chart with three bars is one
        // subscriber.
        EXPECT_EQ(clock.subscribers(), 2);
        EXPECT_EQ(clock.state(), QAbstractAnimation::Running);
        EXPECT_EQ(panel->blockOpacity(), 1.0);
        animations().step(900);
        EXPECT_NEAR(panel->blockOpacity(), 0.55, 0.03);
        EXPECT_NEAR(chart->blockOpacity(), 0.55, 0.03);

        chart->hide();
        EXPECT_EQ(clock.subscribers(), 1);
        // The clock runs on for the panel while the chart is hidden and reaches 1350. If the chart
        // followed that shared phase it would reappear near 0.775 and not at 1.0.
        animations().step(450);
        chart->show();
        EXPECT_EQ(chart->blockOpacity(), 1.0) << "a block that reappears starts afresh";
    }
    EXPECT_EQ(clock.subscribers(), 0);
    EXPECT_EQ(clock.state(), QAbstractAnimation::Stopped);
}

TEST_F(SkeletonViewTest, WithReducedMotionNothingPulses)
{
    // The second value asks for reduced motion. The views must then not start the clock at all,
    // and stay at full opacity as time passes.
    KitEnvironment::desktop().set({std::nullopt, true});
    Stage stage;
    auto *rows = new SkeletonRows({});
    stage.column()->addWidget(rows);
    renderToPNG(stage, QStringLiteral("skeleton-still"), QSize(400, 320));
    EXPECT_FALSE(rows->isPulsing());
    EXPECT_EQ(PulseClock::shared().state(), QAbstractAnimation::Stopped);
    animations().step(900);
    EXPECT_EQ(rows->blockOpacity(), 1.0);
    // Setting the defaults again must start the pulse in the existing widget without rebuilding
    // it. It also clears the shared setting for later tests.
    KitEnvironment::desktop().set({});
    EXPECT_TRUE(rows->isPulsing());
}

TEST_F(SkeletonViewTest, PlaceholdersInBothAppearances)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        Stage stage;
        stage.column()->addWidget(new SkeletonStatus(QStringLiteral("Fetching rankings…")));
        stage.column()->addWidget(new SkeletonMetricRow(3));
        SkeletonRows::Options options;
        options.count = 4;
        stage.column()->addWidget(new SkeletonRows(options));
        stage.column()->addWidget(new SkeletonChart(90, {0.35, 0.6, 0.45, 0.8, 1.0, 0.7, 0.5}));
        stage.column()->addWidget(new SkeletonBlock(180, 12, 4));
        const QImage image = renderToPNG(stage, QStringLiteral("skeletons") + suffix, QSize(640, 720));
        const bool dark = Theme::shared().isDark();
        auto *rows = stage.findChild<SkeletonRows *>();
        // A card's surface, and the first row's icon block.
        EXPECT_EQ(rgbAt(image, rows->mapTo(&stage, QPoint(rows->width() - 4, 26))), dark ? 0x1F1F1Fu : 0xFFFFFFu);
        // The icon starts at 12 and is 32 wide, so x = 28 is its centre, and y = 26 is the middle
        // of a row of 52. The sample above it lies 4 from the right edge, inside the trailing
        // padding.
        EXPECT_EQ(rgbAt(image, rows->mapTo(&stage, QPoint(28, 26))), dark ? 0x303030u : 0xE7E7E7u);
        EXPECT_EQ(rows->accessibleName(), "Loading");

        // The detail page is only rendered here, on a wider stage of its own; no pixel of it is
        // checked.
        Stage page;
        page.column()->addWidget(new AppDetailSkeleton);
        renderToPNG(page, QStringLiteral("skeleton-app-detail") + suffix, QSize(900, 760));
    });
}

} // namespace
