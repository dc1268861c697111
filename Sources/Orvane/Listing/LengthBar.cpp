/*
 * Paints a text's length as a filled share of a rounded track. set() stores the numbers and asks
 * for a repaint, and painting works out share and colour from them together with the theme of the
 * moment.
 */
#include "Listing/LengthBar.h"

#include "Kit/Theme.h"

#include <QPainter>

#include <algorithm>

namespace Orvane {

LengthBar::LengthBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(4);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// A count of 88 against 100 gives 0.88, and 120 gives 1. A limit below 1 counts as 1, which avoids
// dividing by zero.
qreal LengthBar::fill(qsizetype count, int limit)
{
    return std::min(qreal(count) / qreal(std::max(limit, 1)), qreal(1));
}

void LengthBar::set(qsizetype count, int limit)
{
    m_count = count;
    m_limit = limit;
    update();
}

void LengthBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    painter.setBrush(Theme::shared().color(Theme::track));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal share = fill(m_count, m_limit);
    if (share <= 0)
        return;
    QRectF filled = track;
    filled.setWidth(track.width() * share);
    painter.setBrush(Theme::shared().color(over() ? Theme::danger : Theme::success));
    painter.drawRoundedRect(filled, track.height() / 2, track.height() / 2);
}

} // namespace Orvane
