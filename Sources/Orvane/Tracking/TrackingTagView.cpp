/*
 * Measures and draws a tag as text on a capsule. The static functions share one font and need no
 * widget, so other painting code can draw tags too; the widget uses them for its size hint and its
 * own painting.
 */
#include "Tracking/TrackingTagView.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace Orvane {

TrackingTagView::TrackingTagView(TrackingTag tag, QWidget *parent) : QWidget(parent), m_tag(std::move(tag))
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Reads the member, as the parameter has already been moved from.
    setAccessibleName(m_tag.text);
    Theme::repaintOnChange(this);
}

QFont TrackingTagView::font()
{
    static const QFont made = Fonts::system(fontSize, QFont::Medium);
    return made;
}

QSize TrackingTagView::sizeOf(const TrackingTag &tag)
{
    // Measured once with the font that paint() uses; the two must match or text would be cut. An
    // advance of 40 gives 40 + 1 + 16 = 57 wide.
    static const QFontMetrics metrics(font());
    // One pixel more than the advance, so a rounded width never cuts the text.
    return {metrics.horizontalAdvance(tag.text) + 1 + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

int TrackingTagView::paint(QPainter &painter, QPointF origin, const TrackingTag &tag, int maxWidth,
                           qreal fillOpacity)
{
    const QSize natural = sizeOf(tag);
    const int width = std::min(natural.width(), maxWidth);
    const QRectF box(origin, QSizeF(width, natural.height()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::shared().color(Tint{tag.fill, fillOpacity}));
    painter.drawPath(Painting::capsule(box));
    painter.setFont(font());
    painter.setPen(Theme::shared().color(tag.tint));
    // At full width the text gets its advance plus one pixel and stays whole. Held to 40, it has
    // 24 left and is elided.
    const QRectF text = box.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(painter.font()).elidedText(tag.text, Qt::ElideRight, int(text.width())));
    painter.restore();
    return width;
}

void TrackingTagView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Dividing by 2.0 keeps the half pixel: a tag 18 high in a widget 21 high starts at 1.5.
    paint(painter, QPointF(0, (height() - sizeOf(m_tag).height()) / 2.0), m_tag, width());
}

} // namespace Orvane
