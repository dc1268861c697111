/*
 * Strokes a sparkline as one polyline, both for its own widget and for callers that bring their
 * own painter. The widget keeps the line and repaints when the line or the theme changes.
 */
#include "Tracking/TrackingSparklineView.h"

#include <QPainter>
#include <QPainterPath>

namespace Orvane {

TrackingSparklineView::TrackingSparklineView(TrackingSparkline line, QWidget *parent)
    : QWidget(parent), m_line(std::move(line))
{
    // Clicks and hover go to the widget underneath, as if the sparkline were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::repaintOnChange(this);
}

void TrackingSparklineView::setLine(TrackingSparkline line)
{
    if (line == m_line)
        return;
    m_line = std::move(line);
    update();
}

void TrackingSparklineView::paint(QPainter &painter, const QRectF &rect, const TrackingSparkline &line)
{
    const QList<QPointF> points = TrackingSparkline::points(line.values, rect.size());
    if (points.size() < 2)
        return;
    // The points are worked out for the size of `rect` alone, so each is shifted by its top left
    // corner.
    QPainterPath path(points.front() + rect.topLeft());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i] + rect.topLeft());
    // The painter belongs to the caller, who gets back its own pen, brush and render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::shared().color(line.color), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void TrackingSparklineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_line);
}

} // namespace Orvane
