#pragma once

#include "Kit/RowsTableModel.h"
#include "Reviews/ReviewExplorer.h"

#include <QSortFilterProxyModel>

#include <array>
#include <utility>
#include <vector>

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
// and a stable sort, so equal reviews keep the engine's order. What the rule compares is worked
// out once per set of reviews (case-folded texts, sort ranks), so a keystroke in the search or a
// header click costs a pass over plain values.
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
    // Per source row, in the source's order; made again after the source resets.
    struct Keys {
        std::vector<QString> foldedTitles, foldedTexts;
        std::vector<int> ratings;
        // Undated reviews first, then by time: what QDateTime's order gives the sort dates.
        std::vector<std::pair<bool, qint64>> dates;
        // Ranks under the locale's order, made on the first sort by the column.
        std::array<std::vector<int>, 5> ranks;
        // Rows whose title or text holds `matched` (folded); all rows for an empty search.
        QString matched;
        std::vector<bool> matches;
        // Whether each row passes every filter.
        std::vector<bool> passing;
        // What the sort compares for each row, by `sorted`'s column.
        std::optional<ReviewExplorer::Column> sorted;
        std::vector<qint64> sortKeys;
        bool made = false;
    };

    const Keys &keys() const;
    void match(Keys &keys) const;
    const std::vector<int> &ranks(ReviewExplorer::Column column) const;
    const std::vector<qint64> &sortKeys(ReviewExplorer::Column column) const;

    ReviewTableModel *m_source;
    ReviewExplorer::Filters m_filters;
    std::optional<ReviewExplorer::SortOrder> m_order;
    mutable Keys m_keys;
};

} // namespace Orvane
