#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace Orvane {

class ProgramModule;
class TrackingRankPlot;

// The module that holds the rank chart, loaded the first time a chart is made and kept for the
// rest of the run (see ProgramModule for where it is looked for).
class RankChartModule final {
public:
    static constexpr const char *fileName = "liborvane-rank-chart.so";
    static constexpr const char *entryName = "orvane_make_rank_chart";

    explicit RankChartModule(QStringList directories);
    ~RankChartModule();
    RankChartModule(const RankChartModule &) = delete;
    RankChartModule &operator=(const RankChartModule &) = delete;

    static RankChartModule &shared();
    static QStringList standardDirectories();

    // A plot under `parent` (the one kept, else a new one), or nullptr when the module can't be
    // loaded (then `failure()` says why).
    TrackingRankPlot *make(QWidget *parent);
    // Takes the plot of a card that goes, for the next card to show: the tab is built again on
    // every visit, and a plot takes a while to make, lay out and take apart. One is kept, until
    // the application ends; false when one is kept already (the plot stays with its card).
    bool keep(TrackingRankPlot *plot);
    QString failure() const;

private:
    using Entry = TrackingRankPlot *(QWidget *);
    bool load();
    static void dropSharedKept();

    std::unique_ptr<ProgramModule> m_module;
    Entry *m_entry = nullptr;
    TrackingRankPlot *m_kept = nullptr;
    bool m_shared = false;
};

} // namespace Orvane
