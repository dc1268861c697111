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

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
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
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + image.width(), pixel);
    }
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
// `content` must tell apart everything `draw` depends on.
void withShadow(QPainter &painter, const QRectF &deviceBounds, const QColor &shade, double radius,
                QPointF offset, LayerKey content, const std::function<void(QPainter &)> &draw)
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
        {
            QPainter p(&made->layer);
            p.setRenderHints(painter.renderHints());
            p.setTransform(layerTransform);
            draw(p);
        }
        QImage mask = made->layer.convertToFormat(QImage::Format_Alpha8);
        Painting::boxBlur(mask, sigma);
        made->shadow = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        fillPixels(made->shadow, premultiplied(shade));
        {
            QPainter p(&made->shadow);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, mask);
        }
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

QLinearGradient ivory(const QRectF &rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, color(Theme::BotEye::ivoryTop));
    g.setColorAt(1, color(Theme::BotEye::ivoryBottom));
    return g;
}

} // namespace

void BotCanvas::drawEye(QPainter &painter, BotEyes eyes, double w, double h, bool left,
                        bool square)
{
    const double c = square ? 0.22 : 0.5;
    const auto fill = [&](const QRectF &rect) {
        painter.setPen(Qt::NoPen);
        if (square)
            painter.setBrush(color(Theme::BotEye::cream));
        else
            painter.setBrush(ivory(rect));
        painter.drawPath(Painting::continuousRect(rect, c * std::min(rect.width(), rect.height())));
    };
    const auto centred = [](double width, double height, double cy) {
        return QRectF(-width / 2, cy - height / 2, width, height);
    };
    switch (eyes) {
    case BotEyes::Open:
        fill(centred(w, h, 0));
        break;
    case BotEyes::Wide:
        fill(centred(1.12 * w, 1.08 * h, 0));
        break;
    case BotEyes::Big:
        fill(centred(1.3 * w, 1.22 * h, 0));
        break;
    case BotEyes::Focus:
        fill(centred(w, 0.55 * h, 0.1 * h));
        break;
    case BotEyes::Half:
        fill(centred(w, 0.5 * h, 0.2 * h));
        break;
    case BotEyes::Blink:
        fill(centred(1.05 * w, 0.3 * h, 0.15 * h));
        break;
    case BotEyes::Closed:
        fill(centred((square ? 1.15 : 1.6) * w, 0.45 * w, 0.15 * h));
        break;
    case BotEyes::Sad:
        painter.rotate(left ? 14 : -14);
        fill(centred(w, 0.5 * h, 0.18 * h));
        break;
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
    const auto fillBody = [&](QPainter &p) { p.fillPath(body, area); };
    if (shadowed) {
        withShadow(painter, toPixels(painter).mapRect(body.boundingRect()),
                   Painting::faded(color(Theme::black), 0.18), 0.035 * S,
                   QPointF(0.012 * S, 0.03 * S + 0.3 * S * pose.y),
                   LayerKey().add('b').add(int(Bot::Value(bot))).add(T).add(area), fillBody);
    } else {
        fillBody(painter);
    }

    QSizeF eye = bot.eyeSize();
    if (scout) {
        eye = big ? QSizeF(26, 26) : QSizeF(29.9, 29.9);
    } else {
        const QRectF r = body.boundingRect();
        QLinearGradient gloss(r.topLeft(), r.bottomRight());
        gloss.setColorAt(0, Painting::faded(color(Theme::white), 0.16));
        gloss.setColorAt(0.55, Painting::faded(color(Theme::white), 0));
        gloss.setColorAt(1, Painting::faded(color(Theme::black), 0.10));
        painter.fillPath(body, gloss);
        if (big) {
            painter.strokePath(body, QPen(Painting::faded(color(Theme::white), 0.18),
                                          std::max(1.5 * k, 0.5)));
        }
        if (!big)
            eye *= 1.35;
    }
    if (scout)
        painter.setClipPath(body);

    const double w = eye.width(), h = eye.height();
    const double f = scout ? 0.5 : 0.9;
    const auto drawEyes = [&](QPainter &p) {
        p.setTransform(T, true);
        bool first = true;
        for (const Bot::Eye &e : bot.eyes()) {
            p.save();
            p.translate(e.x + pose.gx * w * f, e.y + pose.gy * h * 0.22);
            p.rotate(e.tilt);
            drawEye(p, first ? pose.eyes : pose.eyesRight.value_or(pose.eyes), w, h, first,
                    scout);
            p.restore();
            first = false;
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
        withShadow(painter, (T * toPixels(painter)).mapRect(eyes),
                   Painting::faded(color(Theme::black), 0.22), std::max(1.4 * k, 0.5),
                   QPointF(0.5, std::max(2 * k, 0.5)), eyesKey, drawEyes);
    } else {
        painter.save();
        drawEyes(painter);
        painter.restore();
    }
    painter.restore();
}

} // namespace Orvane
