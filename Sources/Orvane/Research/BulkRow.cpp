/*
 * Turns a JSON result into a table row and orders such rows by several columns at once. The sort
 * order is a list of keys with the most recently clicked first; clicked() maintains it and
 * sorted() applies it, falling through to the next key on a tie.
 */
#include "Research/BulkRow.h"

#include <QCollator>

#include <algorithm>
#include <vector>

namespace Orvane {

BulkRow BulkRow::decode(const JSONValue &row)
{
    BulkRow decoded;
    decoded.keyword = row["keyword"].stringOr(QString());
    decoded.difficulty = row["estimated_difficulty"].doubleValue();
    decoded.demand = row["demand_proxy_estimate"].doubleValue();
    decoded.volume = KeywordVolume::fromJSON(row.find(QStringLiteral("volume")));
    decoded.opportunity = row["opportunity_heuristic"].doubleValue();
    decoded.confidence = row["confidence"].stringOr(QString());
    return decoded;
}

// With Volume then Keyword in the order, clicking Keyword gives Keyword, Volume. Clicking it again
// only flips Keyword to descending.
QList<BulkSort> BulkSort::clicked(QList<BulkSort> order, Key key)
{
    if (!order.isEmpty() && order.front().key == key) {
        order.front().ascending = !order.front().ascending;
        return order;
    }
    // Drops the key's older place before it goes to the front, so it isn't listed twice.
    order.removeIf([key](const BulkSort &sort) { return sort.key == key; });
    order.prepend(BulkSort{key, true});
    return order;
}

namespace {

template <typename T> int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

QList<BulkRow> BulkSort::sorted(QList<BulkRow> rows, const QList<BulkSort> &order)
{
    if (order.isEmpty() || rows.size() < 2)
        return rows;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares digits as numbers: "app 2" comes before "app 10".
    collator.setNumericMode(true);

    // Sorted by index, so the rows themselves are moved once.
    std::vector<qsizetype> indices(std::size_t(rows.size()));
    for (std::size_t index = 0; index < indices.size(); ++index)
        indices[index] = qsizetype(index);
    const auto compare = [&](const BulkRow &a, const BulkRow &b, Key key) {
        switch (key) {
        case Key::Keyword:
            return collator.compare(a.keyword, b.keyword);
        case Key::Opportunity:
            return compareValues(a.sortOpportunity(), b.sortOpportunity());
        case Key::Difficulty:
            return compareValues(a.sortDifficulty(), b.sortDifficulty());
        case Key::Volume:
            return compareValues(a.sortVolume(), b.sortVolume());
        case Key::Confidence:
            return compareValues(a.confidence, b.confidence);
        }
        return 0;
    };
    // Stable, so rows equal on every key keep the order they came in.
    std::stable_sort(indices.begin(), indices.end(), [&](qsizetype left, qsizetype right) {
        const BulkRow &a = rows.at(left);
        const BulkRow &b = rows.at(right);
        // The first key that tells the rows apart decides. Descending tests for > 0 instead of
        // negating the result, so a tie never counts as "less", which the sort relies on.
        for (const BulkSort &sort : order) {
            const int result = compare(a, b, sort.key);
            if (result != 0)
                return sort.ascending ? result < 0 : result > 0;
        }
        return false;
    });
    QList<BulkRow> result;
    result.reserve(rows.size());
    // Each index occurs once, so no row is read after it has been moved from.
    for (qsizetype index : indices)
        result.append(std::move(rows[index]));
    return result;
}

} // namespace Orvane
