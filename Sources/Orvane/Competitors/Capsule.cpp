/*
 * Draws one line of text centred in a rounded, outlined box whose size follows the text. Measuring
 * and painting take the same font from the style, so they agree on the width. Colours are looked
 * up in the theme at each paint.
 */
#include "Competitors/Capsule.h"

#include "Kit/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Orvane {

Capsule::Capsule(const QString &text, Style style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

QFont Capsule::font() const
{
    return Fonts::system(m_style.fontSize, m_style.weight);
}

QSize Capsule::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so that no fraction is lost: a text 40.2 wide with an inset of 8 gives 41 + 16 =
    // 57.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * m_style.horizontalInset,
                 int(std::ceil(metrics.height())) + 2 * m_style.verticalInset);
}

void Capsule::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen straddles its path, so a width of 1 needs an inset of 0.5 to stay inside the widget.
    const qreal inset = m_style.outlineWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = box.height() / 2;
    QColor fill = theme.color(m_style.fill);
    fill.setAlphaF(fill.alphaF() * m_style.fillOpacity);
    QColor outline = theme.color(m_style.outline);
    outline.setAlphaF(outline.alphaF() * m_style.outlineOpacity);
    painter.setBrush(fill);
    painter.setPen(m_style.outlineWidth > 0 ? QPen(outline, m_style.outlineWidth) : Qt::NoPen);
    painter.drawRoundedRect(box, radius, radius);
    painter.setFont(font());
    painter.setPen(theme.color(m_style.text));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace Orvane
