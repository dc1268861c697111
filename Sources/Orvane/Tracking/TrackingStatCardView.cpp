/*
 * Measures and paints one stat card by hand, without child widgets. setCard stores the content,
 * drops the cached size and asks for layout and repaint; sizeHint measures again when next asked,
 * and paintEvent lays the same parts out within the actual rectangle. The two work out their sizes
 * separately from the same fonts and constants, so a change to a gap or a padding in one has to be
 * made in the other too.
 */
#include "Tracking/TrackingStatCardView.h"

#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"
#include "Tracking/TrackingSparklineView.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace Orvane {

namespace {

// The four fonts are made from the theme's metrics at each call, so a changed size is picked up
// the next time the card is measured or painted.
QFont titleFont()
{
    return Fonts::system(Theme::metrics().font.body);
}
QFont tagFont()
{
    return Fonts::system(Theme::metrics().font.badge, QFont::Medium);
}
QFont valueFont()
{
    return Fonts::system(Theme::metrics().font.largeTitle, QFont::DemiBold);
}
QFont badgeFont()
{
    return Fonts::system(Theme::metrics().font.caption, QFont::DemiBold);
}

constexpr int badgePaddingX = 7;
constexpr int badgePaddingY = 2;
constexpr int badgeSpacing = 3;
constexpr int badgeSymbol = 10;
constexpr int valueSpacing = 6;

// The capsule's size around its text. Text 20 wide gives 20 + 14 = 34, or 34 + 13 = 47 with a
// symbol.
QSize badgeSize(const TrackingStatCard::Badge &badge)
{
    const QFontMetrics metrics(badgeFont());
    int width = metrics.horizontalAdvance(badge.text) + 2 * badgePaddingX;
    // A symbol name without an icon takes no room. paintEvent makes the same test, so the text
    // fills the capsule either way.
    if (badge.systemImage && Icons::fromSymbolName(*badge.systemImage))
        width += badgeSymbol + badgeSpacing;
    return {width, metrics.height() + 2 * badgePaddingY};
}

} // namespace

TrackingStatCardView::TrackingStatCardView(TrackingStatCard card, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Theme::repaintOnChange(this);
    setCard(std::move(card));
}

void TrackingStatCardView::setCard(TrackingStatCard card)
{
    // On the constructor's call the name is still empty, which lets a default card through
    // although it equals m_card; otherwise its name and tooltip would not be set.
    if (card == m_card && !accessibleName().isEmpty())
        return;
    m_card = std::move(card);
    // The cached size must be gone before the layout asks again, since sizeHint compares fonts but
    // not the card.
    m_hint.reset();
    setAccessibleName(m_card.accessibilityLabel());
    setToolTip(m_card.tooltip.value_or(QString()));
    updateGeometry();
    update();
}

QSize TrackingStatCardView::sizeHint() const
{
    const QList<QFont> fonts{titleFont(), valueFont(), tagFont(), badgeFont()};
    // Nothing resets the hint when the fonts change, so it holds only while the fonts are equal to
    // those it was measured with.
    if (m_hint && m_hint->fonts == fonts)
        return m_hint->size;
    const QFontMetrics title(titleFont());
    const QFontMetrics value(valueFont());
    int tagWidth = 0;
    if (m_card.tag)
        tagWidth = 8 + QFontMetrics(tagFont()).horizontalAdvance(*m_card.tag) + 14;
    int valueHeight = value.height();
    int valueWidth = value.horizontalAdvance(m_card.value);
    if (m_card.badge) {
        const QSize badge = badgeSize(*m_card.badge);
        valueHeight += valueSpacing + badge.height();
        valueWidth = std::max(valueWidth, badge.width());
    }
    const int rowTwo = std::max(valueHeight, sparkSize.height());
    // The wider row decides. A title of 80 with a tag of 30 + 22 needs 132, a value of 50 needs 50
    // + 8 + 84 = 142, so the card is 142 + 32 = 174 wide.
    const int width = std::max(title.horizontalAdvance(m_card.title) + tagWidth,
                               valueWidth + 8 + sparkSize.width());
    m_hint = Hint{fonts, QSize(width + 2 * padding, 2 * padding + title.height() + rowSpacing + rowTwo)};
    return m_hint->size;
}

void TrackingStatCardView::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::continuousRect(outline, cornerRadius);
    painter.fillPath(shape, theme.color(Theme::surface));
    painter.setPen(QPen(theme.color(Theme::border), 1));
    painter.drawPath(shape);

    const QRect inner = rect().adjusted(padding, padding, -padding, -padding);
    const QFontMetrics title(titleFont());
    painter.setFont(titleFont());
    painter.setPen(theme.color(Theme::secondary));
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), title.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_card.title);
    if (m_card.tag) {
        const QFontMetrics tag(tagFont());
        const int width = tag.horizontalAdvance(*m_card.tag) + 14;
        const int height = tag.height() + 4;
        // Centred on the title's line. The capsule may be the taller one: a title of 17 and a
        // capsule of 18 put it half a pixel higher, which dividing by 2.0 preserves.
        const QRectF box(inner.right() - width, inner.top() + (title.height() - height) / 2.0, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(Theme::surfaceSecondary));
        painter.drawPath(Painting::capsule(box));
        painter.setFont(tagFont());
        painter.setPen(theme.color(Theme::muted));
        painter.drawText(box, Qt::AlignCenter, *m_card.tag);
    }

    // Second row, centred on the taller of the value column and the sparkline.
    const QFontMetrics value(valueFont());
    // Has to add up as valueHeight does in sizeHint, or the row outgrows the height the card asked
    // for.
    int columnHeight = value.height();
    std::optional<QSize> badge;
    if (m_card.badge) {
        badge = badgeSize(*m_card.badge);
        columnHeight += valueSpacing + badge->height();
    }
    const int top = inner.top() + title.height() + rowSpacing;
    const int rowHeight = std::max(columnHeight, sparkSize.height());
    // The shorter side is centred. A value of 30 and a badge of 18 make a column of 54: it starts
    // at `top`, and the sparkline of 30 starts 12 lower.
    const int columnTop = top + (rowHeight - columnHeight) / 2;
    painter.setFont(valueFont());
    painter.setPen(theme.color(Theme::foreground));
    painter.drawText(QRect(inner.left(), columnTop, inner.width(), value.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_card.value);
    if (badge) {
        const TrackingStatCard::Badge &content = *m_card.badge;
        const QRectF box(inner.left(), columnTop + value.height() + valueSpacing, badge->width(), badge->height());
        QColor tone = theme.color(content.tone);
        painter.setPen(Qt::NoPen);
        // One tone serves the whole badge: faint for the capsule, full for the symbol and the
        // text.
        painter.setBrush(Painting::faded(tone, 0.14));
        painter.drawPath(Painting::capsule(box));
        qreal x = box.left() + badgePaddingX;
        if (content.systemImage) {
            if (const std::optional<Icon> icon = Icons::fromSymbolName(*content.systemImage)) {
                Icons::paint(painter, *icon, QRectF(x, box.top(), badgeSymbol, box.height()), badgeSymbol,
                             tone, Icons::Weight::Semibold);
                // Moves on just when a symbol was drawn; otherwise the text starts at the left
                // padding.
                x += badgeSymbol + badgeSpacing;
            }
        }
        painter.setFont(badgeFont());
        painter.setPen(tone);
        painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         content.text);
    }
    const QRectF spark(inner.right() - sparkSize.width(), top + (rowHeight - sparkSize.height()) / 2.0,
                       sparkSize.width(), sparkSize.height());
    // With fewer than two values nothing is drawn, but the room stays reserved, so cards with and
    // without a trend are measured alike.
    TrackingSparklineView::paint(painter, spark, {m_card.spark, m_card.sparkColor});
}

} // namespace Orvane
