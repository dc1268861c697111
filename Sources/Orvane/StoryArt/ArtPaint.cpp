/*
 * Draws the building blocks of the story art with a QPainter: text, panels, pictures, symbols,
 * bots and connecting curves. The functions are free-standing and take their geometry from the
 * caller; those that need themed colours or loaded images ask the StoryArt passed to them. Text
 * drawing and text measuring share the same helpers, so a layout can reserve a height first and
 * draw into it later. The only state kept here between calls is the small cache of rendered bot
 * poses. Several functions leave the painter's font and pen changed, so callers should set their
 * own before drawing.
 */
#include "StoryArt/ArtPaint.h"

#include "Kit/AppIcon.h"
#include "Kit/BotCanvas.h"
#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/Painting.h"
#include "StoryArt/StoryArt.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvane::ArtPaint {

QFont font(qreal size, QFont::Weight weight, bool italic)
{
    QFont f = Fonts::system(size, weight);
    f.setItalic(italic);
    return f;
}

QFont numberFont(qreal size, QFont::Weight weight)
{
    // This Qt cannot ask for tabular figures; the kit font's digits are close to even.
    return Fonts::system(size, weight);
}

qreal textWidth(const QFont &f, const QString &text) { return QFontMetricsF(f).horizontalAdvance(text); }

// Ascent plus descent, without the font's leading. Wrapped text uses it as the distance from one
// line to the next, so its lines sit closer than Qt's usual line spacing when a font has leading.
qreal lineHeight(const QFont &f) { return QFontMetricsF(f).height(); }

// Draws one line, cut with an ellipsis where it is wider than the rectangle. Each direction gets
// its default separately: passing only Qt::AlignRight yields right-aligned and vertically centred
// text.
void line(QPainter &painter, const QRectF &rect, const QString &text, const QFont &f,
          const QColor &color, int flags)
{
    if (!(flags & Qt::AlignVertical_Mask))
        flags |= Qt::AlignVCenter;
    if (!(flags & Qt::AlignHorizontal_Mask))
        flags |= Qt::AlignLeft;
    const QString shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, rect.width());
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(rect, flags | Qt::TextSingleLine, shown);
}

// Shrinks the text to fit, but not below the minimum scale; what is still too wide is then cut by
// line(). Text 200 wide in a rectangle of 150 gets the scale 0.75, so a 20 pixel font becomes 15.
// With a minimum of 0.9 it becomes 18 and loses its end. The font is a copy, so the caller's stays
// as it was.
void shrinkingLine(QPainter &painter, const QRectF &rect, const QString &text, QFont f,
                   const QColor &color, qreal minimumScale, int flags)
{
    // A font sized in points reports a pixel size of -1, so the unit must be told apart here and
    // kept when the size is written back.
    const qreal full = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
    const qreal width = textWidth(f, text);
    if (width > rect.width() && width > 0) {
        const qreal scale = std::max(minimumScale, rect.width() / width);
        // Pixel sizes are whole numbers: rounding down keeps the text from growing past the
        // computed scale, and the floor of 1 is there because Qt rejects a size of zero.
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(1, int(std::floor(full * scale))));
        else
            f.setPointSizeF(full * scale);
    }
    line(painter, rect, text, f, color, flags);
}

namespace {
// Lays `text` out in lines of `width`; the last allowed line is cut with an ellipsis.
QList<QString> layoutLines(const QString &text, const QFont &f, qreal width, int maxLines)
{
    // A limit of zero or less means no limit.
    QList<QString> lines;
    QTextLayout layout(text, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        // The width decides where the line breaks, so the line's length may be read only after
        // this call.
        l.setLineWidth(width);
        // On the last allowed line the whole remaining text is taken, not just what Qt fitted on
        // it, since otherwise nothing would be too long and no ellipsis would appear. With a limit
        // of 2 this happens when one line is already stored. If the rest fits, it is kept uncut.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            const QString rest = text.mid(l.textStart()).simplified();
            lines.append(QFontMetricsF(f).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(l.textStart(), l.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}
} // namespace

// Gives the same height that wrapped() returns for the same text, font, width and limit, because
// both count the lines of layoutLines(). Three lines of height 18 give 54.
qreal wrappedHeight(const QString &text, const QFont &f, qreal width, int maxLines)
{
    return layoutLines(text, f, width, maxLines).size() * lineHeight(f);
}

// Starts at the top of the rectangle and uses only its position and width: lines beyond its height
// are still drawn, so limit them with maxLines or measure first. An alignment of zero means left.
qreal wrapped(QPainter &painter, const QRectF &rect, const QString &text, const QFont &f,
              const QColor &color, int maxLines, int alignment)
{
    const QList<QString> lines = layoutLines(text, f, rect.width(), maxLines);
    const qreal h = lineHeight(f);
    painter.setFont(f);
    painter.setPen(color);
    qreal y = rect.top();
    for (const QString &l : lines) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), h),
                         (alignment ? alignment : Qt::AlignLeft) | Qt::AlignVCenter, l);
        y += h;
    }
    return lines.size() * h;
}

void panel(QPainter &painter, const StoryArt &art, const QRectF &rect, qreal radius,
           const QColor &stroke, qreal shadowOpacity, qreal shadowRadius, qreal shadowDown,
           std::optional<QColor> fill)
{
    QColor shade(0, 0, 0);
    // A fixed colour keeps the blurred mask cached; the painter's opacity fades it.
    shade.setAlphaF(float(shadowOpacity));
    if (shadowOpacity > 0)
        Painting::shadow(painter, rect, radius, shade, shadowRadius, QPointF(0, shadowDown));
    // The order matters: the shadow lies beneath, the fill covers its inner part, and the outline
    // goes on top. The outline is centred on the edge, so half a unit of it falls outside the
    // rectangle.
    const QPainterPath shape = Painting::continuousRect(rect, radius);
    painter.fillPath(shape, fill.value_or(art.color(Theme::surface)));
    painter.strokePath(shape, QPen(stroke, 1));
}

namespace {
// The centred part of the image that fills the target without distortion, in image pixels. The
// larger of the two scales wins, so the surplus is cropped: a 400 by 200 image for a 100 by 100
// target has scales 0.25 and 0.5, giving a 200 by 200 source that starts at x 100, y 0. The image
// must have a width and height above zero.
QRectF coveringSource(const QImage &image, const QSizeF &target)
{
    const qreal scale = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF source(target.width() / scale, target.height() / scale);
    return QRectF((image.width() - source.width()) / 2, (image.height() - source.height()) / 2,
                  source.width(), source.height());
}
} // namespace

void appIcon(QPainter &painter, StoryArt &art, const QRectF &rect,
             const std::optional<QString> &url, const QString &name)
{
    const QPainterPath shape = Painting::continuousRect(rect, rect.width() * AppIcon::radiusRatio);
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    // A null image leads to the placeholder: a plain tile with the name's initial, or the bare
    // tile when there is no initial.
    if (const QImage *image = art.image(url)) {
        painter.drawImage(rect, *image, coveringSource(*image, rect.size()));
    } else {
        painter.fillRect(rect, art.color(Theme::surfaceSecondary));
        const QString letter = AppIcon::initial(name);
        if (!letter.isEmpty()) {
            painter.setFont(font(rect.width() * AppIcon::letterRatio, QFont::DemiBold));
            painter.setPen(art.color(Theme::muted));
            painter.drawText(rect, Qt::AlignCenter, letter);
        }
    }
    // The clip must be gone before the border is drawn, or it would cut away the border's outer
    // half.
    painter.restore();
    painter.strokePath(shape, QPen(art.color(Theme::border), 0.5));
}

void picture(QPainter &painter, StoryArt &art, const QRectF &rect, qreal radius,
             const std::optional<QString> &url)
{
    const QPainterPath shape = Painting::continuousRect(rect, radius);
    if (const QImage *image = art.image(url)) {
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.drawImage(rect, *image, coveringSource(*image, rect.size()));
        painter.restore();
    } else {
        painter.fillPath(shape, art.color(Theme::surfaceSecondary));
    }
}

// Ten corners, 36 degrees apart, alternate between the outer and the inner radius, beginning with
// the tip at the top. In a 20 by 20 rectangle the radii are 10 and 4.5. The outline is 1.8 wide
// there and does not go below 0.8 for small stars.
void star(QPainter &painter, const QRectF &rect, const QColor &color, bool filled)
{
    QPainterPath path;
    const QPointF c = rect.center();
    const qreal outer = std::min(rect.width(), rect.height()) / 2;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const qreal r = i % 2 ? inner : outer;
        const QPointF p(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        i ? path.lineTo(p) : path.moveTo(p);
    }
    path.closeSubpath();
    if (filled)
        painter.fillPath(path, color);
    else
        painter.strokePath(path, QPen(color, std::max<qreal>(0.8, outer * 0.18), Qt::SolidLine,
                                      Qt::RoundCap, Qt::RoundJoin));
}

void magnifier(QPainter &painter, const QRectF &rect, const QColor &color)
{
    // The kit's search symbol, rendered for the scale the art is drawn at so it stays sharp.
    const qreal extent = std::min(rect.width(), rect.height());
    // The combined scale of painter and device, at least 1. Below it is rounded up to a half step,
    // so 1.3 is rendered at 1.5, which keeps the number of different renderings small while the
    // size changes.
    const qreal ratio = std::max<qreal>(1, std::abs(painter.transform().m11()) * painter.device()->devicePixelRatioF());
    const QPixmap glyph = Icons::pixmap(Icon::Magnifyingglass, int(std::ceil(extent)), color,
                                        Icons::Weight::Semibold, std::ceil(ratio * 2) / 2);
    // The source rectangle spans the pixmap's real pixels, so the whole glyph lands in the square
    // whatever ratio it was rendered at.
    painter.drawPixmap(QRectF(rect.center().x() - extent / 2, rect.center().y() - extent / 2, extent, extent), glyph,
                       QRectF(QPointF(0, 0), glyph.size()));
}

void bot(QPainter &painter, Bot which, qreal size, QPointF origin, BotMood mood, double time)
{
    BotPose pose;
    switch (mood) {
    case BotMood::Happy:
    case BotMood::Done:
    case BotMood::Excited:
        pose.eyes = BotEyes::Happy;
        break;
    case BotMood::Searching: {
        // Looks right, ahead, left, ahead, 1.2 s each (still under reduce motion's endless time).
        static constexpr double look[4] = {1, 0, -1, 0};
        const double phase = std::isfinite(time) ? time / 1.2 : 0;
        // The remainder stays below 4, which keeps the index within the table, and negative times
        // count as zero. At 4 seconds the phase is 3.33, entry 3, looking ahead; at 5 seconds it
        // has wrapped to 0.17, looking right again.
        pose.gx = look[int(std::fmod(std::max(0.0, phase), 4.0))];
        pose.eyes = BotEyes::Focus;
        break;
    }
    case BotMood::Confused:
        pose.eyes = BotEyes::Sad;
        break;
    default:
        break;
    }
    // The canvas is wider and taller than the square; its square stands centred on its floor.
    const QPointF canvas(origin.x() - size * (BotCanvas::widthFactor - 1) / 2,
                         origin.y() - size * (BotCanvas::heightFactor - 1));
    // A resting pose looks the same every frame: drawn once at the pixels it lands on.
    const QTransform &world = painter.worldTransform();
    // The root of the determinant gives the scale even when the painter is rotated, where m11
    // alone would be too small. The lower bound keeps the image from shrinking to no pixels.
    const qreal ratio = std::max<qreal>(0.25, std::sqrt(std::abs(world.determinant())))
                        * (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    // The key has to name everything that changes the picture. If another pose field is ever set
    // above, add it here too, or a cached image of a different pose is shown. The ratio is rounded
    // up to quarters, so 1.1 and 1.2 share the image made at 1.25.
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(which.id())
                            .arg(size)
                            .arg(int(pose.eyes))
                            .arg(pose.gx)
                            .arg(std::ceil(ratio * 4) / 4);
    // Each entry has the default cost of 1, so 24 images are kept and the least recently used one
    // goes first.
    static QCache<QString, QImage> poses(24);
    QImage *image = poses.object(key);
    if (!image) {
        const qreal r = std::ceil(ratio * 4) / 4;
        const QSizeF area(size * BotCanvas::widthFactor, size * BotCanvas::heightFactor);
        image = new QImage((area * r).toSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before painting.
        image->fill(Qt::transparent);
        {
            QPainter p(image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(r, r);
            BotCanvas::paint(p, which, size, pose, QPointF(0, 0));
        }
        // Set only after painting: the inner painter already scales by the same ratio, and setting
        // it earlier would apply the scale twice.
        image->setDevicePixelRatio(r);
        // The cache owns the image from here on. The pointer stays usable below because one entry
        // of cost 1 fits within the limit and is not evicted by its own insertion.
        poses.insert(key, image);
    }
    painter.drawImage(QRectF(canvas, QSizeF(size * BotCanvas::widthFactor, size * BotCanvas::heightFactor)), *image);
}

// One curve per card, from the middle of the fan's height to the centre of the card's edge. With
// cards 40 high, a spacing of 10 and the top at 0, the curves end at 20, 70 and 120. The control
// points lie level with the ends, so each curve leaves and arrives horizontally. Each starts its
// own subpath, which lets trimmed() shorten them separately.
QPainterPath connector(const QRectF &rect, int count, qreal cardHeight, qreal spacing)
{
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        const qreal y = rect.top() + cardHeight * 0.5 + (cardHeight + spacing) * i;
        path.moveTo(0, rect.center().y());
        path.cubicTo(QPointF(rect.center().x(), rect.center().y()), QPointF(rect.center().x(), y),
                     QPointF(rect.right(), y));
    }
    return path;
}

// At a fraction of 0.5, subpaths 100 and 60 long keep their first 50 and 30. A full fraction
// returns the path with its curves intact; anything less comes back as short straight pieces.
QPainterPath trimmed(const QPainterPath &path, qreal fraction)
{
    if (fraction >= 1)
        return path;
    QPainterPath out;
    if (fraction <= 0 || path.isEmpty())
        return out;
    // Walk the flattened subpaths, keeping each one's first `fraction` of its own length, as
    // every curve of a fan draws in together.
    for (const QPolygonF &poly : path.toSubpathPolygons()) {
        qreal total = 0;
        for (int i = 1; i < poly.size(); ++i)
            total += QLineF(poly[i - 1], poly[i]).length();
        qreal left = total * fraction;
        if (poly.isEmpty())
            continue;
        out.moveTo(poly[0]);
        for (int i = 1; i < poly.size() && left > 0; ++i) {
            const QLineF seg(poly[i - 1], poly[i]);
            // A segment of zero length always takes this branch, as some length is still left, so
            // the division below never divides by zero.
            if (seg.length() <= left) {
                out.lineTo(poly[i]);
                left -= seg.length();
            } else {
                out.lineTo(seg.pointAt(left / seg.length()));
                left = 0;
            }
        }
    }
    return out;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
long long rounded(double value) { return std::llround(value); }

} // namespace Orvane::ArtPaint
