/*
 * Draws single icons, either as a passive view or as a clickable button with an optional filled
 * circle behind. Both take their colours from the shared theme at paint time and repaint when it
 * changes, so they store colour pairs and not resolved colours.
 */
#include "Kit/SymbolButton.h"

#include <QPainter>

#include "Kit/Painting.h"

#include <algorithm>

namespace Orvane {

SymbolView::SymbolView(Icon icon, int extent, ColorPair color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_extent(extent), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks on the symbol go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::repaintOnChange(this);
}

void SymbolView::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void SymbolView::setColor(ColorPair color)
{
    m_color = color;
    update();
}

void SymbolView::setExtent(int extent)
{
    m_extent = extent;
    // The size hint depends on the extent, so the layout must be told as well; a new icon or
    // colour needs only a repaint.
    updateGeometry();
    update();
}

void SymbolView::setTopPadding(int padding)
{
    m_topPadding = padding;
    updateGeometry();
    update();
}

QSize SymbolView::sizeHint() const
{
    return QSize(m_extent, m_extent + m_topPadding);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With extent 16 and padding 3 the hint is 19 high, and the icon's box starts at 3 and is 16
    // high.
    const QRectF box(0, m_topPadding, width(), height() - m_topPadding);
    Icons::paint(painter, m_icon, box, m_extent, Theme::shared().color(m_color));
}

SymbolButton::SymbolButton(const Look &look, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_look(look)
{
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::ArrowCursor);
    // Reached with the Tab key only; a click leaves the keyboard focus where it was, for instance
    // in the field being cleared.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

QSize SymbolButton::sizeHint() const
{
    // Extent 10 with diameter 18 gives a side of 18; with the default diameter of 0 the extent
    // decides.
    const int side = std::max(m_look.extent, m_look.diameter);
    return QSize(side, side);
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so it dims the circle, the symbol and the focus ring alike.
    if (isDown())
        painter.setOpacity(pressedOpacity);
    const QRectF box = rect();
    if (m_look.circle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(*m_look.circle));
        const qreal d = m_look.diameter;
        painter.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
    }
    Icons::paint(painter, m_look.icon, box, m_look.extent, theme.color(m_look.color), m_look.weight);
    if (Painting::showsFocus(*this)) {
        // Around the circle when there is one, else around the whole button.
        const qreal d = m_look.circle ? m_look.diameter + 4 : std::min(box.width(), box.height());
        // The ring is cut to the widget, which cannot paint outside itself: a circle of 18 asks
        // for 22, but an 18-pixel box leaves 18.
        const QRectF ring(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
        Painting::focusRing(painter, ring.intersected(box), m_look.circle ? d / 2 : 6, theme.color(Theme::accent));
    }
}

} // namespace Orvane
