/*
 * Turns tracked keywords into the texts, colors and tooltips of the table's columns. setRows is
 * where rows and context come in; it drops the cached looks, and cells builds a row's looks again
 * when they are first asked for. Both data and the painting delegate read those looks, so the
 * accessible text and the drawn cell agree. The functions that build a single cell work from their
 * arguments alone, so a change in the context reaches the table only through setRows.
 */
#include "Tracking/TrackingTableModel.h"

#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "AppWidgets/VolumeCell.h"

#include <algorithm>

namespace Orvane {

using SortKey = TrackingDashboardStore::SortKey;
using Sort = TrackingDashboardStore::Sort;

const TrackingTableModel::ColumnSpec &TrackingTableModel::column(int index)
{
    // Indexed by column number, so the entries must stay in the order of the Column enum. Columns
    // with no sort key are Trend, In listing and Top ranking app.
    static const ColumnSpec columns[ColumnCount] = {
        {QStringLiteral("Keyword"), SortKey::Keyword, 180, 220, false},
        {QStringLiteral("Est. rank"), SortKey::Position, 110, 120, false},
        {QStringLiteral("7d change"), SortKey::Change7d, 80, 80, true},
        {QStringLiteral("Trend"), std::nullopt, 100, 100, true},
        {QStringLiteral("Volume"), SortKey::Volume, 90, 90, true},
        {QStringLiteral("Difficulty"), SortKey::Difficulty, 100, 100, true},
        {QStringLiteral("In listing"), std::nullopt, 150, 170, false},
        {QStringLiteral("Top ranking app"), std::nullopt, 150, 200, false},
    };
    // Out-of-range numbers get the nearest column instead of reading past the array: -1 gives the
    // first, a number too large the last.
    return columns[std::clamp(index, 0, int(ColumnCount) - 1)];
}

// The clicked key becomes the main sort and the earlier ones break ties. From volume ascending,
// keyword ascending, a click on volume gives volume descending, keyword ascending; a click on
// position then puts position ascending in front of both.
QList<Sort> TrackingTableModel::sortOrderAfterClick(QList<Sort> order, SortKey key)
{
    bool ascending = true;
    // Read before the key is removed below. A key further down the list starts ascending again,
    // whatever direction it had.
    if (!order.isEmpty() && order.front().key == key)
        ascending = !order.front().ascending;
    // Removing before prepending keeps a key from appearing twice.
    order.removeIf([key](const Sort &sort) { return sort.key == key; });
    order.prepend({key, ascending});
    return order;
}

int TrackingTableModel::tableHeight(int rows)
{
    // Room for 3 to 12 rows plus the header: an empty table is as tall as one with 3 rows, and 40
    // rows get the height of 12.
    return std::min(std::max(rows, 3), 12) * rowHeight + headerHeight;
}

QString TrackingTableModel::rankPlaceholder(const TrackedKeyword &keyword, std::int64_t pendingRankChecks)
{
    // Any measurement outranks a pending check: pendingRankChecks matters only while the keyword
    // has no points. If the last point looked at 50 results, the text is "Not in top 50". The
    // isEmpty test also keeps size() - 1 from being negative.
    if (!keyword.points.isEmpty()) {
        const std::optional<std::int64_t> resultsChecked = keyword.points.resultsChecked(keyword.points.size() - 1);
        if (!resultsChecked)
            return QStringLiteral("Not ranking");
        return QStringLiteral("Not in top ") + QString::number(*resultsChecked);
    }
    return pendingRankChecks >= 1 ? QStringLiteral("Checking\u2026") : QStringLiteral("Not checked yet");
}

TrackingTableModel::Text TrackingTableModel::rankCell(const TrackedKeyword &keyword, const Context &context)
{
    if (const std::optional<std::int64_t> latest = keyword.points.latestPosition())
        return {u'#' + QString::number(*latest), Theme::foreground, 13, true,
                QStringLiteral("Estimated search position. Actual shopper results may vary.")};
    return {rankPlaceholder(keyword, context.pendingRankChecks), Theme::muted, 12, false, {}};
}

// The number is shown without its sign, so arrow and color carry the direction: a change of -4 is
// a down arrow with "4". The accessible label says "down 4" because a screen reader gets neither.
TrackingTableModel::ChangeLook TrackingTableModel::changeCell(const TrackedKeyword &keyword)
{
    const std::optional<std::int64_t> change = keyword.change7d();
    if (!change)
        return {std::nullopt, QStringLiteral("\u2014"), Theme::muted, QStringLiteral("no change data")};
    if (*change == 0)
        return {std::nullopt, QStringLiteral("0"), Theme::muted, QStringLiteral("0")};
    if (*change > 0)
        return {Icon::ArrowUp, QString::number(*change), Theme::success, QStringLiteral("up ") + QString::number(*change)};
    return {Icon::ArrowDown, QString::number(-*change), Theme::danger, QStringLiteral("down ") + QString::number(-*change)};
}

TrackingTableModel::TrendLook TrackingTableModel::trendCell(const TrackedKeyword &keyword, const QTimeZone &zone)
{
    // A note and a line exclude each other: the delegate draws the line just when the note is
    // empty, so none is computed here.
    if (TrackingMetrics::looksLikeAppTitle(keyword.keyword))
        return {QString::fromUtf8(appTitleNote), {}};
    const QList<std::int64_t> ranks = keyword.recentRanks(30, zone);
    QList<double> values;
    // Two equal values give a flat line where there are too few ranks to draw one.
    if (ranks.size() < 2) {
        values = {0, 0};
    } else {
        // Negated because a smaller rank is better: rank 3 becomes -3 and lies above rank 10 at
        // -10.
        for (std::int64_t rank : ranks)
            values.append(-double(rank));
    }
    ColorPair color = Theme::muted;
    switch (TrackingMetrics::trend(ranks)) {
    case TrendDirection::Up:
        color = Theme::success;
        break;
    case TrendDirection::Down:
        color = Theme::danger;
        break;
    case TrendDirection::Flat:
        break;
    }
    return {std::nullopt, {values, color}};
}

TrackingTableModel::DifficultyLook TrackingTableModel::difficultyCell(const TrackedKeyword &keyword,
                                                                      bool difficultyLoaded)
{
    if (!keyword.difficulty)
        return {difficultyLoaded ? QStringLiteral("\u2014") : QStringLiteral("Checking\u2026"), 0, Theme::muted, {}};
    const std::int64_t d = *keyword.difficulty;
    // Whole steps of 20, so 19 fills no bar and 100 fills five; the clamp holds values outside 0
    // to 100 to the five bars that are drawn.
    const int filled = int(std::clamp<std::int64_t>(d / 20, 0, 5));
    // The color has its own limits, apart from the bars: 40 and 41 both fill two bars, but 40 is
    // in the success color and 41 is yellow.
    const ColorPair color = d <= 40 ? Theme::success : d <= 70 ? Theme::yellow : Theme::danger;
    return {std::nullopt, filled, color, QStringLiteral("Difficulty ") + QString::number(d) + QStringLiteral(" of 100")};
}

TrackingTableModel::ListingLook TrackingTableModel::listingCell(const TrackedKeyword &keyword,
                                                                const Context &context)
{
    using Kind = ListingLook::Kind;
    // Tested first, so that a listing still loading is not reported as a missing connection.
    if (!context.listingLoaded)
        return {Kind::Checking, {}, 1, QStringLiteral("Checking\u2026"), {}};
    const std::optional<ListingCoverage> coverage =
        context.listing ? TrackingMetrics::listingCoverage(keyword.keyword, *context.listing) : std::nullopt;
    if (!coverage)
        return {Kind::NeedsConnect, {}, 1, QStringLiteral("Needs App Store Connect"),
                QStringLiteral("Connect App Store Connect in Integrations to check your title, subtitle and keywords.")};
    // The delegate measures a tag with this same label to place the link beside it, and recognizes
    // the row by this kind. Changing either needs a change there too.
    if (coverage->kind == ListingCoverage::Kind::NotFound)
        return {Kind::NotFound,
                {{QStringLiteral("Missing"), Theme::warning, Theme::warning}},
                0.14,
                QStringLiteral("Missing"),
                QStringLiteral("Open the Listing tab to add this keyword")};
    QStringList names;
    for (ListingField field : coverage->fields)
        names.append(field.rawValue());
    const QString label = names.join(QStringLiteral(", "));
    if (coverage->kind == ListingCoverage::Kind::Covered)
        return {Kind::Covered, {{label, Theme::secondary, Theme::surfaceSecondary}}, 1, label, {}};
    // The order of the tags matters: the delegate shortens the first when space is tight, so the
    // field names give way and "Partial" stays whole.
    return {Kind::Partial,
            {{label, Theme::secondary, Theme::surfaceSecondary},
             {QStringLiteral("Partial"), Theme::muted, Theme::surfaceSecondary}},
            1,
            label + QStringLiteral(", Partial"),
            QStringLiteral("Some of this keyword\u2019s words are in your listing, not all of them.")};
}

TrackingTableModel::TrackingTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// The row must be in range, as nothing here checks it. The returned reference holds until the next
// setRows, which clears the slots.
const TrackingTableModel::Cells &TrackingTableModel::cells(int row) const
{
    std::optional<Cells> &slot = m_cells[std::size_t(row)];
    if (!slot) {
        const TrackedKeyword &keyword = m_rows[row];
        slot = Cells{rankCell(keyword, m_context), changeCell(keyword), trendCell(keyword, m_context.zone),
                     difficultyCell(keyword, m_context.difficultyLoaded), listingCell(keyword, m_context),
                     keyword.topAppName()};
    }
    return *slot;
}

void TrackingTableModel::setRows(QList<TrackedKeyword> rows, Context context)
{
    // Compared before anything is moved. Equal rows and context end the call without a signal, so
    // repeated updates cause no repaint.
    const bool sameRows = rows == m_rows;
    if (sameRows && context == m_context)
        return;
    if (sameRows) {
        m_context = std::move(context);
        // Cleared before the signal, because views may read the cells again while it is being
        // delivered.
        m_cells.assign(std::size_t(m_rows.size()), std::nullopt);
        // With the same rows, dataChanged is enough and views keep their selection and scroll
        // position, which a reset would lose. An empty table has no last row to name, hence the
        // test. The id lookup stays valid as well.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_context = std::move(context);
    // The slots must match the rows one to one, since cells uses the same number for both. The id
    // lookup is dropped too, as its row numbers belong to the old list.
    m_cells.assign(std::size_t(m_rows.size()), std::nullopt);
    m_rowOfId.reset();
    endResetModel();
}

int TrackingTableModel::rowOf(const QString &id) const
{
    // Built on the first lookup after a reset, so rows that are never searched by id cost nothing.
    // An unknown id gives -1; if two rows shared an id, the later one would be found.
    if (!m_rowOfId) {
        m_rowOfId.emplace();
        m_rowOfId->reserve(m_rows.size());
        for (int row = 0; row < m_rows.size(); ++row)
            m_rowOfId->insert(m_rows[row].id(), row);
    }
    return m_rowOfId->value(id, -1);
}

int TrackingTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TrackingTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant TrackingTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TrackedKeyword &keyword = m_rows[index.row()];
    if (role == keywordRole)
        return keyword.id();
    // Leaving early for other roles keeps a view's queries for icons or colors from building the
    // row's looks.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    QString text;
    QString tooltip;
    switch (Column(index.column())) {
    case Keyword:
        text = keyword.keyword;
        break;
    case Rank: {
        const Text &cell = cells(index.row()).rank;
        text = cell.text;
        tooltip = cell.tooltip;
        break;
    }
    case Change: {
        const ChangeLook &cell = cells(index.row()).change;
        text = cell.text;
        // Returned directly because the visible text alone lacks the direction. Columns without a
        // label of their own fall through to the end and give their visible text.
        if (role == Qt::AccessibleTextRole)
            return cell.accessibleLabel;
        break;
    }
    case Trend: {
        const TrendLook &cell = cells(index.row()).trend;
        text = cell.note.value_or(QString());
        if (cell.note)
            tooltip = QStringLiteral("Phrases this long, or with dashes or colons, are rarely typed into search. "
                                     "Nothing is removed.");
        break;
    }
    case Volume: {
        const VolumeCell::Content cell = VolumeCell::content(keyword.volume);
        text = cell.label;
        tooltip = cell.tooltip;
        if (role == Qt::AccessibleTextRole)
            return cell.accessibleLabel;
        break;
    }
    case Difficulty: {
        const DifficultyLook &cell = cells(index.row()).difficulty;
        // The argument of value_or is worked out even when a placeholder exists, so the missing
        // difficulty has to be covered by the 0, which is then not shown.
        text = cell.placeholder.value_or(QString::number(keyword.difficulty.value_or(0)));
        // No placeholder means difficultyCell found a difficulty, so it can be dereferenced here.
        if (!cell.placeholder) {
            tooltip = QStringLiteral("Difficulty ") + QString::number(*keyword.difficulty) +
                      QStringLiteral(" of 100 \u00b7 estimate");
            if (role == Qt::AccessibleTextRole)
                return cell.label;
        }
        break;
    }
    case Listing: {
        const ListingLook &cell = cells(index.row()).listing;
        text = cell.text;
        tooltip = cell.tooltip;
        break;
    }
    case TopApp:
        text = cells(index.row()).topApp.value_or(QStringLiteral("\u2014"));
        break;
    case ColumnCount:
        break;
    }
    // An invalid value rather than an empty string tells the view that the cell has no tooltip.
    if (role == Qt::ToolTipRole)
        return tooltip.isEmpty() ? QVariant() : QVariant(tooltip);
    return text;
}

QVariant TrackingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section is checked here because column() would clamp it and give a nonexistent section
    // the title of the last column.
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
