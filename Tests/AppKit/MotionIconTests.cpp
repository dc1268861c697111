/*
 * Checks motion curves, a value animated along them, icon drawing and two painting helpers through
 * sampled numbers and pixels. Curves are read at fractions of their run, while the animated value
 * moves as the test steps its animation clock, so the timing results do not hang on real time. The
 * icon and painting tests draw into small images and look at alpha and colour at chosen points,
 * with bounds loose enough for antialiasing.
 */
#include "KitTestSupport.h"

#include "Kit/Icons.h"
#include "Kit/Motion.h"
#include "Kit/Painting.h"

#include <QImage>
#include <QPainter>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(MotionTest, CurvesStartAtZeroAndEndExactlyAtOne)
{
    // valueAt() takes the fraction of the run from 0 to 1, not a time. The start may be off by
    // rounding, but the end must be exactly 1.0, or an animation would stop just short of its
    // target.
    for (const Motion &motion : {Motion::easeOut(0.2), Motion::easeInOut(0.9), Motion::spring(0.32, 0.86),
                                 Motion::spring(0.3, 0.8), Motion::spring(0.4, 1.0)}) {
        EXPECT_NEAR(motion.valueAt(0), 0, 1e-9);
        EXPECT_EQ(motion.valueAt(1), 1.0);
        EXPECT_GT(motion.duration(), 0);
    }
    // The factories take seconds and duration() gives milliseconds, so 0.12 becomes 120.
    EXPECT_EQ(Motion::easeOut(0.12).duration(), 120);
    EXPECT_TRUE(Motion::none().isNone());
    // Ease-out covers most of the way early; ease-in-out is symmetric about the middle.
    EXPECT_GT(Motion::easeOut(0.2).valueAt(0.5), 0.65);
    EXPECT_NEAR(Motion::easeInOut(0.9).valueAt(0.5), 0.5, 0.01);
}

TEST(MotionTest, AnUnderdampedSpringOvershootsALittleAndSettles)
{
    const Motion spring = Motion::spring(0.32, 0.86);
    // It settles in roughly half a second and its last stretch is within a thousandth.
    EXPECT_GT(spring.duration(), 350);
    EXPECT_LT(spring.duration(), 600);
    // Just before the end the curve is already within 0.002, so the exact 1.0 at the end makes no
    // visible jump.
    EXPECT_NEAR(spring.valueAt(0.999), 1.0, 2e-3);
    qreal peak = 0;
    for (int i = 0; i <= 100; ++i)
        peak = std::max(peak, spring.valueAt(i / 100.0));
    // Across 101 samples the peak has to pass the target, but by less than one percent of the
    // travel.
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.01);
    // Critically damped: never past the target.
    for (int i = 0; i <= 100; ++i)
        EXPECT_LE(Motion::spring(0.3, 1.0).valueAt(i / 100.0), 1.0 + 1e-9);
}

class AnimatedValueTest : public KitTest {};

TEST_F(AnimatedValueTest, MovesOnlyWithTheAnimationClockAndJumpsWithoutMotion)
{
    QObject owner;
    int frames = 0;
    AnimatedValue value(&owner, [&] { ++frames; });
    value.animateTo(1, Motion::easeOut(0.2));
    EXPECT_TRUE(value.isRunning());
    // Letting pending work run must not carry the value along; that takes a step of the animation
    // clock.
    settle();
    const qreal before = value.value();
    EXPECT_LT(before, 0.2);
    // 96 of 200 ms is 48% of the run, yet ease-out is already past half the distance.
    animations().step(96);
    EXPECT_GT(value.value(), 0.5);
    EXPECT_LT(value.value(), 1.0);
    // This brings the total to 296 ms, past the 200 ms run, so the value must stop at exactly 1
    // and not run on.
    animations().step(200);
    EXPECT_EQ(value.value(), 1.0);
    EXPECT_FALSE(value.isRunning());
    EXPECT_GT(frames, 3);

    // Without motion the target is reached inside the call, with no clock step needed.
    value.animateTo(0, Motion::none());
    EXPECT_EQ(value.value(), 0.0);
    EXPECT_FALSE(value.isRunning());
}

TEST(IconTest, EveryTableEntryHasItsSymbolNameAndADrawing)
{
    for (const auto &entry : IconTable::entries) {
        EXPECT_EQ(Icons::symbolName(entry.icon), QLatin1String(entry.symbol));
        EXPECT_EQ(Icons::fromSymbolName(QLatin1String(entry.symbol)), entry.icon);
        const QImage image = Icons::pixmap(entry.icon, 24, QColor(0x1F66E5)).toImage();
        // A fatal check, because the loops below read a full 24 by 24 pixels.
        ASSERT_EQ(image.size(), QSize(24, 24)) << entry.symbol;
        int inked = 0;
        bool onlyTheColour = true;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Faint edge pixels are skipped: at low alpha the stored colour can be rounded too
                // far to compare.
                if (c.alpha() > 200) {
                    ++inked;
                    onlyTheColour = onlyTheColour && near(c.rgb() & 0xFFFFFF, 0x1F66E5, 4);
                }
            }
        EXPECT_GT(inked, 10) << entry.symbol;
        EXPECT_TRUE(onlyTheColour) << entry.symbol;
    }
    // Lookup is exact: an unknown name gives nullopt, and so does one with a different capital.
    EXPECT_EQ(Icons::fromSymbolName("gearshape.2.fill"), std::nullopt);
    EXPECT_EQ(Icons::fromSymbolName("Xmark"), std::nullopt);
    EXPECT_EQ(Icons::symbolName(Icon::ExclamationmarkTriangleFill), "exclamationmark.triangle.fill");
}

TEST(IconTest, AHeavierWeightDrawsMoreInk)
{
    const auto ink = [](Icons::Weight weight) {
        const QImage image = Icons::pixmap(Icon::Xmark, 20, Qt::black, weight).toImage();
        qint64 sum = 0;
        // Summing alpha instead of counting pixels also catches a stroke that grows by a fraction
        // of a pixel.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += image.pixelColor(x, y).alpha();
        return sum;
    };
    EXPECT_LT(ink(Icons::Weight::Regular), ink(Icons::Weight::Semibold));
}

TEST(PaintingTest, AShadowIsSoftAndMovedByItsOffset)
{
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&image);
        // The shape covers y 30 to 70 and moves down by 8, so its shadow is centred on 38 to 78.
        // The probe at 82 is 4 below that, 74 is 4 inside it, and 26 is 12 above it.
        Painting::shadow(painter, QRectF(30, 30, 60, 40), 9, Qt::black, 12, QPointF(0, 8));
    }
    const auto alpha = [&](int x, int y) { return image.pixelColor(x, y).alpha(); };
    EXPECT_GT(alpha(60, 58), 240);   // inside the moved shape
    EXPECT_GT(alpha(60, 82), 20);    // soft below the shape's bottom (78)
    EXPECT_LT(alpha(60, 82), 200);
    EXPECT_LT(alpha(60, 26), alpha(60, 74)); // moved down: weaker above the shape than below
    EXPECT_EQ(alpha(2, 2), 0);
}

TEST(PaintingTest, ContinuousCornersStayInsideTheRectangleAndFallBackForCapsules)
{
    const QRectF rect(0, 0, 100, 30);
    const QPainterPath path = Painting::continuousRect(rect, 9);
    EXPECT_TRUE(rect.contains(path.boundingRect()));
    EXPECT_TRUE(path.contains(QPointF(50, 15)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    // A corner bends more gently than a circle: it takes more of the edge.
    QPainterPath circle;
    circle.addRoundedRect(rect, 9, 9);
    // At x = 8 a circle of radius 9 has its edge at 9 - sqrt(81 - 1), about 0.06, so y = 0.15 is
    // inside it. The continuous corner is still curving there and leaves the point out.
    EXPECT_TRUE(circle.contains(QPointF(8, 0.15)));
    EXPECT_FALSE(path.contains(QPointF(8, 0.15)));
    // A radius of 15 is more than half the height of 20, and the path must still reach all four
    // sides.
    EXPECT_EQ(Painting::continuousRect(QRectF(0, 0, 40, 20), 15).boundingRect(), QRectF(0, 0, 40, 20));
}

} // namespace
