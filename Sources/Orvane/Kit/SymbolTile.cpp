/*
 * Paints an icon over a rounded square, both from one tint that is resolved against the shared
 * theme at each paint. The edge is fixed at construction, so changing the icon or tint needs a
 * repaint but no new layout.
 */
#include "Kit/SymbolTile.h"

#include "Kit/Painting.h"

#include <QPainter>

namespace Orvane {

SymbolTile::SymbolTile(Icon icon, ColorPair tint, Look look, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_tint(tint), m_look(look)
{
    setFixedSize(look.edge, look.edge);
    Theme::repaintOnChange(this);
}

void SymbolTile::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void SymbolTile::setTint(ColorPair tint)
{
    m_tint = tint;
    update();
}

void SymbolTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = Theme::shared().color(m_tint);
    // Only the square is faded; the icon on top takes the tint at full strength.
    painter.fillPath(Painting::continuousRect(rect(), m_look.radius), Painting::faded(tint, m_look.fillOpacity));
    Icons::paint(painter, m_icon, rect(), m_look.extent, tint, m_look.weight);
}

} // namespace Orvane
