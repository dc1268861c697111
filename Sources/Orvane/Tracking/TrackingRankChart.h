#pragma once

#include "Tracking/TrackingChart.h"

#include <QChartView>

namespace Orvane {

// The rank-over-time plot: one line with point marks per keyword, a reversed rank axis with the
// fixed ticks, and a dashed rule with a capsule label at each listing change, drawn over the
// lines.
class TrackingRankChart final : public QChartView {
    Q_OBJECT

public:
    static constexpr qreal pointSize = 4;
    static constexpr int markerFontSize = 11;

    explicit TrackingRankChart(QWidget *parent = nullptr);

    void setContent(QList<TrackingChart::Line> lines, QList<TrackingChart::Marker> markers);
    const QList<TrackingChart::Line> &lines() const { return m_lines; }
    const QList<TrackingChart::Marker> &markers() const { return m_markers; }
    // The rank axis as drawn: its range and the tick values shown.
    std::pair<double, double> rankRange() const { return m_extent; }
    QList<int> rankTicks() const { return m_ticks; }
    // Where a marker's rule stands, in widget coordinates.
    qreal markerX(const TrackingChart::Marker &marker) const;

    // The axis range: the plotted ranks rounded out to a step, from 0 at the top at most.
    static std::pair<double, double> niceExtent(std::pair<double, double> extent);

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void rebuild();

    QList<TrackingChart::Line> m_lines;
    QList<TrackingChart::Marker> m_markers;
    std::pair<double, double> m_extent{0, 10};
    QList<int> m_ticks;
};

} // namespace Orvane
