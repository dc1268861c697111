// The dot-matrix meter: the renderer's grid and frames, and the bar's clock that runs only
// while something moves.
#include "KitTestSupport.h"

#include "Kit/DotMatrixBar.h"
#include "Kit/DotMatrixRenderer.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const std::vector<DotHue> hues{{0.349, 0.612, 1.0}, {0.639, 0.449, 1.0}, {0.436, 0.855, 0.453},
                               {0.982, 0.558, 0.233}};

std::unique_ptr<DotMatrixRenderer> renderer(double width, double scale = 2,
                                            std::function<double()> random = {})
{
    auto made = DotMatrixRenderer::make(width, scale, hues, true, std::move(random));
    EXPECT_TRUE(made);
    return made;
}

// The RGBA bytes of one pixel of a premultiplied RGBA image.
std::array<int, 4> rgba(const QImage &image, int x, int y)
{
    const uchar *p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

DotMatrixRenderer::Frame frameOf(std::vector<double> sizes, double disk = 160)
{
    DotMatrixRenderer::Frame frame;
    frame.sizes = std::move(sizes);
    frame.disk = disk;
    return frame;
}

TEST(DotMatrixRenderer, GridIsCutToARoundedRectangle)
{
    const struct {
        double width;
        double scale;
        int cols;
        int cells;
        float ox;
        int cellsWidth;
    } cases[] = {
        {40, 2, 10, 136, 0, 80},     // only the four corner dots fall outside
        {12, 2, 10, 136, 0, 80},     // narrower is read as 40
        {300, 2, 75, 1046, 0, 600},
        {301, 2, 75, 1046, 0.5, 602},
        {302.9, 2, 75, 1046, 1, 604}, // the width is floored
        {303, 1.5, 75, 1046, 1.5, 455},
        {300, 3, 75, 1046, 0, 600},   // the scale is at most 2
        {300, 0.5, 75, 1046, 0, 300}, // and at least 1
    };
    for (const auto &c : cases) {
        const auto made = renderer(c.width, c.scale);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->cols(), c.cols) << c.width;
        EXPECT_EQ(made->cellCount(), c.cells) << c.width;
        EXPECT_FLOAT_EQ(made->ox(), c.ox) << c.width;
        EXPECT_EQ(made->cellsWidth(), c.cellsWidth) << c.width << " at " << c.scale;
        EXPECT_EQ(made->glowWidth(), c.cols + 12);
    }
}

TEST(DotMatrixRenderer, FramesLightDotsInsideSegmentsAndLeaveTheRestEmpty)
{
    // Scale 2: pitch 8 pixels, big dots 6 (inset 1), small dots 3 (inset 3).
    const auto made = renderer(300);
    const DotMatrixRenderer::Output empty = made->draw(frameOf({0, 0, 0, 0}));
    EXPECT_TRUE(empty.fills.empty());
    EXPECT_FALSE(empty.busy);
    // Column 10, row 0: an empty small white dot at alpha 18.
    EXPECT_EQ(rgba(empty.cells, 80 + 3, 3), (std::array<int, 4>{18, 18, 18, 18}));
    EXPECT_EQ(rgba(empty.cells, 80 + 1, 1), (std::array<int, 4>{0, 0, 0, 0}))
        << "nothing outside the small dot";

    // A first segment of 80 of 160: half the track, 150 points. A dot that joins a segment
    // flashes: its first frame is lit, near white at alpha 242.
    const DotMatrixRenderer::Output first = made->draw(frameOf({80, 0, 0, 0}));
    const std::array<int, 4> lit = rgba(first.cells, 80 + 1, 1);
    EXPECT_EQ(lit[3], 242);
    EXPECT_GE(lit[0], 230) << "heat mixes the colour towards white";
    EXPECT_EQ(rgba(first.cells, 8 * 40 + 3, 3)[3], 18) << "past the fill the dots are empty";
    ASSERT_EQ(first.fills.size(), 1u);
    EXPECT_EQ(first.fills[0].rect, QRectF(0, 0, 150, 56));
    EXPECT_NEAR(first.fills[0].color.alphaF(), 0.12, 0.01);
    EXPECT_TRUE(first.busy) << "the flash is still fading";

    // The flash decays (0.42 s time constant): after three seconds nothing is alive.
    DotMatrixRenderer::Output later;
    for (int i = 0; i < 180; ++i)
        later = made->draw(frameOf({80, 0, 0, 0}));
    EXPECT_FALSE(later.busy);
}

TEST(DotMatrixRenderer, EdgesCutAtTheCapacityAndSkipTinySegments)
{
    const auto made = renderer(300);
    const DotMatrixRenderer::Output over = made->draw(frameOf({100, 0.1, 60, 40}));
    EXPECT_EQ(made->edges().back(), 300.0) << "whatever exceeds the capacity is cut";
    EXPECT_NEAR(made->edges()[1], 187.5, 1e-9);
    // The 0.1 segment is 0.19 points: no wash; the last one lies past the end (width 0).
    ASSERT_EQ(over.fills.size(), 2u);
    EXPECT_EQ(over.fills[1].rect.right(), 300.0);

    made->draw(frameOf({-5, 20}, 0));
    EXPECT_EQ(made->edges(), (std::vector<double>{0, 0, 0, 0, 0})) << "no capacity: nothing filled";
}

TEST(DotMatrixRenderer, SpillReleasesSparksThatFlyOutTheirLives)
{
    double next = 0;
    // A random source that always says "yes": every chance of a spark is taken.
    const auto made = renderer(300, 2, [&next] { return next; });
    DotMatrixRenderer::Frame frame = frameOf({0, 0, 0, 40});
    frame.spill = 3;
    made->draw(frame);
    EXPECT_FALSE(made->motes().empty()) << "lit dots of the spill segment drip sparks";
    EXPECT_LE(made->motes().size(), std::size_t(DotMatrixRenderer::maxMotes));
    for (const DotMatrixRenderer::Mote &mote : made->motes()) {
        EXPECT_LT(mote.vy, 0) << "sparks rise";
        EXPECT_EQ(mote.kind, 3);
    }
    // The segment empties: its dots release sparks as they leave it.
    frame.sizes = {0, 0, 0, 0};
    const std::size_t before = made->motes().size();
    made->draw(frame);
    EXPECT_GT(made->motes().size(), before);

    frame.spill = -1;
    DotMatrixRenderer::Output out;
    for (int i = 0; i < 200; ++i)
        out = made->draw(frame);
    EXPECT_TRUE(made->motes().empty()) << "without a spill no new sparks, the old ones die";
    EXPECT_FALSE(out.busy);
}

class DotMatrixBarTest : public KitTest {
protected:
    // A bar on a hand-moved clock, shown so that its timer may run.
    std::unique_ptr<DotMatrixBar> shownBar(int width)
    {
        auto bar = std::make_unique<DotMatrixBar>(hues);
        bar->setTimeSource([this] { return now; });
        bar->setScaleOverride(2);
        bar->resize(width, DotMatrixBar::canvasHeight);
        bar->show();
        return bar;
    }
    // Ticks until the timer stops, at 60 frames a second; the count of frames it took.
    int runUntilStill(DotMatrixBar &bar, int most = 600)
    {
        int frames = 0;
        while (bar.isRunning() && frames < most) {
            now += 1.0 / 60.0;
            bar.tick();
            ++frames;
        }
        return frames;
    }
    double now = 10;
};

TEST_F(DotMatrixBarTest, TimerStopsWhenStillAndStartsOnAChange)
{
    auto bar = shownBar(340);
    EXPECT_TRUE(bar->isRunning()) << "being shown wakes the clock";
    bar->setInputs({{30, 20, 60, 8}, 160, -1, false, -1, false});
    const int frames = runUntilStill(*bar);
    EXPECT_LT(frames, 600) << "the bar settles and stops";
    EXPECT_FALSE(bar->isRunning());
    const std::vector<double> settled = bar->shownSizes();
    EXPECT_EQ(settled, (std::vector<double>{30, 20, 60, 8}));

    // Still means still: no tick is asked for, so no wake-ups while idle.
    bar->setInputs(bar->inputs());
    EXPECT_TRUE(bar->isRunning()) << "every update wakes the clock, changed or not";
    EXPECT_LE(runUntilStill(*bar), 3) << "two quiet frames stop it again";

    // While scanning or spilling the clock never stops.
    for (auto [scanning, spill] : {std::pair{true, -1}, std::pair{false, 2}}) {
        bar->setInputs({{30, 20, 60, 8}, 160, -1, scanning, spill, false});
        EXPECT_EQ(runUntilStill(*bar, 300), 300) << scanning << " " << spill;
        EXPECT_TRUE(bar->isRunning());
    }
    bar->hide();
    EXPECT_FALSE(bar->isRunning()) << "hidden, it stops";
}

TEST_F(DotMatrixBarTest, TooNarrowToDrawKeepsTheClockAndRetriesEachTick)
{
    auto bar = shownBar(80);
    bar->setInputs({{30, 20, 60, 8}, 160, -1, false, -1, false});
    for (int frame = 0; frame < 4; ++frame) {
        now += 1.0 / 60;
        bar->tick();
    }
    EXPECT_EQ(bar->renderer(), nullptr) << "80 points leave a track of 40: nothing is drawn";
    EXPECT_TRUE(bar->isRunning()) << "the clock keeps running, each tick tries again";

    bar->resize(81, DotMatrixBar::canvasHeight);
    EXPECT_TRUE(bar->isRunning());
    bar->tick();
    ASSERT_NE(bar->renderer(), nullptr);
    EXPECT_EQ(bar->renderer()->width(), 41);
}

TEST_F(DotMatrixBarTest, SpringsEaseAndReduceMotionJumps)
{
    auto bar = shownBar(340);
    bar->setInputs({{100}, 160, -1, false, -1, false});
    // A stall of a second counts as 0.05 s, so the spring never jumps far.
    now += 1.0;
    bar->tick();
    now += 1.0;
    bar->tick();
    EXPECT_GT(bar->shownSizes()[0], 0);
    EXPECT_LT(bar->shownSizes()[0], 60);
    EXPECT_EQ(bar->shownSizes()[1], 0) << "segments missing from the sizes shrink to 0";

    bar->setInputs({{40, 10, 5, 0, 99}, 0, -1, false, 3, true});
    bar->tick();
    EXPECT_EQ(bar->shownSizes(), (std::vector<double>{40, 10, 5, 0})) << "extra sizes are ignored";
    ASSERT_NE(bar->renderer(), nullptr);
    EXPECT_TRUE(bar->renderer()->motes().empty()) << "no sparks with reduced motion";
}

TEST_F(DotMatrixBarTest, PictureInBothAppearances)
{
    inBothAppearances([&](Appearance, const QString &suffix) {
        Stage stage;
        auto *bar = new DotMatrixBar(hues);
        bar->setTimeSource([this] { return now; });
        bar->setFixedWidth(380);
        bar->setAccessibleName(QStringLiteral("Search metadata: 118 of 160 characters"));
        stage.column()->addWidget(bar);
        stage.resize(430, 200);
        stage.show();
        bar->setInputs({{24, 22, 64, 8}, 160, -1, false, -1, false});
        runUntilStill(*bar);
        const QImage image = renderToPNG(stage, "dot-matrix-bar" + suffix, QSize(430, 200));
        // Inside the track, over the first segment, there are lit pixels of the title's blue.
        bool blue = false;
        for (int x = 24 + 24; x < 24 + 20 + 50 && !blue; ++x)
            for (int y = 24 + 70; y < 24 + 126 && !blue; ++y) {
                const QColor c = image.pixelColor(x, y);
                blue = c.blue() > 200 && c.red() < 140;
            }
        EXPECT_TRUE(blue) << suffix.toStdString();
    });
}

} // namespace
