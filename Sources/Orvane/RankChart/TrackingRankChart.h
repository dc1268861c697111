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
    void setContent(QList<TrackingChart::Line> lines, QList<TrackingChart::Marker> markers,
                    QTimeZone zone) override;
    const QList<TrackingChart::Line> &lines() const override { return m_lines; }
    const QList<TrackingChart::Marker> &markers() const override { return m_markers; }
    std::pair<double, double> rankRange() const override { return m_extent; }
    QList<int> rankTicks() const override { return m_ticks; }
    QList<TrackingChart::DayTick> dayTicks() const override { return m_dayTicks; }
    qreal markerX(const TrackingChart::Marker &marker) const override;

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // Builds the plot if nothing did yet and lays it out at the current size if a resize came
    // since: before it is drawn or measured.
    void settle() const;

    // Laying the chart out measures and places every axis label, series and mark: it waits for
    // the size the window settles at instead of following each size a first layout passes
    // through. The chart's own layout requests wait with it (they would lay it out at the size
    // it had before).
    mutable bool m_layoutPending = true;
    mutable bool m_requestHeld = false;
    mutable bool m_built = false;

    QList<TrackingChart::Line> m_lines;
    QList<TrackingChart::Marker> m_markers;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::pair<double, double> m_extent{0, 10};
    QList<int> m_ticks;
    QList<TrackingChart::DayTick> m_dayTicks;
};

} // namespace Orvane
