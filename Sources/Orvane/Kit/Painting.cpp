#include "Kit/Painting.h"

#include "Kit/ControlMetrics.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace Orvane::Painting {

namespace {

// Where a continuous corner's curve starts, in radii from the corner, and where its control
// points sit; chosen so the curve's middle lies where a circular arc's would.
constexpr qreal cornerReach = 1.28;
constexpr qreal cornerHandle = 0.354;

// Dividing a box sum by the box's width as a multiply and a shift, which vectorises where a
// division does not. Exact while 255 * width² stays below 2^22 (widths up to 127); wider boxes
// divide.
struct BoxDivider {
    static constexpr int shift = 22;
    explicit BoxDivider(int width)
        : width(width), factor(((1u << shift) + unsigned(width) - 1) / unsigned(width)),
          exact(width <= 127)
    {
        // Sums of narrow boxes fit 16 bits, and a 16-bit multiply keeping the high half then a
        // shift divides them exactly: with the largest shift whose multiplier fits 16 bits, the
        // multiplier's excess over 2^(16 + shift) / width, times the largest sum, must stay
        // below 2^(16 + shift).
        const unsigned largest = 255u * unsigned(width);
        if (largest > 0xffff)
            return;
        for (int s = 15; s >= 0; --s) {
            const unsigned long long scale = 1ull << (16 + s);
            const unsigned long long m = (scale + unsigned(width) - 1) / unsigned(width);
            if (m > 0xffff)
                continue;
            if (largest * (m * unsigned(width) - scale) < scale) {
                narrow = true;
                multiplier = quint16(m);
                narrowShift = s;
            }
            break;
        }
    }
    // A 16-bit sum divided by the width (for narrow dividers only).
    quint16 divideNarrow(quint16 sum) const
    {
        return quint16(quint16((unsigned(sum) * multiplier) >> 16) >> narrowShift);
    }
    int width;
    unsigned factor;
    bool exact;
    bool narrow = false;
    quint16 multiplier = 0;
    int narrowShift = 0;
};

// One horizontal pass over every line: a running sum along each line (zeros beyond its ends).
// Each line is copied between r + 1 zeros on either side, so the sum moves without tests, and
// four lines step together: their sums are independent, which keeps the processor busy where
// one line's chain of additions would make it wait.
constexpr int rowGroup = 4;

void blurRows(uchar *bits, int w, int h, int stride, int r, const BoxDivider &divide,
              std::vector<uchar> &line)
{
    const int padded = w + 2 * r + 2;
    // The padded copies, then one spare line that takes the results of a short last group.
    line.assign(size_t(padded) * rowGroup + size_t(w), 0);
    uchar *spare = line.data() + qsizetype(padded) * rowGroup;
    const unsigned factor = divide.factor;
    const unsigned width = unsigned(divide.width);
    const auto out = [&](unsigned sum) {
        return uchar(divide.exact ? (sum * factor) >> BoxDivider::shift : sum / width);
    };
    for (int y0 = 0; y0 < h; y0 += rowGroup) {
        const int rows = std::min(rowGroup, h - y0);
        unsigned sum[rowGroup] = {};
        const uchar *in[rowGroup];
        uchar *row[rowGroup];
        for (int k = 0; k < rowGroup; ++k) {
            // Missing lines of a short last group repeat its first and write to the spare line.
            const int y = y0 + (k < rows ? k : 0);
            row[k] = bits + qsizetype(y) * stride;
            uchar *copy = line.data() + qsizetype(k) * padded;
            std::copy(row[k], row[k] + w, copy + r + 1);
            in[k] = copy;
            for (int i = r + 1; i <= 2 * r + 1; ++i)
                sum[k] += copy[i];
        }
        uchar *target[rowGroup];
        for (int k = 0; k < rowGroup; ++k)
            target[k] = k < rows ? row[k] : spare;
        for (int i = 0; i < w; ++i) {
            for (int k = 0; k < rowGroup; ++k) {
                target[k][i] = out(sum[k]);
                sum[k] += unsigned(in[k][i + 2 * r + 2]) - unsigned(in[k][i + 1]);
            }
        }
    }
}

// Lines are stepped in fixed chunks of `lanes` pixels with unaliased pointers, a shape the
// compiler turns into vector code at the project's optimisation level; the rest goes one by one.
constexpr int lanes = 16;

// The part of a line from its first pixel that is not zero to just past its last: none when
// the whole line is zero.
std::optional<std::pair<int, int>> drawnSpan(const uchar *row, int w)
{
    const auto drawn = [](uchar v) { return v != 0; };
    const uchar *first = std::find_if(row, row + w, drawn);
    if (first == row + w)
        return std::nullopt;
    const uchar *last = std::find_if(std::make_reverse_iterator(row + w),
                                     std::make_reverse_iterator(first), drawn)
                            .base();
    return std::pair{int(first - row), int(last - row)};
}

// Boxes up to this wide are summed along a line by adding shifted copies of it, `lanes` pixels
// at a time in 16 bits, instead of moving a running sum one pixel at a time.
constexpr int shiftedBoxLimit = 33;

void sumBox(quint16 *__restrict acc, const uchar *__restrict in, int width)
{
    for (int k = 0; k < lanes; ++k)
        acc[k] = 0;
    for (int d = 0; d < width; ++d) {
        for (int k = 0; k < lanes; ++k)
            acc[k] = quint16(acc[k] + in[d + k]);
    }
}

void divideChunk(uchar *__restrict out, const quint16 *__restrict sum, quint16 multiplier,
                 int shift)
{
    for (int k = 0; k < lanes; ++k)
        out[k] = uchar(quint16((unsigned(sum[k]) * multiplier) >> 16) >> shift);
}

// The horizontal pass for narrow boxes: each line is copied between zeros (r before it, enough
// after it for a whole chunk), and each chunk of the result is the sum of the box's shifted
// copies of the line, divided (the same sums and quotients as the running sum gives). Only the
// part of a line within the box's reach of what is not zero is summed: the rest stays zero.
void blurRowsShifted(uchar *bits, int w, int h, int stride, int r, const BoxDivider &divide,
                     std::vector<uchar> &line)
{
    const int width = 2 * r + 1;
    line.assign(size_t(w + 2 * r + lanes) + size_t(w + lanes), 0);
    uchar *padded = line.data();
    uchar *result = padded + w + 2 * r + lanes;
    quint16 acc[lanes];
    for (int y = 0; y < h; ++y) {
        uchar *row = bits + qsizetype(y) * stride;
        const std::optional<std::pair<int, int>> span = drawnSpan(row, w);
        if (!span)
            continue;
        const int from = std::max(0, span->first - r);
        const int to = std::min(w, span->second + r);
        std::copy(row, row + w, padded + r);
        for (int x = from; x < to; x += lanes) {
            sumBox(acc, padded + x, width);
            divideChunk(result + x, acc, divide.multiplier, divide.narrowShift);
        }
        std::copy(result + from, result + to, row + from);
    }
}

// Column sums in 32 bits, or in 16 where the box is narrow enough (twice the pixels a vector).
template <typename Sum>
void addLine(Sum *__restrict sum, const uchar *__restrict in, int w)
{
    int x = 0;
    for (; x + lanes <= w; x += lanes) {
        for (int k = 0; k < lanes; ++k)
            sum[x + k] = Sum(sum[x + k] + in[x + k]);
    }
    for (; x < w; ++x)
        sum[x] = Sum(sum[x] + in[x]);
}

template <typename Sum>
void subtractLine(Sum *__restrict sum, const uchar *__restrict in, int w)
{
    int x = 0;
    for (; x + lanes <= w; x += lanes) {
        for (int k = 0; k < lanes; ++k)
            sum[x + k] = Sum(sum[x + k] - in[x + k]);
    }
    for (; x < w; ++x)
        sum[x] = Sum(sum[x] - in[x]);
}

void divideLine(uchar *__restrict out, const quint16 *__restrict sum, int w,
                const BoxDivider &divide)
{
    int x = 0;
    for (; x + lanes <= w; x += lanes)
        divideChunk(out + x, sum + x, divide.multiplier, divide.narrowShift);
    for (; x < w; ++x)
        out[x] = uchar(divide.divideNarrow(sum[x]));
}

void divideLine(uchar *__restrict out, const unsigned *__restrict sum, int w,
                const BoxDivider &divide)
{
    if (!divide.exact) {
        for (int x = 0; x < w; ++x)
            out[x] = uchar(sum[x] / unsigned(divide.width));
        return;
    }
    const unsigned factor = divide.factor;
    int x = 0;
    for (; x + lanes <= w; x += lanes) {
        for (int k = 0; k < lanes; ++k)
            out[x + k] = uchar((sum[x + k] * factor) >> BoxDivider::shift);
    }
    for (; x < w; ++x)
        out[x] = uchar((sum[x] * factor) >> BoxDivider::shift);
}

// One vertical pass: a running sum per column, moved down a line at a time across the whole
// width, so each step is a contiguous loop over the line (zeros beyond the top and bottom).
template <typename Sum>
void blurColumns(uchar *bits, int w, int h, int stride, int r, const BoxDivider &divide,
                 std::vector<uchar> &source, std::vector<Sum> &sums)
{
    source.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy(bits + qsizetype(y) * stride, bits + qsizetype(y) * stride + w,
                  source.begin() + qsizetype(y) * w);
    sums.assign(size_t(w), 0);
    const auto line = [&](int y) { return source.data() + qsizetype(y) * w; };
    for (int y = 0; y <= r && y < h; ++y)
        addLine(sums.data(), line(y), w);
    for (int y = 0; y < h; ++y) {
        divideLine(bits + qsizetype(y) * stride, sums.data(), w, divide);
        if (y + r + 1 < h)
            addLine(sums.data(), line(y + r + 1), w);
        if (y - r >= 0)
            subtractLine(sums.data(), line(y - r), w);
    }
}

// Three box passes approximate a Gaussian of the given standard deviation.
void blur(QImage &mask, qreal sigma)
{
    const int r = std::max(1, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2 - 0.5)));
    const BoxDivider divide(2 * r + 1);
    std::vector<uchar> line;
    std::vector<uchar> source;
    std::vector<unsigned> sums;
    std::vector<quint16> narrowSums;
    uchar *bits = mask.bits();
    const int w = mask.width();
    const int h = mask.height();
    const int stride = int(mask.bytesPerLine());
    // Only the box around what is not zero is blurred: each pass widens it by the box's reach
    // along its direction, and what lies beyond stays zero, as it would if blurred.
    int left = w, right = 0, top = h, bottom = 0;
    for (int y = 0; y < h; ++y) {
        const std::optional<std::pair<int, int>> span =
            drawnSpan(bits + qsizetype(y) * stride, w);
        if (!span)
            continue;
        left = std::min(left, span->first);
        right = std::max(right, span->second);
        top = std::min(top, y);
        bottom = y + 1;
    }
    if (top >= bottom)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        left = std::max(0, left - r);
        right = std::min(w, right + r);
        uchar *box = bits + qsizetype(top) * stride + left;
        if (divide.narrow && divide.width <= shiftedBoxLimit)
            blurRowsShifted(box, right - left, bottom - top, stride, r, divide, line);
        else
            blurRows(box, right - left, bottom - top, stride, r, divide, line);
        top = std::max(0, top - r);
        bottom = std::min(h, bottom + r);
        box = bits + qsizetype(top) * stride + left;
        if (divide.narrow)
            blurColumns(box, right - left, bottom - top, stride, r, divide, source, narrowSums);
        else
            blurColumns(box, right - left, bottom - top, stride, r, divide, source, sums);
    }
}

} // namespace

void boxBlur(QImage &mask, qreal sigma)
{
    blur(mask, sigma);
}

namespace {

// Signed area accumulation: every edge adds, to the cells it crosses, how much of each cell lies
// to its right, signed by its direction; a running sum along a line then gives the winding
// coverage of each pixel.
class CoverageBuffer final {
public:
    CoverageBuffer(int w, int h)
        : m_w(w), m_h(h), m_cells(size_t(w + 2) * size_t(h), 0.f), m_left(size_t(h), w),
          m_right(size_t(h), -1)
    {
    }

    void edge(QPointF p0, QPointF p1)
    {
        if (p0.y() == p1.y())
            return;
        float dir = 1;
        if (p0.y() > p1.y()) {
            std::swap(p0, p1);
            dir = -1;
        }
        const double dxdy = (p1.x() - p0.x()) / (p1.y() - p0.y());
        const double top = std::max(0.0, p0.y());
        const double bottom = std::min(double(m_h), p1.y());
        if (top >= bottom)
            return;
        double x = p0.x() + (top - p0.y()) * dxdy;
        m_top = std::min(m_top, int(top));
        m_bottom = std::max(m_bottom, std::min(m_h, int(std::ceil(bottom))));
        for (int y = int(top); y < m_h && y < bottom; ++y) {
            const double dy = std::min(double(y + 1), bottom) - std::max(double(y), top);
            const double xnext = x + dxdy * dy;
            cross(y, std::clamp(x, 0.0, double(m_w)), std::clamp(xnext, 0.0, double(m_w)),
                  float(dy) * dir);
            x = xnext;
        }
    }

    QImage mask(Qt::FillRule rule) const
    {
        QImage out(m_w, m_h, QImage::Format_Alpha8);
        const bool oddEven = rule == Qt::OddEvenFill;
        // Lines no edge crossed are empty.
        const int top = std::min(m_top, m_bottom);
        for (int y = 0; y < m_h; ++y) {
            if (y < top || y >= m_bottom)
                std::fill_n(out.scanLine(y), m_w, uchar(0));
        }
        // Each line's running sum is a chain of dependent additions: four lines step together,
        // so the processor works on one while the others wait (each sums as it would alone).
        int y = top;
        for (; y + 4 <= m_bottom; y += 4)
            sumLines<4>(out, y, oddEven);
        for (; y < m_bottom; ++y)
            sumLines<1>(out, y, oddEven);
        return out;
    }

    // The coverage of `group` lines from `y`. Left of the cells the lines' edges touched the sum
    // is zero, and right of them it stays what it came to, so only the touched span is summed.
    template <int group>
    void sumLines(QImage &out, int y, bool oddEven) const
    {
        const float *cells[group];
        uchar *line[group];
        float sum[group] = {};
        int from = m_w;
        int to = 0;
        for (int k = 0; k < group; ++k) {
            cells[k] = m_cells.data() + qsizetype(y + k) * (m_w + 2);
            line[k] = out.scanLine(y + k);
            from = std::min(from, m_left[size_t(y + k)]);
            to = std::max(to, m_right[size_t(y + k)] + 1);
        }
        to = std::min(to, m_w);
        from = std::min(from, to);
        for (int k = 0; k < group; ++k)
            std::fill(line[k], line[k] + from, uchar(0));
        for (int x = from; x < to; ++x) {
            for (int k = 0; k < group; ++k) {
                sum[k] += cells[k][x];
                line[k][x] = level(sum[k], oddEven);
            }
        }
        for (int k = 0; k < group; ++k)
            std::fill(line[k] + to, line[k] + m_w, level(sum[k], oddEven));
    }

private:
    // The coverage of a pixel whose winding sum is `sum`.
    static uchar level(float sum, bool oddEven)
    {
        float cover = std::abs(sum);
        if (oddEven) {
            // The remainder of a division by two, exact as fmod's (halving, flooring and
            // doubling lose nothing, nor does the subtraction), without the library call; only
            // overlaps reach two. What lies past one folds back, without a branch: inside a
            // shape the sum strays just above and below one, which a branch would mispredict.
            if (cover >= 2)
                cover -= 2 * std::floor(cover * 0.5f);
            cover = std::min(cover, 2 - cover);
        }
        return uchar(std::min(1.f, cover) * 255.f + 0.5f);
    }

    // One line's share of an edge running from x0 to x1 down `d` of the line (signed).
    void cross(int y, double x0, double x1, float d)
    {
        float *cells = m_cells.data() + qsizetype(y) * (m_w + 2);
        if (x0 > x1)
            std::swap(x0, x1);
        const double x0floor = std::floor(x0);
        const int x0i = int(x0floor);
        const int x1i = int(std::ceil(x1));
        m_left[size_t(y)] = std::min(m_left[size_t(y)], x0i);
        m_right[size_t(y)] = std::max(m_right[size_t(y)], std::max(x0i + 1, x1i));
        if (x1i <= x0i + 1) {
            const double mid = 0.5 * (x0 + x1) - x0floor;
            cells[x0i] += float(d * (1 - mid));
            cells[x0i + 1] += float(d * mid);
            return;
        }
        const double s = 1 / (x1 - x0);
        const double x0f = x0 - x0floor;
        const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
        const double x1f = x1 - x1i + 1;
        const double am = 0.5 * s * x1f * x1f;
        cells[x0i] += float(d * a0);
        if (x1i == x0i + 2) {
            cells[x0i + 1] += float(d * (1 - a0 - am));
        } else {
            const double a1 = s * (1.5 - x0f);
            cells[x0i + 1] += float(d * (a1 - a0));
            for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                cells[xi] += float(d * s);
            const double a2 = a1 + (x1i - x0i - 3) * s;
            cells[x1i - 1] += float(d * (1 - a2 - am));
        }
        cells[x1i] += float(d * am);
    }

    int m_w;
    int m_h;
    // The lines edges crossed: [m_top, m_bottom).
    int m_top = std::numeric_limits<int>::max();
    int m_bottom = 0;
    std::vector<float> m_cells;
    // Each line's first and last cell an edge touched.
    std::vector<int> m_left;
    std::vector<int> m_right;
};

} // namespace

QImage coverage(const QPainterPath &path, QSize size, const QTransform &toPixels)
{
    CoverageBuffer buffer(std::max(0, size.width()), std::max(0, size.height()));
    if (size.isEmpty())
        return QImage(size, QImage::Format_Alpha8);
    // Curves are flattened finer than a pixel (Qt flattens to half a unit of the space it maps
    // into), so a gentle curve's chords do not cut into its edge pixels. Each subpath closes on
    // itself, as a fill closes it.
    constexpr double fine = 8;
    const QTransform finer = toPixels * QTransform::fromScale(fine, fine);
    for (const QPolygonF &polygon : path.toSubpathPolygons(finer)) {
        for (qsizetype i = 0; i < polygon.size(); ++i)
            buffer.edge(polygon[i] / fine, polygon[(i + 1) % polygon.size()] / fine);
    }
    return buffer.mask(path.fillRule());
}

QPainterPath continuousRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    radius = std::max<qreal>(0, radius);
    if (radius * cornerReach > half) {
        const qreal r = std::min(radius, half);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const qreal a = radius * cornerReach;
    const qreal k = radius * cornerHandle;
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + a, t);
    path.lineTo(r - a, t);
    path.cubicTo(r - k, t, r, t + k, r, t + a);
    path.lineTo(r, b - a);
    path.cubicTo(r, b - k, r - k, b, r - a, b);
    path.lineTo(l + a, b);
    path.cubicTo(l + k, b, l, b - k, l, b - a);
    path.lineTo(l, t + a);
    path.cubicTo(l, t + k, l + k, t, l + a, t);
    path.closeSubpath();
    return path;
}

QPainterPath controlShape(const QRectF &rect)
{
    return continuousRect(rect, ControlMetrics::cornerRadius);
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

void focusRing(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 2));
    painter.drawPath(continuousRect(rect.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1)));
    painter.restore();
}

bool showsFocus(const QWidget &widget)
{
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void shadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, const QColor &color,
            qreal radius, QPointF offset)
{
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    // The mask is made at the pixels it lands on, also under a scaling transform, so drawing it
    // is a plain blit rather than a smooth rescale on every frame.
    const QTransform &world = painter.worldTransform();
    const qreal scaled = std::sqrt(std::abs(world.m11() * world.m22() - world.m12() * world.m21()));
    // In quarter steps, so a shadow that grows with its card reuses a few masks.
    const qreal ratio = std::ceil((painter.device() ? painter.device()->devicePixelRatioF() : 1.0)
                                  * (scaled > 0.01 ? scaled : 1.0) * 4) / 4;
    const qreal sigma = std::max<qreal>(0.5, radius / 2) * ratio;
    const int margin = int(std::ceil(sigma * 3));
    const QSize size(int(std::ceil(rect.width() * ratio)) + 2 * margin,
                     int(std::ceil(rect.height() * ratio)) + 2 * margin);

    static QCache<QString, QImage> cache(64);
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(sigma)
                            .arg(color.name(QColor::HexArgb));
    QImage *image = cache.object(key);
    if (!image) {
        QImage mask(size, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawPath(continuousRect(
                QRectF(margin, margin, rect.width() * ratio, rect.height() * ratio),
                cornerRadius * ratio));
        }
        blur(mask, sigma);
        auto *tinted = new QImage(size, QImage::Format_ARGB32_Premultiplied);
        tinted->fill(color);
        {
            QPainter p(tinted);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, mask);
        }
        tinted->setDevicePixelRatio(ratio);
        cache.insert(key, tinted);
        image = tinted;
    }
    painter.drawImage(rect.topLeft() + offset - QPointF(margin / ratio, margin / ratio), *image);
}

QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor brightened(const QColor &color, qreal amount)
{
    const auto up = [amount](float channel) { return float(std::min<qreal>(1, channel + amount)); };
    return QColor::fromRgbF(up(color.redF()), up(color.greenF()), up(color.blueF()), color.alphaF());
}

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

void spinner(QPainter &painter, QPointF center, qreal extent, const QColor &color, qreal phase)
{
    constexpr int spokes = 8;
    painter.save();
    painter.translate(center);
    const qreal outer = extent / 2;
    const qreal inner = outer * 0.45;
    const qreal lead = std::floor(phase * spokes);
    QPen pen(color, std::max<qreal>(1.5, extent / 8), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The leading spoke is strongest; the ones behind it fade.
        const int behind = (int(lead) - i + spokes) % spokes;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * (1.0 - 0.75 * behind / (spokes - 1))));
        pen.setColor(c);
        painter.setPen(pen);
        const qreal angle = 2 * std::numbers::pi * i / spokes - std::numbers::pi / 2;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * outer, std::sin(angle) * outer));
    }
    painter.restore();
}

} // namespace Orvane::Painting

