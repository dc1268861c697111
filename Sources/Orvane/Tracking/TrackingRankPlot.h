#pragma once

#include "Tracking/TrackingChart.h"

#include <QList>

#include <utility>

class QWidget;

namespace Orvane {

// The rank-over-time plot as the tracking screen sees it. The plot itself draws with the charts
// library, which lives in a module loaded the first time a plot is made (see RankChartModule),
// so the app starts without it.
class TrackingRankPlot {
public:
    virtual ~TrackingRankPlot() = default;

    // The plot's widget, owned by the parent it was made with.
    virtual QWidget *widget() = 0;
    // The date axis names the days of `zone`.
    virtual void setContent(QList<TrackingChart::Line> lines, QList<TrackingChart::Marker> markers,
                            QTimeZone zone) = 0;
    virtual const QList<TrackingChart::Line> &lines() const = 0;
    virtual const QList<TrackingChart::Marker> &markers() const = 0;
    // The rank axis as drawn: its range and the tick values shown.
    virtual std::pair<double, double> rankRange() const = 0;
    virtual QList<int> rankTicks() const = 0;
    // The date axis's labels as drawn, left to right.
    virtual QList<TrackingChart::DayTick> dayTicks() const = 0;
    // Where a marker's rule stands, in widget coordinates.
    virtual qreal markerX(const TrackingChart::Marker &marker) const = 0;
};

} // namespace Orvane
