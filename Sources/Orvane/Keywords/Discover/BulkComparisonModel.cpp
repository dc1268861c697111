/*
 * Turns the store's sorted keyword rows into table cells for the view and its delegate. refresh()
 * copies the rows and works out their cells in the same step; data() and the delegate then read
 * those cells by row number. Sorting isn't done here: a header click changes the store's order,
 * and the sorted rows arrive with a later refresh().
 */
#include "Keywords/Discover/BulkComparisonModel.h"

#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "Keywords/Discover/ResearchText.h"
#include "Kit/Fonts.h"
#include "Kit/Theme.h"

#include <algorithm>

namespace Orvane {

const BulkComparisonModel::ColumnSpec &BulkComparisonModel::column(int index)
{
    using Key = BulkSort::Key;
    // Indexed by the Column enum, so the entries must keep its order. A column added to the enum
    // without an entry here would get an empty title and no width.
    static const ColumnSpec columns[ColumnCount] = {
        {QStringLiteral("Keyword"), Key::Keyword, std::nullopt},
        {QStringLiteral("Opportunity"), Key::Opportunity, 90},
        {QStringLiteral("Difficulty"), Key::Difficulty, 80},
        {QStringLiteral("Volume"), Key::Volume, 100},
        {QStringLiteral("Confidence"), Key::Confidence, 90},
    };
    // Out-of-range indexes are clamped: 7 gives Confidence, -1 gives Keyword.
    return columns[std::clamp(index, 0, int(ColumnCount) - 1)];
}

BulkComparisonModel::Cells BulkComparisonModel::cells(const BulkRow &row)
{
    // High opportunity is good, so it is judged inverted; low difficulty is good as it stands.
    return {ScoreIndicator::content(row.opportunity, true),
            ScoreIndicator::content(row.difficulty, false), VolumeCell::content(row.volume),
            ResearchText::displayLabel(row.confidence)};
}

BulkComparisonModel::BulkComparisonModel(KeywordDiscoverStore &store, QObject *parent)
    : RowsTableModel(ColumnCount, parent), m_store(&store)
{
    refresh();
}

void BulkComparisonModel::refresh()
{
    // The callback reads rows(), so it needs the new rows in place. It keeps m_cells the same
    // length and order as the rows, which the unchecked lookups by row rely on. A destroyed store
    // empties the table.
    resetRows(m_store ? m_store->sortedBulk() : QList<BulkRow>(), [this] {
        m_cells.clear();
        m_cells.reserve(std::size_t(rows().size()));
        for (const BulkRow &row : rows())
            m_cells.push_back(cells(row));
    });
}

void BulkComparisonModel::sortBy(int index)
{
    // Checked here because column() would clamp a bad index and sort by the wrong key.
    if (!m_store || index < 0 || index >= ColumnCount)
        return;
    m_store->setBulkSort(BulkSort::clicked(m_store->bulkSort(), column(index).key));
}

QVariant BulkComparisonModel::data(const QModelIndex &index, int role) const
{
    const BulkRow *held = rowOf(index);
    if (!held)
        return {};
    const BulkRow &row = *held;
    // Taken only after rowOf() has confirmed the row.
    const Cells &shown = m_cells[std::size_t(index.row())];
    switch (Column(index.column())) {
    case Keyword:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return row.keyword;
        break;
    case Opportunity:
    case Difficulty: {
        // Both score columns share one path and differ just in which score they read.
        const ScoreIndicator::Content &score =
            index.column() == Opportunity ? shown.opportunity : shown.difficulty;
        if (role == Qt::DisplayRole)
            return score.text;
        if (role == Qt::AccessibleTextRole)
            return score.accessibleLabel;
        break;
    }
    case Volume:
        if (role == Qt::DisplayRole)
            return shown.volume.label;
        if (role == Qt::ToolTipRole)
            return shown.volume.tooltip;
        if (role == Qt::AccessibleTextRole)
            return shown.volume.accessibleLabel;
        break;
    case Confidence:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return shown.confidence;
        break;
    case ColumnCount:
        break;
    }
    // Roles a column doesn't handle end here, leaving the view its defaults.
    return {};
}

QVariant BulkComparisonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return column(section).title;
    // Matches the left alignment the delegate uses for cell text.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::FontRole)
        return Fonts::system(Theme::metrics().font.footnote, QFont::DemiBold);
    return {};
}

} // namespace Orvane
