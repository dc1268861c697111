#pragma once

#include "EngineAPI/DiscoveryRow.h"
#include "Kit/RowsTableModel.h"

namespace Orvane {

// The keyword ideas' table in the engine's order (it has no sort of its own): the texts, fonts
// and colours of the cells; the last column is left for the sheet's Track buttons.
class DiscoveryTableModel final : public RowsTableModel<DiscoveryRow> {
    Q_OBJECT

public:
    enum Column { Keyword, Score, Competitors, BestRank, YourRank, Track, ColumnCount };
    static constexpr int rowHeight = 36;
    static constexpr int headerHeight = 28;

    struct ColumnSpec {
        QString title;
        int width;
        // Takes the room the others leave, from `width` up.
        bool flexible = false;
    };
    static const ColumnSpec &column(int index);
    // The keyword column's narrowest and ideal width.
    static constexpr int keywordMinimumWidth = 210;

    explicit DiscoveryTableModel(QObject *parent = nullptr);

    // Resets only when the rows differ; returns whether it did.
    bool setRows(QList<DiscoveryRow> rows) { return resetRows(std::move(rows)); }
    // The competitors checked, which the Competitors column counts against.
    void setCompetitors(std::int64_t competitors);

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::int64_t m_competitors = 0;
};

} // namespace Orvane
