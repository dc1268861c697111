/*
 * Measures and paints a store-style listing from its fields: a header with icon, name, subtitle
 * and button, then an optional rating line and an optional screenshot strip. height() and paint()
 * go through the same parts in the same order, so a caller can size its card first and then paint
 * into it. The subtitle is a list of styled runs, which paintStyled() fits on a single line by
 * shrinking and then cutting.
 */
#include "StoryArt/StoreListing.h"

#include "Kit/Painting.h"
#include "StoryArt/ArtPaint.h"
#include "StoryArt/StoryArt.h"
#include "Support/Format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
constexpr qreal spacing = 9;
constexpr qreal ratingLineHeight = 14;
} // namespace

// Nothing is put between the runs, so they must carry their own spaces and punctuation.
QString plainText(const StyledText &text)
{
    QString out;
    for (const StyledRun &run : text)
        out += run.text;
    return out;
}

// Clamped to the five stars paint() draws, whatever the rating holds; no rating gives 0, which
// leaves all five unfilled.
int StoreListing::filledStars() const
{
    return rating ? int(std::clamp<long long>(ArtPaint::rounded(*rating), 0, 5)) : 0;
}

// Each optional part brings its own gap of 9, so a part left out leaves no hole. The spacing and
// sizes must stay those that paint() moves y by.
qreal StoreListing::height() const
{
    qreal h = iconSize;
    if (hasRatingLine())
        h += spacing + ratingLineHeight;
    if (hasShotStrip())
        h += spacing + shotHeight;
    return h;
}

namespace {
// Draws styled runs on one line from `origin` (baseline-centred in `rect`), shrinking the whole
// line to 0.8 of its size before cutting it.
void paintStyled(QPainter &painter, const QRectF &rect, const StyledText &text, qreal size,
                 const QColor &base)
{
    auto fontOf = [](const StyledRun &run, qreal s) {
        return ArtPaint::font(s, run.semibold ? QFont::DemiBold : QFont::Normal);
    };
    // Sums the runs one by one because semibold runs are wider than plain ones at the same size.
    auto widthAt = [&](qreal s) {
        qreal w = 0;
        for (const StyledRun &run : text)
            w += ArtPaint::textWidth(fontOf(run, s), run.text);
        return w;
    };
    qreal s = size;
    if (const qreal w = widthAt(size); w > rect.width() && w > 0)
        s = std::max(size * 0.8, size * rect.width() / w);
    qreal x = rect.left();
    // Taken once from the plain font, so semibold and plain words sit on the same baseline.
    const qreal baseline = rect.center().y() + QFontMetricsF(ArtPaint::font(s)).ascent() / 2 - 1;
    for (const StyledRun &run : text) {
        const QFont f = fontOf(run, s);
        const QFontMetricsF metrics(f);
        const qreal room = rect.right() - x;
        if (room <= 0)
            break;
        QString shown = run.text;
        // Cutting happens in the run that crosses the right edge; runs before it stay whole.
        if (metrics.horizontalAdvance(shown) > room)
            shown = metrics.elidedText(shown, Qt::ElideRight, room);
        const qreal w = metrics.horizontalAdvance(shown);
        const QColor color = run.color.value_or(base);
        painter.setFont(f);
        painter.setPen(color);
        painter.drawText(QPointF(x, baseline), shown);
        if (run.struck) {
            // The strike stays in the text's own colour.
            const qreal y = baseline - metrics.xHeight() / 2;
            painter.setPen(QPen(base, 1));
            painter.drawLine(QPointF(x, y), QPointF(x + w, y));
        }
        x += w;
    }
}
} // namespace

// Changes the painter's pen, brush and font without putting them back, so a caller that needs them
// must save them first.
void StoreListing::paint(QPainter &painter, StoryArt &art, QPointF topLeft, qreal width) const
{
    const qreal x = topLeft.x();
    qreal y = topLeft.y();

    // Header.
    ArtPaint::appIcon(painter, art, QRectF(x, y, iconSize, iconSize), icon, name);
    const QFont getFont = ArtPaint::font(13, QFont::Bold);
    const qreal getWidth = ArtPaint::textWidth(getFont, QStringLiteral("Get")) + 36;
    const qreal getHeight = ArtPaint::lineHeight(getFont) + 10;
    // The button is placed first, at the right end, because its left edge limits the name and
    // subtitle. The 36 added to its width leaves 18 either side of the text.
    const QRectF get(x + width - getWidth, y + (iconSize - getHeight) / 2, getWidth, getHeight);
    painter.fillPath(Painting::capsule(get), art.color(Theme::surfaceSecondary));
    ArtPaint::line(painter, get, QStringLiteral("Get"), getFont, art.color(Theme::accent),
                   Qt::AlignHCenter);
    const qreal textLeft = x + iconSize + 10;
    // Never below 0, so a narrow listing gives an empty text area and not a negative one.
    const qreal textWidth = std::max<qreal>(0, get.left() - 4 - textLeft);
    const QFont nameFont = ArtPaint::font(14, QFont::DemiBold);
    const qreal nameHeight = ArtPaint::lineHeight(nameFont);
    const qreal subtitleHeight = subtitle ? ArtPaint::lineHeight(ArtPaint::font(12)) : 0;
    const qreal block = nameHeight + (subtitle ? 2 + subtitleHeight : 0);
    // Name and subtitle are centred on the icon as one block; without a subtitle the name is
    // centred alone.
    qreal ty = y + (iconSize - block) / 2;
    ArtPaint::line(painter, QRectF(textLeft, ty, textWidth, nameHeight), name, nameFont,
                   art.color(Theme::foreground));
    if (subtitle) {
        ty += nameHeight + 2;
        paintStyled(painter, QRectF(textLeft, ty, textWidth, subtitleHeight), *subtitle, 12,
                    art.color(Theme::secondary));
    }
    y += iconSize;

    // Rating line: five stars, the compact count, then the developer at the far end.
    if (hasRatingLine()) {
        y += spacing;
        const QColor muted = art.color(Theme::muted);
        const QFont small = ArtPaint::font(10);
        // sx marks how far the left side has come. Five stars of 11 and a gap of 4 put it 59 in,
        // and the count, if there is one, pushes it further.
        qreal sx = x;
        for (int i = 0; i < 5; ++i) {
            ArtPaint::star(painter, QRectF(sx, y + 2, 10, 10), muted, i < filledStars());
            sx += 11;
        }
        sx += 4;
        if (ratingCount) {
            const QString count = Format::compact(ratingCount);
            ArtPaint::line(painter, QRectF(sx, y, width, ratingLineHeight), count, small, muted);
            sx += ArtPaint::textWidth(small, count) + 5;
        }
        if (!developer.isEmpty()) {
            // Keeps back 15 for the badge and its gap, and 4 between the badge and the left side.
            // With a width of 308 and sx 59 in, 308 - 59 - 19 = 230 is left; a longer name is held
            // to that and a shorter one sits at the right end.
            const qreal room = std::max<qreal>(0, x + width - sx - 4 - 15);
            const qreal w = std::min(room, ArtPaint::textWidth(small, developer));
            const QRectF label(x + width - w, y, w, ratingLineHeight);
            ArtPaint::line(painter, label, developer, small, muted);
            // The developer's square badge.
            const QRectF badge(label.left() - 15, y + 2, 10, 10);
            painter.setPen(QPen(muted, 1));
            // Clears whatever brush was set before, so the badge and its dot are outlines.
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(badge, Theme::metrics().radius.tag, Theme::metrics().radius.tag);
            painter.drawEllipse(QRectF(badge.center().x() - 1.8, badge.top() + 2, 3.6, 3.6));
        }
        y += ratingLineHeight;
    }

    // Screenshot strip.
    if (hasShotStrip()) {
        y += spacing;
        // Three slots at most, so further screenshots are not shown. A slot without a picture gets
        // a plain block if keepShotSpace is set and stays bare if not.
        for (int i = 0; i < 3; ++i) {
            const QRectF slot(x + i * (shotWidth + 6), y, shotWidth, shotHeight);
            if (i < screenshots.size())
                ArtPaint::picture(painter, art, slot, 9, screenshots[i]);
            else if (keepShotSpace)
                painter.fillPath(Painting::continuousRect(slot, 9), art.color(Theme::surfaceSecondary));
        }
    }
}

} // namespace Orvane
