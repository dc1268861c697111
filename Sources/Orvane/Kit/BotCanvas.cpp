#include "Kit/BotCanvas.h"

#include "Kit/BotArea.h"
#include "Kit/BotPathCache.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <type_traits>

namespace Orvane {

namespace {

QColor color(const ColorPair &pair)
{
    return Theme::shared().color(pair);
}

// The painter's own transform into the pixels of its device (the redirection of a child
// widget is not part of it: the engine applies that itself).
QTransform toPixels(QPainter &painter)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return painter.worldTransform() * QTransform::fromScale(ratio, ratio);
}

// What decides a layer's pixels, byte for byte: the caller's content (the silhouette, the eyes,
// their colours and transform), the layer's own transform and size, the shade and the blur.
class LayerKey final {
public:
    template <typename T>
    LayerKey &add(const T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_bytes.append(reinterpret_cast<const char *>(&value), qsizetype(sizeof value));
        return *this;
    }
    LayerKey &add(const QTransform &t)
    {
        for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(),
                         t.m33()})
            add(v);
        return *this;
    }
    LayerKey &add(const QColor &c) { return add(c.rgba64()); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The pixel QImage::fill stores for a colour, taken from Qt itself so it is the same.
QRgb premultiplied(const QColor &color)
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(color);
    return reinterpret_cast<const QRgb *>(pixel.constBits())[0];
}

void fillPixels(QImage &image, QRgb pixel)
{
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + w, pixel);
    }
}

// One channel times an alpha, rounded as Qt's raster engine rounds it.
constexpr unsigned scaleChannel(unsigned channel, unsigned alpha)
{
    const unsigned t = channel * alpha;
    return ((t + (t >> 8) + 0x80) >> 8) & 0xff;
}

// Every channel of a premultiplied pixel times an alpha.
constexpr QRgb scalePixel(QRgb pixel, unsigned alpha)
{
    return qRgba(int(scaleChannel(unsigned(qRed(pixel)), alpha)), int(scaleChannel(unsigned(qGreen(pixel)), alpha)),
                 int(scaleChannel(unsigned(qBlue(pixel)), alpha)), int(scaleChannel(unsigned(qAlpha(pixel)), alpha)));
}

// The pixel times each alpha from 0 to 255.
std::array<QRgb, 256> scaledByAlpha(QRgb pixel)
{
    std::array<QRgb, 256> table;
    for (unsigned a = 0; a < 256; ++a)
        table[a] = scalePixel(pixel, a);
    return table;
}

// The layer's blurred alpha in the shade's colour: byte for byte what filling with the shade and
// composing the mask DestinationIn gives, done by hand because that composition goes through
// Qt's span fills, which wake its worker threads for images of this size.
void tintMask(QImage &shadow, const QImage &mask, QRgb shade)
{
    const std::array<QRgb, 256> byAlpha = scaledByAlpha(shade);
    const int w = shadow.width();
    for (int y = 0; y < shadow.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        const uchar *in = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = byAlpha[in[x]];
    }
}

// Lays `colour` over the layer where `path` (stroked with `width`) covers it, blended as the
// raster engine blends a solid fill.
void strokeOnto(QImage &layer, const QTransform &toLayer, const QPainterPath &path, double width,
                const QColor &colour)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::BevelJoin);
    const QImage cover = Painting::coverage(stroker.createStroke(path), layer.size(), toLayer);
    const QRgb pixel = premultiplied(colour);
    const std::array<QRgb, 256> byCoverage = scaledByAlpha(pixel);
    const int w = layer.width();
    for (int y = 0; y < layer.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(layer.scanLine(y));
        const uchar *in = cover.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!in[x])
                continue;
            const QRgb src = byCoverage[in[x]];
            const unsigned keep = 255 - unsigned(qAlpha(src));
            const QRgb dst = out[x];
            out[x] = src + scalePixel(dst, keep);
        }
    }
}

// Fills `path` over the layer with an opaque linear gradient (its stops' alpha is not used), as
// the raster engine would within a level or two: each pixel's colour is taken at its centre
// along the gradient.
void fillOnto(QImage &layer, const QTransform &toLayer, const QPainterPath &path,
              const QLinearGradient &gradient)
{
    const QGradientStops stops = gradient.stops();
    if (stops.isEmpty())
        return;
    const QImage cover = Painting::coverage(path, layer.size(), toLayer);
    constexpr int steps = 1024;
    QRgb table[steps];
    struct Stop {
        double at, r, g, b;
    };
    std::vector<Stop> plain;
    for (const QGradientStop &stop : stops)
        plain.push_back({stop.first, stop.second.redF(), stop.second.greenF(), stop.second.blueF()});
    if (plain.size() == 1)
        plain.push_back(plain.front());
    size_t n = 1;
    for (int i = 0; i < steps; ++i) {
        const double t = double(i) / (steps - 1);
        while (n < plain.size() - 1 && plain[n].at < t)
            ++n;
        const Stop &a = plain[n - 1], &b = plain[n];
        const double span = b.at - a.at;
        const double u = span > 0 ? std::clamp((t - a.at) / span, 0.0, 1.0) : 0.0;
        const auto channel = [u](double x, double y) {
            return int(std::lround((x + (y - x) * u) * 255));
        };
        table[i] = qRgb(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b));
    }
    const QPointF start = gradient.start();
    const QPointF d = gradient.finalStop() - start;
    const double length2 = QPointF::dotProduct(d, d);
    const QTransform back = toLayer.inverted();
    const auto along = [&](double x, double y) {
        if (length2 <= 0)
            return 0.0;
        return QPointF::dotProduct(back.map(QPointF(x, y)) - start, d) / length2;
    };
    const int w = layer.width();
    for (int y = 0; y < layer.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(layer.scanLine(y));
        const uchar *in = cover.constScanLine(y);
        const double t0 = along(0.5, y + 0.5);
        const double dt = along(1.5, y + 0.5) - t0;
        for (int x = 0; x < w; ++x) {
            const unsigned cover = in[x];
            if (!cover)
                continue;
            const double t = std::clamp(t0 + x * dt, 0.0, 1.0);
            const QRgb c = table[int(t * (steps - 1) + 0.5)];
            // Full coverage keeps the colour as it is (scaling by 255 gives it back); an edge
            // pixel is laid over what is there.
            out[x] = cover == 255 ? c : scalePixel(c, cover) + scalePixel(out[x], 255 - cover);
        }
    }
}

// The alpha channel alone, as an 8-bit mask (the same bytes convertToFormat gives, without its
// worker threads).
QImage alphaOf(const QImage &layer)
{
    QImage mask(layer.size(), QImage::Format_Alpha8);
    const int w = layer.width();
    for (int y = 0; y < layer.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        uchar *out = mask.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    return mask;
}

// A drawing and its blurred, tinted shadow, ready to lay down.
struct ShadowedLayer {
    QImage layer;
    QImage shadow;
};

// Resting and repeated poses draw the same layers again: they are kept while the silhouette,
// its pose and size stay the same (a few frames' worth for all five bots).
QCache<QByteArray, ShadowedLayer> &layerCache()
{
    static QCache<QByteArray, ShadowedLayer> cache(16 << 20);
    return cache;
}

// Draws what `draw` paints with a soft shadow under it: the drawing goes into a small
// offscreen layer covering `deviceBounds`, whose alpha is blurred, tinted and laid down first.
// `content` must tell apart everything the layer's drawing depends on.
// Drawing done on the layer's pixels by hand: the layer and the transform into it.
using LayerPixels = std::function<void(QImage &, const QTransform &)>;

// How a layer is drawn: with a painter or on its pixels by hand (`draw` or `byHand`), then what
// goes on it after its shadow was taken (`over`, optional).
struct LayerDrawing {
    std::function<void(QPainter &)> draw;
    LayerPixels byHand;
    LayerPixels over;
};

void withShadow(QPainter &painter, const QRectF &deviceBounds, const QColor &shade, double radius,
                QPointF offset, LayerKey content, const LayerDrawing &drawing)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double sigma = std::max(0.5, radius / 2) * ratio;
    const int margin = int(std::ceil(sigma * 3)) + 1;
    const QRect area = deviceBounds.toAlignedRect().adjusted(-margin, -margin, margin, margin);
    if (area.isEmpty())
        return;
    const QTransform layerTransform =
        toPixels(painter) * QTransform::fromTranslate(-area.x(), -area.y());
    const QByteArray &key = content.add(layerTransform)
                                .add(area.width())
                                .add(area.height())
                                .add(shade)
                                .add(sigma)
                                .add(int(painter.renderHints()))
                                .bytes();
    ShadowedLayer *cached = layerCache().object(key);
    std::unique_ptr<ShadowedLayer> uncached;
    if (!cached) {
        auto made = std::make_unique<ShadowedLayer>();
        // Filled by hand: QImage::fill hands images of this size to worker threads, and waking
        // them costs more than the fill.
        made->layer = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        fillPixels(made->layer, 0);
        if (drawing.byHand) {
            drawing.byHand(made->layer, layerTransform);
        } else {
            QPainter p(&made->layer);
            p.setRenderHints(painter.renderHints());
            p.setTransform(layerTransform);
            drawing.draw(p);
        }
        QImage mask = alphaOf(made->layer);
        if (drawing.over)
            drawing.over(made->layer, layerTransform);
        Painting::boxBlur(mask, sigma);
        made->shadow = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        tintMask(made->shadow, mask, premultiplied(shade));
        made->shadow.setDevicePixelRatio(ratio);
        made->layer.setDevicePixelRatio(ratio);
        cached = made.get();
        const qsizetype cost = made->layer.sizeInBytes() + made->shadow.sizeInBytes();
        if (cost <= layerCache().maxCost())
            layerCache().insert(key, made.release(), cost);
        else
            uncached = std::move(made); // larger than the whole cache: drawn once, not kept
    }
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setClipping(false);
    // Device pixels: the painter's own transform was reset, so the ratio is applied by hand.
    const QPointF at = QPointF(area.topLeft()) / ratio;
    painter.drawImage(at + offset, cached->shadow);
    painter.drawImage(at, cached->layer);
    painter.restore();
}

// Gradient stops laid over an opaque colour, premultiplied as the raster engine blends them.
QGradientStops over(const QGradientStops &stops, const QColor &under)
{
    QGradientStops laid;
    for (const QGradientStop &stop : stops) {
        const QColor &c = stop.second;
        const double a = c.alphaF();
        laid.append({stop.first, QColor::fromRgbF(float(c.redF() * a + under.redF() * (1 - a)),
                                                  float(c.greenF() * a + under.greenF() * (1 - a)),
                                                  float(c.blueF() * a + under.blueF() * (1 - a)))});
    }
    return laid;
}

QLinearGradient ivory(const QRectF &rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, color(Theme::BotEye::ivoryTop));
    g.setColorAt(1, color(Theme::BotEye::ivoryBottom));
    return g;
}

} // namespace

namespace {

// A filled eye: its rounded rectangle in the eye's own units, turned by `turn` degrees.
struct EyeFill {
    QRectF rect;
    double turn = 0;
};

// The filled shapes among the eyes (the others are stroked).
std::optional<EyeFill> eyeFill(BotEyes eyes, double w, double h, bool left, bool square)
{
    const auto centred = [](double width, double height, double cy) {
        return EyeFill{QRectF(-width / 2, cy - height / 2, width, height)};
    };
    switch (eyes) {
    case BotEyes::Open:
        return centred(w, h, 0);
    case BotEyes::Wide:
        return centred(1.12 * w, 1.08 * h, 0);
    case BotEyes::Big:
        return centred(1.3 * w, 1.22 * h, 0);
    case BotEyes::Focus:
        return centred(w, 0.55 * h, 0.1 * h);
    case BotEyes::Half:
        return centred(w, 0.5 * h, 0.2 * h);
    case BotEyes::Blink:
        return centred(1.05 * w, 0.3 * h, 0.15 * h);
    case BotEyes::Closed:
        return centred((square ? 1.15 : 1.6) * w, 0.45 * w, 0.15 * h);
    case BotEyes::Sad: {
        EyeFill fill = centred(w, 0.5 * h, 0.18 * h);
        fill.turn = left ? 14 : -14;
        return fill;
    }
    case BotEyes::Happy:
    case BotEyes::X:
        break;
    }
    return std::nullopt;
}

QPainterPath eyeOutline(const QRectF &rect, bool square)
{
    const double c = square ? 0.22 : 0.5;
    return Painting::continuousRect(rect, c * std::min(rect.width(), rect.height()));
}

} // namespace

void BotCanvas::drawEye(QPainter &painter, BotEyes eyes, double w, double h, bool left,
                        bool square)
{
    if (const std::optional<EyeFill> fill = eyeFill(eyes, w, h, left, square)) {
        if (fill->turn != 0)
            painter.rotate(fill->turn);
        painter.setPen(Qt::NoPen);
        if (square)
            painter.setBrush(color(Theme::BotEye::cream));
        else
            painter.setBrush(ivory(fill->rect));
        painter.drawPath(eyeOutline(fill->rect, square));
        return;
    }
    switch (eyes) {
    case BotEyes::Happy: {
        const double q = square ? 0.56 : 0.85;
        QPainterPath arc;
        arc.moveTo(-q * w, 0.45 * w);
        arc.quadTo(0, -0.95 * w, q * w, 0.45 * w);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color(Theme::BotEye::ivoryFlat), w * (square ? 0.34 : 0.55),
                            Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(arc);
        break;
    }
    case BotEyes::X: {
        const double i = (square ? 0.5 : 0.75) * w;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color(Theme::BotEye::ivoryFlat), w * (square ? 0.3 : 0.45),
                            Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        painter.drawLine(QPointF(-i, -i), QPointF(i, i));
        painter.drawLine(QPointF(i, -i), QPointF(-i, i));
        break;
    }
    default:
        break;
    }
}

void BotCanvas::paint(QPainter &painter, Bot bot, double S, const BotPose &pose, QPointF origin)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    const double W = widthFactor * S;
    const QPainterPath &P = BotPathCache::path(bot);
    const QRectF b = P.boundingRect();
    const bool big = S >= 28;
    const double pad = big ? 0.08 * S : 0;
    const double a = S - 2 * pad;
    const double k = std::min(a / b.height(), a / b.width());
    const double h2 = b.height() * k;

    QTransform T = QTransform::fromTranslate(-b.center().x(), -b.bottom());
    T *= QTransform::fromScale(k, k);
    T *= QTransform::fromScale(1 + 0.55 * pose.sq, 1 - pose.sq);
    T *= QTransform::fromTranslate(0, h2 / 2);
    T *= QTransform().rotateRadians(2 * std::numbers::pi * pose.spin);
    T *= QTransform::fromTranslate(0, -h2 / 2);
    T *= QTransform().rotateRadians(0.6 * pose.lean);
    T *= QTransform::fromTranslate(W / 2 + 0.025 * S * pose.dx,
                                   1.43 * S - pad - (a - h2) / 2 - S * pose.y);
    const QPainterPath body = T.map(P);
    const bool scout = bot == Bot::Scout;
    const bool shadowed = big && !scout;

    const QColor area = color(botAreaColor(bot));
    const QRectF r = body.boundingRect();
    const QGradientStops gloss = {{0, Painting::faded(color(Theme::white), 0.16)},
                                  {0.55, Painting::faded(color(Theme::white), 0)},
                                  {1, Painting::faded(color(Theme::black), 0.10)}};
    const auto glossOver = [&](const QColor &under) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setStops(under.isValid() ? over(gloss, under) : gloss);
        return g;
    };
    // An opaque body takes its gloss in the same fill (the stops laid over the body's colour):
    // one fill instead of two, each of which wakes Qt's fill threads.
    const bool glossInBody = !scout && area.alpha() == 255;
    const auto fillBody = [&](QPainter &p) {
        if (glossInBody)
            p.fillPath(body, glossOver(area));
        else
            p.fillPath(body, area);
    };
    const QColor rim = Painting::faded(color(Theme::white), 0.18);
    const double rimWidth = std::max(1.5 * k, 0.5);
    // The rim goes onto the body's layer too, computed by hand, once its shadow is taken.
    const bool rimInLayer = shadowed && glossInBody;
    if (shadowed) {
        LayerKey key;
        key.add('b').add(int(Bot::Value(bot))).add(T).add(area).add(glossInBody).add(rimInLayer);
        for (const QGradientStop &stop : gloss)
            key.add(stop.first).add(stop.second);
        key.add(rim).add(rimWidth);
        LayerDrawing drawing;
        if (rimInLayer) {
            drawing.byHand = [&](QImage &layer, const QTransform &toLayer) {
                fillOnto(layer, toLayer, body, glossOver(area));
            };
            drawing.over = [&](QImage &layer, const QTransform &toLayer) {
                strokeOnto(layer, toLayer, body, rimWidth, rim);
            };
        } else {
            drawing.draw = fillBody;
        }
        withShadow(painter, toPixels(painter).mapRect(r), Painting::faded(color(Theme::black), 0.18),
                   0.035 * S, QPointF(0.012 * S, 0.03 * S + 0.3 * S * pose.y), key, drawing);
    } else {
        fillBody(painter);
    }

    QSizeF eye = bot.eyeSize();
    if (scout) {
        eye = big ? QSizeF(26, 26) : QSizeF(29.9, 29.9);
    } else {
        if (!glossInBody)
            painter.fillPath(body, glossOver(QColor()));
        if (big && !rimInLayer)
            painter.strokePath(body, QPen(rim, rimWidth));
        if (!big)
            eye *= 1.35;
    }
    if (scout)
        painter.setClipPath(body);

    const double w = eye.width(), h = eye.height();
    const double f = scout ? 0.5 : 0.9;
    // Each eye's centre in the body's units, its gaze included, and the shape it takes.
    const std::vector<Bot::Eye> &allEyes = bot.eyes();
    const auto eyeCentre = [&](const Bot::Eye &e) {
        return QPointF(e.x + pose.gx * w * f, e.y + pose.gy * h * 0.22);
    };
    const auto eyeShape = [&](size_t i) {
        return i == 0 ? pose.eyes : pose.eyesRight.value_or(pose.eyes);
    };
    const auto drawEyes = [&](QPainter &p) {
        p.setTransform(T, true);
        for (size_t i = 0; i < allEyes.size(); ++i) {
            p.save();
            p.translate(eyeCentre(allEyes[i]));
            p.rotate(allEyes[i].tilt);
            drawEye(p, eyeShape(i), w, h, i == 0, scout);
            p.restore();
        }
    };
    if (shadowed) {
        // Room for the widest eye shape around each centre, gaze included: the layer and its
        // blur cover no more than the eyes.
        QRectF eyes;
        const double rx = 0.85 * w + 1.3 * w * f + 0.3 * w;
        const double ry = std::max(0.61 * h, 0.75 * w) + 1.3 * h * 0.22 + 0.3 * w;
        for (const Bot::Eye &e : bot.eyes())
            eyes |= QRectF(e.x - rx, e.y - ry, 2 * rx, 2 * ry);
        LayerKey eyesKey;
        eyesKey.add('e').add(int(Bot::Value(bot))).add(T).add(w).add(h).add(f).add(pose.gx)
            .add(pose.gy).add(pose.eyes).add(pose.eyesRight.has_value())
            .add(pose.eyesRight.value_or(pose.eyes));
        for (const ColorPair &role : {Theme::BotEye::ivoryTop, Theme::BotEye::ivoryBottom,
                                      Theme::BotEye::cream, Theme::BotEye::ivoryFlat})
            eyesKey.add(color(role));
        // Filled eyes go onto the layer by hand, as the body does (Qt would hand each fill to
        // its worker threads); stroked ones are drawn by Qt.
        const auto fillOf = [&](size_t i) { return eyeFill(eyeShape(i), w, h, i == 0, scout); };
        bool filled = true;
        for (size_t i = 0; i < allEyes.size(); ++i)
            filled = filled && fillOf(i);
        LayerDrawing drawing{drawEyes, {}, {}};
        if (filled) {
            drawing.byHand = [&](QImage &layer, const QTransform &toLayer) {
                for (size_t i = 0; i < allEyes.size(); ++i) {
                    const EyeFill fill = *fillOf(i);
                    const QPointF centre = eyeCentre(allEyes[i]);
                    QTransform local = QTransform::fromTranslate(centre.x(), centre.y());
                    local.rotate(allEyes[i].tilt);
                    if (fill.turn != 0)
                        local.rotate(fill.turn);
                    // Round ivory eyes: the square-eyed bot draws no shadows.
                    fillOnto(layer, local * T * toLayer, eyeOutline(fill.rect, false),
                             ivory(fill.rect));
                }
            };
        }
        withShadow(painter, (T * toPixels(painter)).mapRect(eyes),
                   Painting::faded(color(Theme::black), 0.22), std::max(1.4 * k, 0.5),
                   QPointF(0.5, std::max(2 * k, 0.5)), eyesKey, drawing);
    } else {
        painter.save();
        drawEyes(painter);
        painter.restore();
    }
    painter.restore();
}

} // namespace Orvane
