#pragma once

#include "Tracking/TrackingRankPlot.h"

#include <QChartView>

namespace Orvane {

// The rank-over-time plot: one line with point marks per keyword, a reversed rank axis with the
// fixed ticks, and a dashed rule with a capsule label at each listing change, drawn over the
// lines.
class TrackingRankChart final : public QChartView, public TrackingRankPlot {
    Q_OBJECT

public:
    static constexpr qreal pointSize = 4;
    static constexpr int markerFontSize = 11;

    explicit TrackingRankChart(QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    void setContent(QList<TrackingChart::Line> lines, QList<TrackingChart::Marker> markers) override;
    const QList<TrackingChart::Line> &lines() const override { return m_lines; }
    const QList<TrackingChart::Marker> &markers() const override { return m_markers; }
    std::pair<double, double> rankRange() const override { return m_extent; }
    QList<int> rankTicks() const override { return m_ticks; }
    QList<TrackingChart::DayTick> dayTicks() const override { return m_dayTicks; }
    qreal markerX(const TrackingChart::Marker &marker) const override;

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void rebuild();

    QList<TrackingChart::Line> m_lines;
    QList<TrackingChart::Marker> m_markers;
    std::pair<double, double> m_extent{0, 10};
    QList<int> m_ticks;
    QList<TrackingChart::DayTick> m_dayTicks;
};

} // namespace Orvane
