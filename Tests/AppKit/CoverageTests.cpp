#include "Kit/Painting.h"

#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// What Qt's raster engine fills for the same path, as an 8-bit mask.
QImage qtCoverage(const QPainterPath &path, QSize size, const QTransform &toPixels)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(toPixels);
        p.fillPath(path, Qt::black);
    }
    return image.convertToFormat(QImage::Format_Alpha8);
}

struct CoverageCase {
    const char *name;
    std::function<QPainterPath()> path;
    QTransform toPixels;
};

class Coverage : public testing::TestWithParam<CoverageCase> {};

// Pixel for pixel close to Qt's own fill: edge pixels differ only by how finely each flattens
// curves, so no pixel is far off and on average they agree within a level or two (a wrong fill
// rule or a shifted edge fails both).
TEST_P(Coverage, MatchesQtsFill)
{
    const CoverageCase &c = GetParam();
    const QSize size(64, 48);
    const QPainterPath path = c.path();
    const QImage expected = qtCoverage(path, size, c.toPixels);
    const QImage actual = Orvane::Painting::coverage(path, size, c.toPixels);
    ASSERT_EQ(actual.size(), size);
    ASSERT_EQ(actual.format(), QImage::Format_Alpha8);
    long total = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int want = expected.constScanLine(y)[x];
            const int got = actual.constScanLine(y)[x];
            ASSERT_LE(std::abs(got - want), 64) << x << "," << y << ": " << got << " for " << want;
            total += std::abs(got - want);
        }
    }
    EXPECT_LE(double(total) / (size.width() * size.height()), 1.5);
}

QPainterPath ellipse()
{
    QPainterPath p;
    p.addEllipse(QRectF(6.3, 5.7, 40.2, 30.9));
    return p;
}

// Two overlapping circles: under the winding rule both are filled, under odd-even the overlap
// is a hole.
QPainterPath overlapping(Qt::FillRule rule)
{
    QPainterPath p;
    p.addEllipse(QRectF(4, 4, 36, 36));
    p.addEllipse(QRectF(22, 10, 36, 30));
    p.setFillRule(rule);
    return p;
}

// A stroke's outline overlaps itself at the joins; under the winding rule those stay filled.
QPainterPath stroke()
{
    QPainterPath p;
    p.moveTo(5, 40);
    p.cubicTo(20, -10, 40, 60, 58, 8);
    p.lineTo(30, 44);
    p.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(3.4);
    return stroker.createStroke(p);
}

// Partly outside every edge of the mask, with a hole (odd-even, a path's default rule).
QPainterPath overflowing()
{
    QPainterPath p;
    p.addRoundedRect(QRectF(-10.5, -7.25, 90, 70), 12, 12);
    p.addEllipse(QRectF(20, 15, 14, 14));
    return p;
}

QPainterPath thinSliver()
{
    QPainterPath p;
    p.moveTo(2, 20);
    p.lineTo(62, 21.3);
    p.lineTo(62, 21.6);
    p.closeSubpath();
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Coverage,
    testing::Values(
        CoverageCase{"Ellipse", ellipse, QTransform()},
        CoverageCase{"OverlapByWinding", [] { return overlapping(Qt::WindingFill); }, QTransform()},
        CoverageCase{"OverlapByOddEven", [] { return overlapping(Qt::OddEvenFill); }, QTransform()},
        CoverageCase{"StrokeOutline", stroke, QTransform()},
        CoverageCase{"OverflowingTheMask", overflowing, QTransform()},
        CoverageCase{"ThinSliver", thinSliver, QTransform()},
        CoverageCase{"ScaledRotatedAndMoved", ellipse,
                     QTransform().translate(30, -8).rotate(17).scale(1.3, 0.9)},
        CoverageCase{"TwiceTheDensity", stroke, QTransform::fromScale(2, 2)}),
    [](const testing::TestParamInfo<CoverageCase> &info) { return std::string(info.param.name); });

TEST(Coverage, AnEmptySizeGivesAnEmptyMask)
{
    EXPECT_TRUE(Orvane::Painting::coverage(ellipse(), QSize(0, 10), QTransform()).isNull());
}

} // namespace
