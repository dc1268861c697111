#pragma once

#include "Tracking/TrackingCards.h"

#include <QWidget>

class QPainter;

namespace Orvane {

// Draws a TrackingSparkline into whatever frame it is given; nothing for fewer than two values.
class TrackingSparklineView final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal lineWidth = 1.5;

    explicit TrackingSparklineView(TrackingSparkline line = {}, QWidget *parent = nullptr);

    const TrackingSparkline &line() const { return m_line; }
    void setLine(TrackingSparkline line);

    // The stroke alone, in `rect`; the table's trend cells draw through it too.
    static void paint(QPainter &painter, const QRectF &rect, const TrackingSparkline &line);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TrackingSparkline m_line;
};

} // namespace Orvane
