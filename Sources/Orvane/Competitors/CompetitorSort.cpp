#include "Competitors/CompetitorSort.h"

#include <algorithm>

namespace Orvane {

namespace {

// Negative, zero or positive, ascending.
int compare(const AppRow &a, const AppRow &b, CompetitorSort::Column column)
{
    auto numbers = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (column) {
    case CompetitorSort::Column::App:
    case CompetitorSort::Column::Version:
        return QString::compare(a.name, b.name, Qt::CaseSensitive);
    case CompetitorSort::Column::Rating:
        return numbers(a.sortRating(), b.sortRating());
    case CompetitorSort::Column::Ratings:
    case CompetitorSort::Column::Languages:
        return numbers(a.sortRatings(), b.sortRatings());
    case CompetitorSort::Column::Price:
        return numbers(a.sortPrice(), b.sortPrice());
    case CompetitorSort::Column::Size:
        return numbers(a.sizeMB.value_or(-1), b.sizeMB.value_or(-1));
    case CompetitorSort::Column::Position: {
        const std::int64_t x = a.sortPosition();
        const std::int64_t y = b.sortPosition();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case CompetitorSort::Column::Developer:
        return QString::compare(a.developer, b.developer, Qt::CaseSensitive);
    case CompetitorSort::Column::Category:
        return QString::compare(a.category, b.category, Qt::CaseSensitive);
    case CompetitorSort::Column::Updated: {
        const QDateTime x = a.sortUpdated();
        const QDateTime y = b.sortUpdated();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

QList<AppRow> CompetitorSort::sorted(QList<AppRow> rows) const
{
    std::stable_sort(rows.begin(), rows.end(), [this](const AppRow &a, const AppRow &b) {
        const int order = compare(a, b, column);
        return ascending ? order < 0 : order > 0;
    });
    return rows;
}

CompetitorSort CompetitorSort::clicked(Column clicked) const
{
    if (clicked == column)
        return {column, !ascending};
    const bool byName = clicked == Column::App || clicked == Column::Version || clicked == Column::Position
                        || clicked == Column::Developer || clicked == Column::Category;
    return {clicked, byName};
}

} // namespace Orvane
