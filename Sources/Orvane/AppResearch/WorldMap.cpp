/*
 * Draws a flat map grid with markers and lets the user drag, zoom and hover over it. The view is
 * defined by a centre in degrees and a zoom factor, which the mouse handlers change before
 * requesting a repaint. Painting and hit testing both go through project(), so a marker is found
 * exactly where it is drawn.
 */
#include "AppResearch/WorldMap.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Orvane {

WorldMap::WorldMap(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("worldMap"));
    // Narrow enough to sit beside the country list in the least window; the map scales to fit.
    setMinimumSize(320, 300);
    // Move events now arrive without a button held as well; mouseMoveEvent() drops those.
    setMouseTracking(true);
    Theme::repaintOnChange(this);
}

void WorldMap::setMarkers(QList<Marker> markers)
{
    // The rankings page sets markers on each render, so an equal list is ignored to spare a
    // repaint.
    if (markers == m_markers)
        return;
    m_markers = std::move(markers);
    update();
}

// Returns pixels per degree, the same for both axes. A 660 by 300 widget at zoom 1 gives min(660 /
// 330, 300 / 145) = 2.
double WorldMap::scale() const
{
    // The first view shows 330 degrees of longitude or 145 of latitude, whichever fits; zoom
    // multiplies it.
    const double w = std::max(1.0, double(width()));
    const double h = std::max(1.0, double(height()));
    return std::min(w / 330.0, h / 145.0) * m_zoom;
}

QPointF WorldMap::project(QPointF lonLat) const
{
    const double s = scale();
    // The poles stay inside the view: a map taller than the world sits in its middle.
    const double halfSpan = height() / 2.0 / s;
    // Half the height in degrees limits how far the centre may go. At height 300 and scale 2 it is
    // 75, so a stored latitude of 20 is drawn as 15; m_centre itself is unchanged. From 90 upwards
    // the clamp's bounds would cross, which std::clamp does not allow, so the centre is 0.
    const double centreLat = halfSpan >= 90 ? 0 : std::clamp(m_centre.y(), -90 + halfSpan, 90 - halfSpan);
    // Screen y grows downwards and latitude upwards, hence the minus.
    return {width() / 2.0 + (lonLat.x() - m_centre.x()) * s, height() / 2.0 - (lonLat.y() - centreLat) * s};
}

std::optional<WorldMap::Marker> WorldMap::markerAt(QPointF point) const
{
    // Walks backwards because later markers are painted on top, so where two overlap the visible
    // one wins. The radius of 8.5 is that of the white disc in paintEvent() and must change with
    // it.
    for (auto it = m_markers.rbegin(); it != m_markers.rend(); ++it) {
        if (QLineF(project(it->lonLat), point).length() <= 8.5)
            return *it;
    }
    return std::nullopt;
}

void WorldMap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::metrics().radius.card,
                         Theme::metrics().radius.card);
    painter.fillPath(frame, theme.color(Theme::surface));
    // The clip keeps the grid and markers inside the rounded corners.
    painter.setClipPath(frame);
    painter.fillRect(QRectF(project({-180, 90}), project({180, -90})), theme.color(Theme::surfaceSecondary));
    // The graticule: every 30 degrees, the equator a little stronger.
    QColor line = theme.color(Theme::border);
    for (int lon = -180; lon <= 180; lon += 30) {
        painter.setPen(QPen(line, 1));
        painter.drawLine(project({double(lon), 90}), project({double(lon), -90}));
    }
    for (int lat = -90; lat <= 90; lat += 30) {
        painter.setPen(QPen(line, lat == 0 ? 1.5 : 1));
        painter.drawLine(project({-180, double(lat)}), project({180, double(lat)}));
    }
    // Each marker is three discs: a shadow set 1.5 pixels lower, a white one, and a smaller
    // coloured one that leaves a white ring 2 pixels wide.
    for (const Marker &marker : m_markers) {
        const QPointF at = project(marker.lonLat);
        painter.setPen(Qt::NoPen);
        QColor shadow(0, 0, 0, 70);
        painter.setBrush(shadow);
        painter.drawEllipse(at + QPointF(0, 1.5), 8.5, 8.5);
        painter.setBrush(Qt::white);
        painter.drawEllipse(at, 8.5, 8.5);
        painter.setBrush(theme.color(marker.color));
        painter.drawEllipse(at, 6.5, 6.5);
    }
    // The border comes last and unclipped, so it covers the grid's ends and keeps its full width.
    painter.setClipping(false);
    painter.setPen(QPen(theme.color(Theme::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
}

void WorldMap::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

void WorldMap::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_dragFrom)
        return;
    const QPointF moved = event->position() - *m_dragFrom;
    // The start point moves along with the pointer, so each event adds only its own step.
    m_dragFrom = event->position();
    // The centre moves against the pointer: dragging 20 pixels right at scale 2 shifts it 10
    // degrees west.
    m_centre -= QPointF(moved.x() / scale(), -moved.y() / scale());
    m_centre.setX(std::clamp(m_centre.x(), -180.0, 180.0));
    m_centre.setY(std::clamp(m_centre.y(), -80.0, 80.0));
    update();
}

void WorldMap::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch reports 120, so one notch zooms by 1.25 and two by about 1.56; finer
    // devices give fractions. The centre stays put, and 1 is the whole-world view.
    const double steps = event->angleDelta().y() / 120.0;
    m_zoom = std::clamp(m_zoom * std::pow(1.25, steps), 1.0, 8.0);
    update();
    event->accept();
}

bool WorldMap::event(QEvent *event)
{
    // One widget holds many markers, so the tooltip is chosen by position here, and hidden when
    // the pointer is over none.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<Marker> marker = markerAt(help->pos()))
            QToolTip::showText(help->globalPos(), marker->tooltip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace Orvane
