#pragma once

#include "Kit/RowStack.h"
#include "Tracking/TrackingChart.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

class QHBoxLayout;

namespace Orvane {

class HSegmented;
class Panel;
class ThemedLabel;
class RankChartModule;
class TrackingRankPlot;

// The "Rank over time" card: the range control in its header, then the chart with its legend
// or, without checks on two days, the waiting text. It sits at the top of a 290-high frame.
class TrackingChartCard final : public QWidget {
    Q_OBJECT

public:
    // The plot comes from `module` (the shared one when null), made the first time there is
    // something to draw.
    explicit TrackingChartCard(QWidget *parent = nullptr, RankChartModule *module = nullptr);
    // Leaves its plot to the module for the next card.
    ~TrackingChartCard() override;

    // Redraws for the dashboard's state, with the days of `zone`.
    void setContent(const QList<TrackedKeyword> &items, const QSet<QString> &selection,
                    const QList<ListingChange> &changes, const QDateTime &now, int rangeDays,
                    const QTimeZone &zone);
    // Runs with the day count the user picked.
    void setOnRangeChosen(std::function<void(int)> action) { m_onRange = std::move(action); }

    HSegmented *rangePicker() const { return m_range; }
    // Null until the first content worth a chart, and when its module can't be loaded.
    TrackingRankPlot *chart() const { return m_chart; }
    // Shown exactly while the chart is not.
    ThemedLabel *emptyLabel() const { return m_empty; }
    // Stands in for the chart when its module can't be loaded.
    ThemedLabel *unavailableLabel() const { return m_unavailable; }
    QWidget *legend() const { return m_legend; }

private:
    void rebuildLegend(const QList<TrackingChart::Line> &lines);
    bool ensureChart();

    struct LegendEntry {
        QString keyword;
        ColorPair color;
        bool operator==(const LegendEntry &) const = default;
    };

    HSegmented *m_range;
    Panel *m_panel;
    QWidget *m_plotRow;
    QHBoxLayout *m_plotLayout;
    RankChartModule *m_module;
    TrackingRankPlot *m_chart = nullptr;
    ThemedLabel *m_unavailable = nullptr;
    QWidget *m_legend;
    std::unique_ptr<RowStack<LegendEntry>> m_legendRows;
    ThemedLabel *m_empty;
    std::function<void(int)> m_onRange;

    // What the card drew last: a dashboard redrawn over the same keyword list (the same shared
    // buffer, held here so it stays the same) draws the same lines and is not made again.
    struct Drawn {
        QList<TrackedKeyword> items;
        QSet<QString> selection;
        QList<ListingChange> changes;
        QDateTime now;
        int rangeDays = 0;
        QByteArray zone;
        bool same(const QList<TrackedKeyword> &items, const QSet<QString> &selection,
                  const QList<ListingChange> &changes, const QDateTime &now, int rangeDays) const;
    };
    std::optional<Drawn> m_drawn;
};

} // namespace Orvane
