#include "Reviews/ReviewTableModel.h"

#include "Kit/Theme.h"
#include "Support/Format.h"

namespace Orvane {

QVariant ReviewTableModel::data(const QModelIndex &index, int role) const
{
    const ReviewExplorer::Review *review = rowOf(index);
    if (!review)
        return {};
    const ReviewExplorer::Column kind = column(index.column());
    if (role == IdRole)
        return review->id;
    if (role == Qt::DisplayRole) {
        switch (kind) {
        case ReviewExplorer::Column::Rating:
            return ReviewExplorer::stars(review->rating);
        case ReviewExplorer::Column::Title:
            return review->title;
        case ReviewExplorer::Column::Text:
            // Two lines at most: the cell elides the rest.
            return QString(review->text).replace(u'\n', u' ');
        case ReviewExplorer::Column::Version:
            return review->version;
        case ReviewExplorer::Column::Date:
            return review->date ? Format::abbreviatedDate(*review->date) : Format::missing();
        }
    }
    if (role == Qt::ToolTipRole && kind == ReviewExplorer::Column::Text)
        return review->text.left(600);
    if (role == Qt::AccessibleTextRole && kind == ReviewExplorer::Column::Rating)
        return QStringLiteral("%1 stars").arg(review->rating);
    if (role == Qt::ForegroundRole) {
        const Theme &theme = Theme::shared();
        if (kind == ReviewExplorer::Column::Rating)
            return theme.color(review->rating > 2 ? Theme::warning : Theme::danger);
        if (kind == ReviewExplorer::Column::Title)
            return theme.color(Theme::foreground);
        return theme.color(Theme::secondary);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ReviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles{QStringLiteral("Rating"), QStringLiteral("Title"), QStringLiteral("Review"),
                                    QStringLiteral("Version"), QStringLiteral("Date")};
    return section >= 0 && section < titles.size() ? QVariant(titles[section]) : QVariant();
}

ReviewFilterProxy::ReviewFilterProxy(ReviewTableModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    setDynamicSortFilter(true);
}

void ReviewFilterProxy::setFilters(ReviewExplorer::Filters filters)
{
    if (filters == m_filters)
        return;
    m_filters = std::move(filters);
    invalidateFilter();
}

void ReviewFilterProxy::setOrder(ReviewExplorer::SortOrder order)
{
    if (m_order == order)
        return;
    m_order = order;
    sort(int(order.column), order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<ReviewExplorer::Review> ReviewFilterProxy::shown() const
{
    std::vector<ReviewExplorer::Review> out;
    out.reserve(std::size_t(rowCount()));
    for (int row = 0; row < rowCount(); ++row) {
        if (const ReviewExplorer::Review *review = m_source->review(mapToSource(index(row, 0)).row()))
            out.push_back(*review);
    }
    return out;
}

bool ReviewFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const ReviewExplorer::Review *review = m_source->review(sourceRow);
    return review && ReviewExplorer::passes(*review, m_filters);
}

bool ReviewFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const ReviewExplorer::Review *a = m_source->review(left.row());
    const ReviewExplorer::Review *b = m_source->review(right.row());
    if (!a || !b)
        return false;
    return ReviewExplorer::less(*a, *b, ReviewTableModel::column(left.column()));
}

} // namespace Orvane
