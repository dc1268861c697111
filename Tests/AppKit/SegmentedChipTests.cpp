/*
 * Checks the segmented control and the chip through their size hints, geometry, signals and
 * rendered pixels. The size tests ask a free-standing control for its measurements. The
 * interaction and colour tests place controls on a Stage and render it before they read
 * rectangles, send events or sample colours. Slides and fades move on through animations().step,
 * so a test can stop in the middle of a transition. The appearance tests run one body through
 * inBothAppearances and pick the expected colour from Theme::shared().isDark().
 */
#include "KitTestSupport.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HChip.h"
#include "Kit/HSegmented.h"
#include "Support/Storefronts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class HSegmentedTest : public KitTest {
protected:
    // Returns a control without a parent, so the caller has to give it an owner: the size test
    // holds it in a unique_ptr, the others add it to a row of a Stage. The numbers 7 and 30 are
    // the values that selection() and activated carry, not segment positions.
    static HSegmented *ranges()
    {
        return new HSegmented({{7, QStringLiteral("Last 7 days")}, {30, QStringLiteral("Last 30 days")}});
    }
};

TEST_F(HSegmentedTest, SegmentsFollowTheControlSize)
{
    std::unique_ptr<HSegmented> control(ranges());
    EXPECT_EQ(control->sizeHint().height(), 32);
    HButton button(QStringLiteral("Go"));
    // No layout sizes this button, so it takes its own hint before frameRect() is read.
    button.resize(button.sizeHint());
    EXPECT_EQ(control->sizeHint().height(), button.frameRect().height()) << "as high as a regular button";
    control->setControlSize(ControlSize::Small);
    const QList<QRectF> rects = control->segmentRects();
    ASSERT_EQ(rects.size(), 2);
    // A small segment is 20 high with a margin of 3 above and below, which makes the 26 of the
    // size hint checked further down.
    EXPECT_EQ(rects[0].height(), 20);
    EXPECT_EQ(rects[0].top(), 3);
    EXPECT_EQ(rects[0].left(), 3);
    // These are QRectF, whose right() is left plus width, so the 2 is the full gap between the
    // segments.
    EXPECT_EQ(rects[1].left(), rects[0].right() + 2);
    const qreal title = QFontMetricsF(Fonts::system(12, QFont::DemiBold)).horizontalAdvance(QStringLiteral("Last 7 days"));
    // The title has a padding of 8 on both sides and the sum is rounded up: an advance of 70.3
    // would give ceil(86.3) = 87. Measuring with another weight than DemiBold would give a
    // different width.
    EXPECT_EQ(rects[0].width(), std::ceil(title + 2 * 8));
    EXPECT_EQ(control->sizeHint(), QSize(int(rects[1].right()) + 3, 26));
    control->setControlSize(ControlSize::Large);
    EXPECT_EQ(control->segmentRects()[0].height(), 34);
}

TEST_F(HSegmentedTest, AClickReportsTheValueAndThePillSlides)
{
    Stage stage;
    auto *control = ranges();
    // Selecting before the signal is connected and before the first render leaves the pill at rest
    // on the first segment and the list of reports empty.
    control->setSelection(7);
    stage.addRow()->addWidget(control);
    renderToPNG(stage, QStringLiteral("segmented-slide"), QSize(300, 80));
    QList<QVariant> activated;
    QObject::connect(control, &HSegmented::activated, [&](const QVariant &v) { activated << v; });
    const QList<QRectF> rects = control->segmentRects();
    EXPECT_EQ(control->pillRect(), rects[0]);

    QTest::mouseClick(control, Qt::LeftButton, {}, rects[1].center().toPoint());
    EXPECT_EQ(activated, (QList<QVariant>{30}));
    EXPECT_EQ(control->selection(), 30);
    // A step of 48 must leave the pill under way: past the left edge of the first segment and less
    // than 1 beyond that of the second. The step of 800 then completes the slide, which is why the
    // exact comparison after it can hold.
    animations().step(48);
    const QRectF moving = control->pillRect();
    EXPECT_GT(moving.left(), rects[0].left());
    EXPECT_LT(moving.left(), rects[1].left() + 1);
    animations().step(800);
    EXPECT_EQ(control->pillRect(), rects[1]);

    QTest::mouseClick(control, Qt::LeftButton, {}, rects[1].center().toPoint());
    EXPECT_EQ(activated.size(), 2) << "clicking the selected segment reports it again";

    control->setSelection(7);
    EXPECT_EQ(control->pillRect(), rects[0]) << "a change from outside does not slide";
    // No segment carries the value 90, so the pill has nowhere to stand and its rectangle is empty
    // instead of staying on the segment for 7.
    control->setSelection(90);
    EXPECT_TRUE(control->pillRect().isEmpty());
}

TEST_F(HSegmentedTest, TheSelectedSegmentIsRaisedInBothAppearances)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        Stage stage;
        auto *range = ranges();
        range->setSelection(7);
        // Only the pixels of range are sampled below; stars and large are there to be seen in the
        // rendered picture at the other two sizes.
        auto *stars = new HSegmented({{0, QStringLiteral("All")}, {5, QStringLiteral("5★")}, {4, QStringLiteral("4★")},
                                      {3, QStringLiteral("3★")}, {2, QStringLiteral("2★")}, {1, QStringLiteral("1★")}});
        stars->setControlSize(ControlSize::Small);
        stars->setSelection(0);
        auto *large = ranges();
        large->setControlSize(ControlSize::Large);
        large->setSelection(30);
        auto *row = stage.addRow();
        row->addWidget(range);
        row->addWidget(new HButton(QStringLiteral("Export CSV")));
        stage.addRow()->addWidget(stars);
        stage.addRow()->addWidget(large);
        const QImage image = renderToPNG(stage, QStringLiteral("segmented") + suffix, QSize(420, 180));
        const bool dark = Theme::shared().isDark();
        const QRectF pill = range->pillRect();
        // Half the pill's height in from the left is past the rounded corner, and 3 down is above
        // the title, so the pixel shows the bare fill. The point for the unselected segment is
        // chosen in the same way.
        const QPoint inPill = range->mapTo(&stage, pill.topLeft().toPoint() + QPoint(int(pill.height() / 2), 3));
        EXPECT_EQ(rgbAt(image, inPill), dark ? 0x3A3A3Au : 0xFFFFFFu);
        const QRectF other = range->segmentRects()[1];
        const QPoint inTrack = range->mapTo(&stage, other.topLeft().toPoint() + QPoint(int(other.height() / 2), 2));
        EXPECT_EQ(rgbAt(image, inTrack), dark ? 0x262626u : 0xECECEFu);
    });
}

class HChipTest : public KitTest {};

TEST_F(HChipTest, ChipsAre26HighWithTheirPadding)
{
    HChip plain(QStringLiteral("Productivity"));
    const QFontMetricsF fm(Fonts::system(12, QFont::Medium));
    // The text advance is rounded up first and 22 added for both sides together: an advance of
    // 70.4 would give 71 + 22 = 93.
    EXPECT_EQ(plain.sizeHint(), QSize(int(std::ceil(fm.horizontalAdvance(QStringLiteral("Productivity")))) + 22, 26));
    HChip flag(QStringLiteral("US"), Storefronts::flag(QStringLiteral("US")));
    // A flag has to widen the chip by more than 5 over the same text alone, while the height stays
    // at 26.
    EXPECT_GT(flag.sizeHint().width(), HChip(QStringLiteral("US")).sizeHint().width() + 5);
    EXPECT_EQ(flag.sizeHint().height(), 26);
}

TEST_F(HChipTest, SelectionInvertsTheChipAndHoverTintsOnlyAnUnselectedOne)
{
    Stage stage;
    auto *row = stage.addRow(6);
    auto *selected = new HChip(QStringLiteral("All"));
    auto *plain = new HChip(QStringLiteral("Photo & Video"));
    selected->setSelected(true);
    row->addWidget(selected);
    row->addWidget(plain);
    int clicks = 0;
    QObject::connect(plain, &QAbstractButton::clicked, [&] { ++clicks; });
    renderToPNG(stage, QStringLiteral("chips-state"), QSize(300, 80));
    // Moves time on so that the colours are read in their settled state and not during a fade.
    animations().step(200);

    // Takes a new picture at each call, so it shows the state after the latest event or step. The
    // point is half the height in and 3 down, clear of the rounded end and of the title.
    const auto fillOf = [&](HChip *chip) {
        return rgbAt(picture(stage), chip->mapTo(&stage, QPoint(chip->height() / 2, 3)));
    };
    EXPECT_EQ(fillOf(selected), 0x171717u);
    EXPECT_EQ(fillOf(plain), 0xFFFFFFu);
    // The border of an unselected chip.
    EXPECT_TRUE(near(rgbAt(picture(stage), plain->mapTo(&stage, QPoint(plain->width() / 2, 0))), 0xDCDCE0, 14));

    const QPointF centre = QRectF(plain->rect()).center();
    // The event is sent straight to the widgets, so the hover does not depend on where the real
    // pointer is. Both chips get the same event, and only the unselected one may change its fill.
    QEnterEvent enter(centre, centre, plain->mapToGlobal(centre));
    QApplication::sendEvent(plain, &enter);
    QApplication::sendEvent(selected, &enter);
    animations().step(200);
    EXPECT_EQ(fillOf(plain), 0xF8F8F8u);
    EXPECT_EQ(fillOf(selected), 0x171717u);

    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(plain->isSelected()) << "the caller decides";
}

TEST_F(HChipTest, ChipRowsInBothAppearances)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        Stage stage;
        auto *categories = stage.addRow(6);
        for (const char *title : {"All", "Photo & Video", "Productivity", "Health & Fitness"}) {
            auto *chip = new HChip(QString::fromUtf8(title));
            // The titles are plain char pointers; wrapping them in QLatin1String compares the
            // text, where == on the pointers would compare addresses.
            chip->setSelected(QLatin1String(title) == QLatin1String("All"));
            categories->addWidget(chip);
        }
        auto *countries = stage.addRow(6);
        for (const char *code : {"US", "GB", "CA", "DE", "JP"}) {
            auto *chip = new HChip(QString::fromLatin1(code), Storefronts::flag(QString::fromLatin1(code)));
            // US, GB and DE are selected while CA and JP are not, so the row shows several
            // selected chips at once.
            chip->setSelected(QLatin1String(code) != QLatin1String("CA") && QLatin1String(code) != QLatin1String("JP"));
            countries->addWidget(chip);
        }
        animations().step(200);
        const QImage image = renderToPNG(stage, QStringLiteral("chips") + suffix, QSize(480, 120));
        // The chips were added in order, so the first one found is "All", the selected chip of the
        // upper row.
        auto *first = stage.findChildren<HChip *>().first();
        EXPECT_EQ(rgbAt(image, first->mapTo(&stage, QPoint(first->height() / 2, 3))),
                  Theme::shared().isDark() ? 0xEDEDEDu : 0x171717u);
    });
}

} // namespace
