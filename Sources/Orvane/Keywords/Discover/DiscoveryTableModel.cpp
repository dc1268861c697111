/*
 * Answers a Qt view's questions about the keyword ideas: a cell index goes through rowOf() to its
 * row, and the role then picks a text, font, colour or alignment. Headings and widths come from
 * the table inside column(). The competitor count is held beside the rows because it goes into the
 * cell texts, so a new count has to signal the cells that show it.
 */
#include "Keywords/Discover/DiscoveryTableModel.h"

#include "Keywords/Discover/CompetitorKeywordDiscoverySheet.h"
#include "Kit/Fonts.h"
#include "Kit/Theme.h"

#include <QBrush>

#include <algorithm>

namespace Orvane {

// The entries must keep the order of the Column enum, since the index picks them directly. An
// index outside the table is clamped: -1 answers the Keyword entry, and 6 answers entry 5, the
// untitled Track column.
const DiscoveryTableModel::ColumnSpec &DiscoveryTableModel::column(int index)
{
    static const ColumnSpec columns[ColumnCount] = {
        {QStringLiteral("Keyword"), 300, true}, {QStringLiteral("Score"), 70},
        {QStringLiteral("Competitors"), 110},   {QStringLiteral("Best rank"), 85},
        {QStringLiteral("Your rank"), 80},      {QString(), 110},
    };
    return columns[std::clamp(index, 0, int(ColumnCount) - 1)];
}

DiscoveryTableModel::DiscoveryTableModel(QObject *parent) : RowsTableModel(ColumnCount, parent) {}

void DiscoveryTableModel::setCompetitors(std::int64_t competitors)
{
    if (competitors == m_competitors)
        return;
    m_competitors = competitors;
    // With no rows there is no last cell to name, so nothing is emitted; data() reads the new
    // count once rows arrive.
    if (rowCount() > 0)
        emit dataChanged(index(0, Competitors), index(rowCount() - 1, Competitors), {Qt::DisplayRole});
}

QVariant DiscoveryTableModel::data(const QModelIndex &index, int role) const
{
    const DiscoveryRow *held = rowOf(index);
    if (!held)
        return {};
    const DiscoveryRow &row = *held;
    const Column column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const CompetitorKeywordDiscoverySheet::RowTexts texts =
            CompetitorKeywordDiscoverySheet::rowTexts(row, m_competitors);
        switch (column) {
        case Keyword:
            return row.keyword;
        case Score:
            return texts.score;
        case Competitors:
            return texts.competitors;
        case BestRank:
            return texts.bestRank;
        case YourRank:
            return texts.yourRank;
        case Track:
        case ColumnCount:
            break;
        }
        return {};
    }
    case Qt::FontRole:
        if (column == Keyword)
            return Fonts::system(Theme::metrics().font.body, QFont::Medium);
        if (column == Score)
            return Fonts::system(Theme::metrics().font.body, QFont::DemiBold);
        return Fonts::system(Theme::metrics().font.footnote);
    case Qt::ForegroundRole:
        return QBrush(Theme::shared().color(
            column == Keyword || column == Score ? Theme::foreground : Theme::secondary));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DiscoveryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // ColumnCount is one past the last column and has to be refused here, as column() would clamp
    // it to Track.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return column(section).title;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::FontRole)
        return Fonts::system(Theme::metrics().font.footnote, QFont::DemiBold);
    return {};
}

} // namespace Orvane
