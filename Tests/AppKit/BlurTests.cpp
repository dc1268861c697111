#include "Kit/Painting.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The blur's definition, written plainly: three rounds of a horizontal then a vertical box of
// width 2r + 1, zeros beyond the edges, each sum truncated.
QImage referenceBlur(QImage mask, double sigma)
{
    const int r = std::max(1, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2 - 0.5)));
    const int width = 2 * r + 1;
    const int w = mask.width(), h = mask.height();
    for (int round = 0; round < 3; ++round) {
        for (bool vertical : {false, true}) {
            const QImage source = mask.copy();
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    int sum = 0;
                    for (int d = -r; d <= r; ++d) {
                        const int sx = vertical ? x : x + d;
                        const int sy = vertical ? y + d : y;
                        if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                            sum += source.constScanLine(sy)[sx];
                    }
                    mask.scanLine(y)[x] = uchar(sum / width);
                }
            }
        }
    }
    return mask;
}

struct BlurCase {
    const char *name;
    int width;
    int height;
    double sigma;
    // Where the mask is not zero (the whole mask when empty): the blur spreads out of it.
    QRect drawn = {};
};

class BoxBlur : public testing::TestWithParam<BlurCase> {};

TEST_P(BoxBlur, MatchesThePlainDefinitionPixelForPixel)
{
    const BlurCase &c = GetParam();
    std::mt19937 random(7);
    QImage mask(c.width, c.height, QImage::Format_Alpha8);
    const QRect drawn = c.drawn.isEmpty() ? mask.rect() : c.drawn;
    for (int y = 0; y < c.height; ++y) {
        uchar *line = mask.scanLine(y);
        for (int x = 0; x < c.width; ++x) {
            const uchar v = (random() % 3 == 0) ? 255 : uchar(random() % 256);
            line[x] = drawn.contains(x, y) ? v : 0;
        }
    }
    const QImage expected = referenceBlur(mask, c.sigma);
    Orvane::Painting::boxBlur(mask, c.sigma);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(mask.constScanLine(y)[x], expected.constScanLine(y)[x]) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, BoxBlur,
    testing::Values(BlurCase{"Small", 23, 17, 1.0},
                    // Lines not a multiple of the row alignment, a box wider than the mask.
                    BlurCase{"NarrowerThanTheBox", 5, 41, 6.0},
                    BlurCase{"ShadowSized", 61, 47, 4.2},
                    // A drawing with empty margins, one of them thinner than the box's reach.
                    BlurCase{"EmptyMargins", 70, 52, 4.2, QRect(16, 3, 30, 40)},
                    // Boxes too wide for the quick division.
                    BlurCase{"WideBox", 300, 9, 120.0}),
    [](const testing::TestParamInfo<BlurCase> &info) { return std::string(info.param.name); });

} // namespace
