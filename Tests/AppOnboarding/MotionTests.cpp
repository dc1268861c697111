/*
 * Checks the onboarding animations in two ways: pure values such as the blur-fade look, the timing
 * curve and the count-up text are asserted directly, while widgets are driven through time with
 * animations.step(). Steps add up within a test, so each assertion holds for the total time so
 * far. The widget tests share the fixture, because the Reduce Motion setting they depend on lives
 * in the one shared Theme.
 */
#include "Kit/Theme.h"
#include "Onboarding/OnboardingMotion.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Orvane::Testing {
namespace {

class MotionTest : public testing::Test {
protected:
    void SetUp() override { Theme::shared().setReduceMotion(false); }
    // Two tests switch Reduce Motion on and leave it on, so it is reset here as well as in SetUp;
    // otherwise later tests using the shared Theme would skip their animations.
    void TearDown() override { Theme::shared().setReduceMotion(false); }
    ManualAnimationDriver animations;
};

TEST(BlurFadeLook, FadesBlursAndShrinksWithProgress)
{
    EXPECT_EQ(BlurFade::at(0), (BlurFade{1, 0, 1}));
    const BlurFade half = BlurFade::at(0.5);
    EXPECT_DOUBLE_EQ(half.opacity, 0.5);
    EXPECT_DOUBLE_EQ(half.blurRadius, 8);
    // Scale falls by 0.035 over the whole fade, so halfway it is 1 - 0.035 * 0.5 = 0.9825.
    EXPECT_DOUBLE_EQ(half.scale, 0.9825);
    EXPECT_DOUBLE_EQ(BlurFade::at(1).opacity, 0);
    EXPECT_DOUBLE_EQ(BlurFade::at(1).scale, 0.965);
}

TEST(OnboardingTimingCurve, StartsQuicklyAndSettlesInSixTenths)
{
    const Motion motion = OnboardingTiming::transition();
    EXPECT_EQ(motion.duration(), 600);
    // A quarter of 600 ms is 150 ms, and by then more than 60% of the change must be done; a
    // linear curve would give 0.25.
    EXPECT_GT(motion.valueAt(0.25), 0.6);
    EXPECT_LT(motion.valueAt(0.75), 1.0);
    EXPECT_DOUBLE_EQ(motion.valueAt(1), 1.0);
}

TEST(BlurredImage, KeepsColourAndSpreadsIt)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the image is read. The square covers pixels 15 to 24 on both axes.
    QPainter(&image).fillRect(QRect(15, 15, 10, 10), QColor(200, 0, 0));
    const QImage blurred = blurredImage(image, 8);
    // Column 12 lies three pixels left of the square, so any alpha here comes from the blur alone.
    const QColor edge = blurred.pixelColor(12, 20);
    EXPECT_GT(edge.alpha(), 0) << "spreads beyond the square";
    EXPECT_LT(blurred.pixelColor(20, 20).alpha(), 255) << "softens the middle";
    EXPECT_EQ(edge.green(), 0) << "channels stay apart";
    EXPECT_EQ(edge.blue(), 0);
    EXPECT_NEAR(edge.red(), 200, 3) << "the colour itself is kept, only its coverage spreads";
    EXPECT_EQ(blurredImage(image, 0), image);
}

TEST(CountUpText, RoundsHalvesAwayFromZeroAndSkipsWhatDoesNotFit)
{
    // 1e19 exceeds the largest signed 64-bit integer, about 9.22e18, and NaN and infinity have no
    // integer value at all.
    const struct {
        double value;
        const char *text;
    } cases[] = {{1.5, "2"}, {-1.5, "-2"}, {1234, "1234"}, {0.49, "0"},
                 {std::numeric_limits<double>::quiet_NaN(), ""},
                 {std::numeric_limits<double>::infinity(), ""}, {1e19, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(CountUp::countingText(c.value), QString::fromUtf8(c.text)) << c.value;
    EXPECT_EQ(CountUp::countingText(7, [](std::int64_t n) { return QString::number(n) + "%"; }), "7%");
}

TEST_F(MotionTest, CountUpCountsOnceWithAnEaseOut)
{
    CountUp count(73, 0, 1.3);
    EXPECT_EQ(count.text(), "0");
    count.show();
    animations.step(650);
    const int halfway = count.text().toInt();
    // Integer division makes the bound 36, so the count must have reached at least 37 at half of
    // its 1.3 seconds.
    EXPECT_GT(halfway, 73 / 2) << "quick at first";
    EXPECT_LT(halfway, 73);
    // The total is now 1350 ms, just past the 1300 ms duration.
    animations.step(700);
    EXPECT_EQ(count.text(), "73");
    count.setTarget(10);
    count.hide();
    count.show();
    animations.step(1400);
    EXPECT_EQ(count.text(), "73") << "the count runs once for the life of the view";
}

TEST_F(MotionTest, UnderReduceMotionEveryPieceShowsItsEndAtOnce)
{
    // Set before the pieces are built, since they are expected at their end values with no show()
    // and no step.
    Theme::shared().setReduceMotion(true);
    CountUp count(73, 0, 1.3);
    EXPECT_EQ(count.text(), "73");
    QWidget item;
    const Entrance *entrance = Entrance::staggered(&item, 3, 0.1, 12);
    EXPECT_TRUE(entrance->entered());
    EXPECT_EQ(item.graphicsEffect(), nullptr);
    RotatingLine line({"a", "b"}, 1.8);
    line.advance();
    EXPECT_EQ(line.text(), "b");
}

TEST_F(MotionTest, StaggeredItemsStartOneStepApartFromBelow)
{
    QWidget page;
    page.resize(200, 200);
    QList<QLabel *> items;
    QList<Entrance *> entrances;
    for (int k = 0; k < 5; ++k) {
        items.append(new QLabel("item", &page));
        entrances.append(Entrance::staggered(items.last(), k, 0.1, 12));
        EXPECT_EQ(entrances.last()->delay(), 100 * k);
    }
    EXPECT_DOUBLE_EQ(entrances[2]->effect()->opacity(), 0);
    EXPECT_DOUBLE_EQ(entrances[2]->effect()->offset(), 12);
    page.show();
    // At 160 ms item 0 is under way, while item 2 still has 40 ms of its 200 ms delay left.
    animations.step(160);
    EXPECT_GT(entrances[0]->effect()->opacity(), 0) << "item 0 starts at once";
    EXPECT_DOUBLE_EQ(entrances[2]->effect()->opacity(), 0) << "item 2 waits 0.2 s";
    // At 280 ms in total, item 2 is 80 ms into its entrance.
    animations.step(120);
    EXPECT_GT(entrances[2]->effect()->opacity(), 0);
    EXPECT_LT(entrances[2]->effect()->offset(), 12);
    animations.step(3000);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(entrances[k]->entered());
        EXPECT_EQ(items[k]->graphicsEffect(), nullptr) << "settled items draw themselves";
    }
}

TEST_F(MotionTest, FlyInSharpensFromABlurAfterItsDelay)
{
    QLabel item("item");
    const Entrance *entrance = Entrance::flyIn(&item, 3);
    EXPECT_EQ(entrance->delay(), 360);
    EXPECT_DOUBLE_EQ(entrance->effect()->blurRadius(), 6);
    item.show();
    // Stops 10 ms short of the 360 ms delay, so the item must still be fully transparent.
    animations.step(350);
    EXPECT_DOUBLE_EQ(entrance->effect()->opacity(), 0);
    animations.step(260);
    EXPECT_GT(entrance->effect()->opacity(), 0);
    EXPECT_LT(entrance->effect()->blurRadius(), 6);
    animations.step(400);
    EXPECT_TRUE(entrance->entered());
}

TEST_F(MotionTest, RotatingLineCyclesWhileShown)
{
    RotatingLine line({"one", "two", "three"}, 1.8);
    EXPECT_EQ(line.timer().interval(), 1800);
    EXPECT_EQ(line.accessibleName(), "Loading");
    EXPECT_FALSE(line.timer().isActive());
    line.show();
    EXPECT_TRUE(line.timer().isActive());
    QStringList seen{line.text()};
    // Calls advance() directly instead of waiting for the timer; the third call wraps round to the
    // first text.
    for (int i = 0; i < 3; ++i) {
        line.advance();
        seen.append(line.text());
    }
    EXPECT_EQ(seen, QStringList({"one", "two", "three", "one"}));
    line.hide();
    EXPECT_FALSE(line.timer().isActive());
    RotatingLine single({"only"}, 1);
    single.advance();
    EXPECT_EQ(single.text(), "only");
    // The index goes on counting past the end of the list, so it is not itself a valid position in
    // the texts.
    EXPECT_EQ(single.index(), 1);
}

TEST_F(MotionTest, HostSwapsPagesWithATransitionUnlessReduced)
{
    BlurFadeHost host;
    host.resize(300, 200);
    host.show();
    // QPointer becomes null when the label is deleted, which lets the test see that the host has
    // disposed of the replaced page.
    QPointer<QWidget> first = new QLabel("first");
    host.setPage(first);
    EXPECT_FALSE(host.transitioning()) << "nothing to fade from";
    host.setPage(new QLabel("second"));
    EXPECT_TRUE(host.transitioning());
    // 650 ms outlasts the 600 ms transition.
    animations.step(650);
    EXPECT_FALSE(host.transitioning());
    settle();
    EXPECT_TRUE(first.isNull()) << "the old page is gone";
    EXPECT_EQ(host.current()->geometry(), host.rect());

    Theme::shared().setReduceMotion(true);
    // A page is already showing, so here the missing transition is due to Reduce Motion, not to
    // having nothing to fade from.
    host.setPage(new QLabel("third"));
    EXPECT_FALSE(host.transitioning());
}

} // namespace
} // namespace Orvane::Testing
