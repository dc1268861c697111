/*
 * Checks the mascots' outlines as stored in BotPathCache, the SVG path reader with its tokenizer,
 * and the bots' names and eyes. The tests need no window or clock: they compare bounds, curve
 * counts and single points with fixed numbers, so a change to a shape must change these numbers
 * too.
 */
#include "Mascots/Bot.h"
#include "Kit/BotPathCache.h"
#include "Kit/SVGPath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orvane;

namespace {

// Qt stores a cubic as one CurveToElement followed by two data elements. Counting only the first
// kind counts each curve once.
int cubicCount(const QPainterPath &path)
{
    int n = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        n += path.elementAt(i).type == QPainterPath::CurveToElement;
    return n;
}

// Brings a computed bound to the two decimals of the table, so 71.5749 compares equal to 71.57.
double round2(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

TEST(MascotShapes, SilhouetteBoundsExcludeControlPoints)
{
    struct Row {
        Bot bot;
        double x0, x1, y0, y1;
    };
    const Row rows[] = {
        {Bot::Scope, 71.57, 324.67, 130.84, 300.24},
        {Bot::Tune, 48.50, 347.50, 96.00, 316.00},
        {Bot::Watch, 48.61, 352.81, 128.62, 312.00},
        {Bot::Echo, 74.51, 326.74, 72.00, 324.00},
        {Bot::Scout, 58.88, 277.06, 51.00, 286.26},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bot.rawValue().toStdString());
        // boundingRect() follows the curve itself; controlPointRect() would also take in control
        // points that lie outside the outline.
        const QRectF b = BotPathCache::path(row.bot).boundingRect();
        EXPECT_DOUBLE_EQ(round2(b.left()), row.x0);
        EXPECT_DOUBLE_EQ(round2(b.right()), row.x1);
        EXPECT_DOUBLE_EQ(round2(b.top()), row.y0);
        EXPECT_DOUBLE_EQ(round2(b.bottom()), row.y1);
    }
}

TEST(MascotShapes, CacheReturnsTheStoredPath)
{
    // Compares addresses, so an equal path built a second time would fail.
    EXPECT_EQ(&BotPathCache::path(Bot::Echo), &BotPathCache::path(Bot::Echo));
}

TEST(MascotShapes, ArcsBecomeQuarterCurves)
{
    // Echo: three cubic curves of its own plus arcs of three and two pieces.
    EXPECT_EQ(cubicCount(BotPathCache::path(Bot::Echo)), 3 + 3 + 2);
    // Scope: seven curves plus the small arc grown into a half circle of two pieces.
    EXPECT_EQ(cubicCount(BotPathCache::path(Bot::Scope)), 5 + 2);

    // A half circle on a chord of about 20.6: its far point lies about 10.3 from the chord.
    const QPainterPath arc = SVGPath::parse(QStringLiteral("M100,163 A10,10 0 0 0 116,150"));
    // The middle of the chord from (100,163) to (116,150). Half the chord is hypot(8, 6.5) =
    // 10.31, more than the radius 10, so SVG rules scale the radius up to it. The centre then
    // falls on this point, and the whole arc lies 10.31 away.
    const QPointF mid(108, 156.5);
    double furthest = 0;
    for (double t = 0; t <= 1; t += 0.01) {
        const QPointF p = arc.pointAtPercent(t);
        furthest = std::max(furthest, std::hypot(p.x() - mid.x(), p.y() - mid.y()));
    }
    EXPECT_NEAR(furthest, std::hypot(8, 6.5), 0.05);
}

TEST(MascotShapes, TokenizerSplitsOnlyAtLettersCommasSpacesAndMinus)
{
    using T = SVGPath::Token;
    EXPECT_EQ(SVGPath::tokenize(QStringLiteral("M10-5L3,4")),
              (std::vector<T>{{true, QLatin1Char('M'), 0}, {false, {}, 10}, {false, {}, -5},
                              {true, QLatin1Char('L'), 0}, {false, {}, 3}, {false, {}, 4}}));
    // There is no exponent form: e is taken as a command letter, which leaves 1 and -3 as separate
    // numbers.
    EXPECT_EQ(SVGPath::tokenize(QStringLiteral("1e-3")),
              (std::vector<T>{{false, {}, 1}, {true, QLatin1Char('e'), 0}, {false, {}, -3}}));
    // A newline doesn't split. The piece around it is not a number and gives no token, so only 3
    // remains.
    EXPECT_EQ(SVGPath::tokenize(QStringLiteral("1\n2 3")), (std::vector<T>{{false, {}, 3}}));

    const QPainterPath path = SVGPath::parse(QStringLiteral("M10-5L3,4"));
    ASSERT_EQ(path.elementCount(), 2);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(10, -5));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(3, 4));
    // Pairs after a move draw lines; missing arguments count as 0.
    const QPainterPath more = SVGPath::parse(QStringLiteral("M1,1 2,2 3"));
    // One move to (1,1), a line to (2,2), and a line to (3,0) with its missing y taken as 0.
    ASSERT_EQ(more.elementCount(), 3);
    EXPECT_TRUE(more.elementAt(1).isLineTo());
    EXPECT_EQ(QPointF(more.elementAt(2)), QPointF(3, 0));
}

TEST(MascotShapes, NamesAndRawValues)
{
    // Raw values are matched with their letter case.
    EXPECT_FALSE(Bot::fromRawValue(QStringLiteral("Scope")));
    EXPECT_EQ(Bot::fromRawValue(QStringLiteral("scope")), Bot(Bot::Scope));
    EXPECT_EQ(Bot(Bot::Scout).name(), QStringLiteral("Zip"));
    EXPECT_EQ(Bot(Bot::Watch).name(), QStringLiteral("Watch"));
    EXPECT_EQ(Bot(Bot::Echo).eyes()[0], (Bot::Eye{164, 192, -6}));
}
