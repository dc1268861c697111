/*
 * Turns path text into a QPainterPath in two passes. tokenize() splits the text into command
 * letters and numbers, and parse() walks the tokens with one index, pulling as many numbers as the
 * current command takes. The current point is tracked along the way because an arc is computed
 * from its start as well as its end, and arcTo() then replaces it with cubic curves.
 */
#include "Kit/SVGPath.h"

#include <cmath>
#include <numbers>

namespace Orvane {

std::vector<SVGPath::Token> SVGPath::tokenize(const QString &d)
{
    std::vector<Token> tokens;
    QString buffer;
    const auto flush = [&] {
        bool ok = false;
        const double value = buffer.toDouble(&ok);
        if (ok)
            tokens.push_back({false, QChar(), value});
        // Cleared whether or not it parsed: an empty buffer or unreadable text adds no token and
        // cannot leak into the next number.
        buffer.clear();
    };
    for (const QChar c : d) {
        if (c.isLetter()) {
            flush();
            tokens.push_back({true, c, 0});
        } else if (c == QLatin1Char(',') || c == QLatin1Char(' ')) {
            flush();
        } else if (c == QLatin1Char('-')) {
            // A minus also ends the number before it, so "10-5" gives 10 and -5.
            if (!buffer.isEmpty())
                flush();
            buffer = c;
        } else {
            buffer += c;
        }
    }
    flush();
    return tokens;
}

namespace {

// Circular arc (rotation 0) from the current point to `to`, as cubic curves: the
// endpoint-to-centre conversion specialised to equal radii.
void arcTo(QPainterPath &path, QPointF from, QPointF to, double r, bool largeArc, bool sweep)
{
    const double x1 = (from.x() - to.x()) / 2;
    const double y1 = (from.y() - to.y()) / 2;
    // Either case would lead to a division by zero below, so a straight line stands in for the
    // arc.
    if (r == 0 || (x1 == 0 && y1 == 0)) {
        path.lineTo(to);
        return;
    }
    r = std::abs(r);
    const double lambda = (x1 * x1 + y1 * y1) / (r * r);
    // A radius too short to span the chord grows until the chord is its diameter: from (0,0) to
    // (10,0) with radius 3, lambda is 25/9 and the radius becomes 5.
    if (lambda > 1)
        r *= std::sqrt(lambda);
    const double r2 = r * r;
    const double q = (r2 * r2 - r2 * y1 * y1 - r2 * x1 * x1) / (r2 * y1 * y1 + r2 * x1 * x1);
    // After such growth q is zero in theory, but rounding can leave it slightly negative, and its
    // root would be NaN.
    double coef = std::sqrt(std::max(q, 0.0));
    // Two circles pass through both points; the sign picks the centre that matches the flags.
    if (largeArc == sweep)
        coef = -coef;
    const double cxp = coef * y1;
    const double cyp = -coef * x1;
    const QPointF c((from.x() + to.x()) / 2 + cxp, (from.y() + to.y()) / 2 + cyp);
    const double theta1 = std::atan2((y1 - cyp) / r, (x1 - cxp) / r);
    double delta = std::atan2((-y1 - cyp) / r, (-x1 - cxp) / r) - theta1;
    // The difference of two angles may run the wrong way round; a full turn brings it to the
    // direction sweep asks for.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    // Each curve covers at most a quarter turn, where a cubic stays close to a circle; 270 degrees
    // take three.
    const int n = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2))));
    const double step = delta / n;
    double a = theta1;
    for (int i = 0; i < n; ++i) {
        const double b = a + step;
        // Handle length relative to the radius, about 0.552 for a quarter turn. It is negative for
        // a negative step, which turns the handles the other way.
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        const QPointF end = c + r * QPointF(std::cos(b), std::sin(b));
        const QPointF c1 = c + r * QPointF(std::cos(a), std::sin(a))
                           + k * r * QPointF(-std::sin(a), std::cos(a));
        const QPointF c2 = end + k * r * QPointF(std::sin(b), -std::cos(b));
        path.cubicTo(c1, c2, end);
        a = b;
    }
}

} // namespace

QPainterPath SVGPath::parse(const QString &d)
{
    const std::vector<Token> tokens = tokenize(d);
    QPainterPath path;
    QChar command = QLatin1Char('M');
    QPointF current(0, 0);
    size_t index = 0;
    bool exhausted = false;
    const auto arg = [&]() -> double {
        if (index >= tokens.size()) {
            exhausted = true;
            return 0;
        }
        const Token &t = tokens[index++];
        return t.isCommand ? 0 : t.number;
    };
    while (index < tokens.size() && !exhausted) {
        if (tokens[index].isCommand)
            command = tokens[index++].command;
        const char c = command.toLatin1();
        if (c == 'M') {
            // Separate declarators are evaluated left to right; calls to arg() placed directly in
            // moveTo() would have no fixed order.
            const double x = arg(), y = arg();
            path.moveTo(x, y);
            current = {x, y};
            // Further pairs after a move are lines: "M0 0 10 0" moves to (0,0), then draws to
            // (10,0).
            command = QLatin1Char('L');
        } else if (c == 'L') {
            const double x = arg(), y = arg();
            path.lineTo(x, y);
            current = {x, y};
        } else if (c == 'C') {
            const double x1 = arg(), y1 = arg(), x2 = arg(), y2 = arg(), x = arg(), y = arg();
            path.cubicTo(x1, y1, x2, y2, x, y);
            current = {x, y};
        } else if (c == 'A') {
            const double rx = arg();
            arg(); // ry: only circular arcs
            arg(); // rotation
            const bool large = arg() != 0;
            const bool sweep = arg() != 0;
            const double x = arg(), y = arg();
            arcTo(path, current, {x, y}, rx, large, sweep);
            current = {x, y};
        } else if (c == 'Z' || c == 'z') {
            path.closeSubpath();
            // A number here belongs to no command; without stepping over it the loop would repeat
            // the close forever.
            if (index < tokens.size() && !tokens[index].isCommand)
                ++index;
        } else if (index < tokens.size()) {
            // Unsupported commands draw nothing, but the index must still advance or the loop
            // would not end.
            ++index;
        }
    }
    return path;
}

} // namespace Orvane
