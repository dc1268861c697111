/*
 * Orders app rows by one column and direction, and works out which order a click on a column leads
 * to. compare() reduces each column to a negative, zero or positive result, and sorted() turns
 * that into the yes-or-no test std::stable_sort needs. Both methods return new values and leave
 * the object as it was.
 */
#include "Competitors/CompetitorSort.h"

#include <algorithm>

namespace Orvane {

namespace {

int numbers(double x, double y)
{
    // A plain difference turned into an int would lose fractions: 4.5 and 4.2 would count as
    // equal.
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Dotted versions part by part, each part as a number where it is one; no version is the
// lowest.
int versions(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    const QStringList x = a->split(QLatin1Char('.'));
    const QStringList y = b->split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        // A missing part counts as 0, so "1.2" equals "1.2.0". As numbers, "1.10" comes after
        // "1.9"; as text it would come before.
        const QString left = i < x.size() ? x[i] : QStringLiteral("0");
        const QString right = i < y.size() ? y[i] : QStringLiteral("0");
        bool leftNumber = false;
        bool rightNumber = false;
        const qlonglong l = left.toLongLong(&leftNumber);
        const qlonglong r = right.toLongLong(&rightNumber);
        // One part that is not a number is enough to compare that pair as text.
        const int order = leftNumber && rightNumber
                              ? (l < r ? -1 : (l > r ? 1 : 0))
                              : QString::compare(left, right, Qt::CaseSensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

// Negative, zero or positive, ascending.
int compare(const AppRow &a, const AppRow &b, CompetitorSort::Column column)
{
    switch (column) {
    case CompetitorSort::Column::App:
        return QString::compare(a.name, b.name, Qt::CaseSensitive);
    case CompetitorSort::Column::Version:
        return versions(a.version, b.version);
    case CompetitorSort::Column::Rating:
        return numbers(a.sortRating(), b.sortRating());
    case CompetitorSort::Column::Ratings:
        return numbers(a.sortRatings(), b.sortRatings());
    case CompetitorSort::Column::Languages:
        // A missing count becomes -1 and so sorts below a real count of 0.
        return numbers(a.languages.value_or(-1), b.languages.value_or(-1));
    case CompetitorSort::Column::Price:
        return numbers(a.sortPrice(), b.sortPrice());
    case CompetitorSort::Column::Size:
        return numbers(a.sizeMB.value_or(-1), b.sizeMB.value_or(-1));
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
        // Descending asks for a positive result instead of reversing the list, so equal rows keep
        // their given order in both directions. Equal rows must give false here, as the sort
        // requires.
        return ascending ? order < 0 : order > 0;
    });
    return rows;
}

CompetitorSort CompetitorSort::clicked(Column clicked) const
{
    if (clicked == column)
        return {column, !ascending};
    // A new column starts descending, except App, which starts from A: from App ascending, a click
    // on Rating gives Rating descending and a second one Rating ascending.
    return {clicked, clicked == Column::App};
}

} // namespace Orvane
