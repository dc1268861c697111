#pragma once

#include "AppWidgets/VolumeCell.h"
#include "Keywords/Discover/BulkRow.h"
#include "Kit/RowsTableModel.h"
#include "Kit/ScoreIndicator.h"

#include <QPointer>

#include <optional>

namespace Orvane {

class KeywordDiscoverStore;

// The comparison table's rows, in the store's kept sort order, and its cell rules. A header
// click only hands the clicked key to the store's sort order; the rows come back re-sorted on
// the store's next change. Cells are painted by BulkComparisonDelegate; the display role gives
// each cell's text as shown.
class BulkComparisonModel final : public RowsTableModel<BulkRow> {
    Q_OBJECT

public:
    enum Column { Keyword, Opportunity, Difficulty, Volume, Confidence, ColumnCount };
    static constexpr int rowHeight = 30;
    static constexpr int headerHeight = 28;

    struct ColumnSpec {
        QString title;
        BulkSort::Key key;
        // None: the column takes the room the others leave.
        std::optional<int> width;
    };
    static const ColumnSpec &column(int index);

    // Every cell of a row as shown.
    struct Cells {
        ScoreIndicator::Content opportunity;
        ScoreIndicator::Content difficulty;
        VolumeCell::Content volume;
        QString confidence;
        bool operator==(const Cells &) const = default;
    };
    static Cells cells(const BulkRow &row);

    explicit BulkComparisonModel(KeywordDiscoverStore &store, QObject *parent = nullptr);

    // Takes the store's sorted rows; resets only when they differ.
    void refresh();
    // The cells of a row of `rows()`, worked out once per refresh.
    const Cells &cellsAt(int row) const { return m_cells[std::size_t(row)]; }
    // A click on the header of `column`.
    void sortBy(int column);

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QPointer<KeywordDiscoverStore> m_store;
    std::vector<Cells> m_cells;
};

} // namespace Orvane
