#pragma once

#include "Kit/RowStack.h"
#include "Tracking/TrackingChart.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace Orvane {

class HSegmented;
class Panel;
class ThemedLabel;
class TrackingRankChart;

// The "Rank over time" card: the range control in its header, then the chart with its legend
// or, without checks on two days, the waiting text. It sits at the top of a 290-high frame.
class TrackingChartCard final : public QWidget {
    Q_OBJECT

public:
    explicit TrackingChartCard(QWidget *parent = nullptr);

    // Redraws for the dashboard's state.
    void setContent(const QList<TrackedKeyword> &items, const QSet<QString> &selection,
                    const QList<ListingChange> &changes, const QDateTime &now, int rangeDays);
    // Runs with the day count the user picked.
    void setOnRangeChosen(std::function<void(int)> action) { m_onRange = std::move(action); }

    HSegmented *rangePicker() const { return m_range; }
    TrackingRankChart *chart() const { return m_chart; }
    // Shown exactly while the chart is not.
    ThemedLabel *emptyLabel() const { return m_empty; }
    QWidget *legend() const { return m_legend; }

private:
    void rebuildLegend(const QList<TrackingChart::Line> &lines);

    struct LegendEntry {
        QString keyword;
        ColorPair color;
        bool operator==(const LegendEntry &) const = default;
    };

    HSegmented *m_range;
    Panel *m_panel;
    QWidget *m_plotRow;
    TrackingRankChart *m_chart;
    QWidget *m_legend;
    std::unique_ptr<RowStack<LegendEntry>> m_legendRows;
    ThemedLabel *m_empty;
    std::function<void(int)> m_onRange;
};

} // namespace Orvane
