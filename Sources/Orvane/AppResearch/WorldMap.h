#pragma once

#include "Kit/Theme.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

namespace Orvane {

// The world map of the rankings tab: a graticule on an equirectangular projection with one
// marker per country, dragged to pan and wheeled to zoom.
class WorldMap final : public QWidget {
    Q_OBJECT

public:
    struct Marker {
        QString code;
        QPointF lonLat;
        ColorPair color;
        QString tooltip;
        bool operator==(const Marker &) const = default;
    };

    explicit WorldMap(QWidget *parent = nullptr);
    void setMarkers(QList<Marker> markers);
    const QList<Marker> &markers() const { return m_markers; }
    // Where a longitude and latitude land in the widget now.
    QPointF project(QPointF lonLat) const;
    double zoom() const { return m_zoom; }
    QPointF centre() const { return m_centre; }
    // The marker under a point, if any.
    std::optional<Marker> markerAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    double scale() const;
    QList<Marker> m_markers;
    // Longitude and latitude at the middle of the widget.
    QPointF m_centre{0, 20};
    double m_zoom = 1;
    std::optional<QPointF> m_dragFrom;
};

} // namespace Orvane
