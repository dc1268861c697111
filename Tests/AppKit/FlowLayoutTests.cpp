/*
 * Checks the flow arithmetic first on plain sizes, then on live widgets that use it.
 * FlowLayout::measure() gives the size a set of items needs and FlowLayout::arrange() gives their
 * rectangles; both need no widget, so exact numbers can be compared. The widget tests then confirm
 * that the layout, the chips and the icon strip end up with the same kind of result on screen. The
 * two functions differ on purpose: measuring counts the spacing after the last item of a line,
 * placing does not.
 */
#include "KitTestSupport.h"

#include "Kit/FlowChips.h"
#include "Kit/FlowLayout.h"
#include "AppWidgets/IconStrip.h"

#include <QMap>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

QList<QSizeF> sizes(std::initializer_list<std::pair<qreal, qreal>> list)
{
    QList<QSizeF> out;
    for (const auto &[w, h] : list)
        out << QSizeF(w, h);
    return out;
}

TEST(FlowLayoutGeometryTest, MeasureWrapsAndCountsTheTrailingSpacing)
{
    // Each item adds its width and the spacing, so one of 50 measures 56, and the total is capped
    // at the given width: 260 becomes 250. Whether an item fits is judged without its own trailing
    // spacing: 110 + 140 = 250 stays, 110 + 141 wraps. With no width the limit is 600: 306 + 286 =
    // 592, and 10 more would make 602, so the third item wraps.
    const struct {
        const char *name;
        QList<QSizeF> items;
        std::optional<qreal> width;
        qreal spacing;
        QSizeF expected;
    } cases[] = {
        {"no children", {}, 300, 6, {0, 0}},
        {"one child", sizes({{50, 20}}), 300, 6, {56, 20}},
        {"two share a line, the third wraps", sizes({{100, 20}, {100, 24}, {100, 18}}), 250, 10, {220, 24 + 10 + 18}},
        {"exactly filling the rest stays", sizes({{100, 20}, {140, 20}}), 250, 10, {250, 20}},
        {"one point more wraps", sizes({{100, 20}, {141, 20}}), 250, 10, {151, 50}},
        {"wider than the whole width stands alone", sizes({{40, 10}, {400, 30}, {40, 10}}), 250, 6, {250, 10 + 6 + 30 + 6 + 10}},
        {"no proposal wraps at 600", sizes({{300, 20}, {280, 20}, {10, 20}}), std::nullopt, 6, {592, 46}},
        {"no proposal, still one line", sizes({{300, 20}, {280, 20}}), std::nullopt, 6, {592, 20}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FlowLayout::measure(c.items, c.width, c.spacing), c.expected) << c.name;
}

TEST(FlowLayoutGeometryTest, ArrangePlacesLinesLeftOrRight)
{
    const QList<QSizeF> three = sizes({{100, 20}, {100, 24}, {100, 18}});
    // The bounds run from x = 10 to 260. The second item starts at 10 + 100 + 10 = 120, the third
    // would end at 330 and wraps to y = 5 + 24 + 10 = 39. Aligned right, the first line is 210
    // wide and starts at 260 - 210 = 50.
    const QRectF bounds(10, 5, 250, 200);
    EXPECT_EQ(FlowLayout::arrange(three, bounds, 10, false),
              (QList<QRectF>{{10, 5, 100, 20}, {120, 5, 100, 24}, {10, 39, 100, 18}}))
        << "tops aligned; the next line under the tallest item";
    EXPECT_EQ(FlowLayout::arrange(three, bounds, 10, true),
              (QList<QRectF>{{50, 5, 100, 20}, {160, 5, 100, 24}, {160, 39, 100, 18}}))
        << "each line ends at the right edge";

    const QList<QSizeF> wide = sizes({{400, 30}});
    EXPECT_EQ(FlowLayout::arrange(wide, bounds, 6, false), (QList<QRectF>{{10, 5, 400, 30}}));
    // The right edge still holds for an item that is too wide: 260 - 400 = -140.
    EXPECT_EQ(FlowLayout::arrange(wide, bounds, 6, true), (QList<QRectF>{{-140, 5, 400, 30}}))
        << "overhangs to the left";
    EXPECT_TRUE(FlowLayout::arrange({}, bounds, 6, false).isEmpty());

    // Placement wraps at the width it is given, whatever the size query assumed.
    const QList<QSizeF> four = sizes({{300, 20}, {280, 20}, {10, 20}, {10, 20}});
    // With 700 to fill, the third item ends at 602 and stays on the line, although a limit of 600
    // would wrap it. The fourth follows at 592 + 10 + 6 = 608.
    const QList<QRectF> placed = FlowLayout::arrange(four, QRectF(0, 0, 700, 100), 6, false);
    EXPECT_EQ(placed[2], QRectF(592, 0, 10, 20));
    EXPECT_EQ(placed[3], QRectF(608, 0, 10, 20));
}

// A child of a fixed preferred size.
class Block final : public QWidget {
public:
    explicit Block(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

class FlowWidgetsTest : public KitTest {};

TEST_F(FlowWidgetsTest, TheLayoutPlacesWidgetsAndReportsItsHeightForAWidth)
{
    QWidget host;
    auto *flow = new FlowLayout(10, false, &host);
    QList<Block *> blocks;
    for (int i = 0; i < 3; ++i) {
        // Heights of 20, 22 and 24, so the height of a line shows which block set it.
        blocks << new Block(QSize(100, 20 + 2 * i));
        flow->addWidget(blocks.last());
    }
    auto *hidden = new Block(QSize(500, 80));
    flow->addWidget(hidden);
    // A hidden child must take no room. Had its 500 by 80 counted, the heights below would be
    // larger.
    hidden->hide();
    // At 250 two blocks share the first line, as 100 + 10 + 100 = 210, and the third wraps below
    // the 22 px one. At 400 all three fit on one line.
    EXPECT_EQ(flow->heightForWidth(250), 22 + 10 + 24);
    EXPECT_EQ(flow->heightForWidth(400), 24);
    // Three times 110, so the spacing after the last block is part of the hint.
    EXPECT_EQ(flow->sizeHint(), QSize(330, 24));
    host.resize(250, 100);
    host.show();
    // The layout is applied through events, so the geometry is read only after they have run.
    QApplication::processEvents();
    EXPECT_EQ(blocks[0]->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(blocks[1]->geometry(), QRect(110, 0, 100, 22));
    EXPECT_EQ(blocks[2]->geometry(), QRect(0, 32, 100, 24));
}

TEST_F(FlowWidgetsTest, ChipsWrapInBothAppearances)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        Stage stage;
        auto *chips = new FlowChips({"meditation", "sleep sounds", "calm", "breathing exercises", "mindfulness",
                                     "white noise", "focus timer", "anxiety relief", "yoga"});
        // Too narrow for all nine chips, which forces the wrapping checked below.
        chips->setFixedWidth(300);
        auto *trailing = new FlowChips({"habit", "streaks", "daily planner", "journal", "to do list"}, true);
        trailing->setFixedWidth(300);
        stage.column()->addWidget(chips);
        stage.column()->addWidget(trailing);
        const QImage image = renderToPNG(stage, QStringLiteral("flow-chips") + suffix, QSize(360, 260));
        ASSERT_EQ(chips->chips().size(), 9);
        EXPECT_EQ(chips->height(), chips->flowLayout()->heightForWidth(300)) << "as high as its lines";
        const QWidget *first = chips->chips().first();
        EXPECT_EQ(first->height(), first->sizeHint().height());
        EXPECT_EQ(first->pos(), QPoint(0, 0));
        const QWidget *second = chips->chips()[1];
        EXPECT_EQ(second->x(), first->width() + 6);
        EXPECT_GT(chips->chips().last()->y(), 0) << "wrapped";
        // Every line of the trailing set ends at the right edge.
        QMap<int, int> ends;
        // Chips of one line share their y, so y serves as the key and the map keeps the furthest
        // right edge of each line. A line not seen before starts from 0.
        for (QWidget *chip : trailing->chips())
            ends[chip->y()] = std::max(ends.value(chip->y()), chip->x() + chip->width());
        // With a single line, the check below would say nothing about wrapped ones.
        EXPECT_GT(ends.size(), 1);
        for (int end : ends)
            EXPECT_EQ(end, 300);
        // 2 px below the chip's top edge, above its text.
        const QPoint inChip = first->mapTo(&stage, QPoint(first->width() / 2, 2));
        EXPECT_EQ(rgbAt(image, inChip), Theme::shared().isDark() ? 0x262626u : 0xF8F8F8u);
    });
}

TEST_F(FlowWidgetsTest, TheIconStripShowsTheFirstTenApps)
{
    QList<AppRow> apps;
    // Twelve apps, two more than the strip shows, named "A App" to "L App"; the fourth is
    // therefore "D App".
    for (int i = 0; i < 12; ++i) {
        AppRow app;
        app.id = 1000 + i;
        app.name = QStringLiteral("%1 App").arg(QChar('A' + i));
        apps << app;
    }
    Stage stage;
    auto *strip = new IconStrip(apps);
    auto *empty = new IconStrip(QList<AppRow>());
    stage.addRow()->addWidget(strip);
    stage.addRow()->addWidget(empty);
    renderToPNG(stage, QStringLiteral("icon-strip"), QSize(320, 100));
    ASSERT_EQ(strip->icons().size(), 10);
    EXPECT_EQ(strip->icons()[3]->toolTip(), "D App");
    EXPECT_EQ(strip->icons()[0]->size(), QSize(20, 20));
    EXPECT_EQ(strip->icons()[1]->x() - strip->icons()[0]->x(), 24);
    // Ten icons with nine gaps between them make 236. Unlike the flow measure, nothing is added
    // after the last one.
    EXPECT_EQ(strip->sizeHint().width(), 10 * 20 + 9 * 4);
    // An empty list gives a strip of no width, not one with stray spacing.
    EXPECT_TRUE(empty->icons().isEmpty());
    EXPECT_EQ(empty->sizeHint().width(), 0);
}

} // namespace
