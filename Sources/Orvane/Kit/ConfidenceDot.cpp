/*
 * Turns an optional confidence text into one of four levels and draws that level as a small dot.
 * The text is mapped when it is set and only the level is kept; colour and shape both follow from
 * the level while painting, so a theme change needs just a repaint.
 */
#include "Kit/ConfidenceDot.h"

#include <QPainter>

namespace Orvane {

ConfidenceDot::Level ConfidenceDot::level(const std::optional<QString> &confidence)
{
    // An empty optional equals no string, so it ends at Unrecognised, as "High" does.
    if (confidence == QStringLiteral("high"))
        return Level::High;
    if (confidence == QStringLiteral("medium"))
        return Level::Medium;
    if (confidence == QStringLiteral("low"))
        return Level::Low;
    return Level::Unrecognised;
}

ColorPair ConfidenceDot::color(Level level)
{
    switch (level) {
    case Level::High:
        return Theme::success;
    case Level::Medium:
        return Theme::yellow;
    case Level::Low:
        return Theme::muted;
    case Level::Unrecognised:
        break;
    }
    return Theme::border;
}

ConfidenceDot::ConfidenceDot(std::optional<QString> confidence, QWidget *parent)
    : QWidget(parent), m_level(level(confidence))
{
    setFixedSize(edge, edge);
    Theme::repaintOnChange(this);
}

void ConfidenceDot::setConfidence(const std::optional<QString> &confidence)
{
    m_level = level(confidence);
    update();
}

void ConfidenceDot::paint(QPainter &painter, const QRectF &circle, Level level)
{
    const QColor tint = Theme::shared().color(color(level));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // Low and Unrecognised get no fill. Angles are sixteenths of a degree, counter-clockwise from
    // three o'clock.
    if (level == Level::High)
        painter.drawEllipse(circle);
    else if (level == Level::Medium)
        painter.drawPie(circle, 90 * 16, 180 * 16); // the left half
    // The ring lies inside the circle's edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tint, ringWidth));
    // A pen is centred on its path, so half its width, 0.6, keeps the ring inside.
    const qreal inset = ringWidth / 2;
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

void ConfidenceDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, edge, edge), m_level);
}

} // namespace Orvane
