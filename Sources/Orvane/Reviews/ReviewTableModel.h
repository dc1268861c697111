#pragma once

#include "Kit/RowsTableModel.h"
#include "Reviews/ReviewExplorer.h"

#include <QSortFilterProxyModel>

namespace Orvane {

// The held reviews in the engine's order, one column per table column.
class ReviewTableModel final : public RowsTableModel<ReviewExplorer::Review> {
    Q_OBJECT

public:
    static constexpr int rowHeight = 46;
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit ReviewTableModel(QObject *parent = nullptr) : RowsTableModel(5, parent) {}

    static ReviewExplorer::Column column(int index) { return ReviewExplorer::Column(index); }
    void setReviews(QList<ReviewExplorer::Review> reviews) { resetRows(std::move(reviews)); }
    const ReviewExplorer::Review *review(int row) const { return rowOf(index(row, 0)); }

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// The explorer's filters and sort over the table: the same rule as ReviewExplorer::filtered,
// and a stable sort, so equal reviews keep the engine's order.
class ReviewFilterProxy final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ReviewFilterProxy(ReviewTableModel *source, QObject *parent = nullptr);

    const ReviewExplorer::Filters &filters() const { return m_filters; }
    void setFilters(ReviewExplorer::Filters filters);
    void setOrder(ReviewExplorer::SortOrder order);
    // The reviews that pass, in the table's order.
    std::vector<ReviewExplorer::Review> shown() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    ReviewTableModel *m_source;
    ReviewExplorer::Filters m_filters;
    std::optional<ReviewExplorer::SortOrder> m_order;
};

} // namespace Orvane
