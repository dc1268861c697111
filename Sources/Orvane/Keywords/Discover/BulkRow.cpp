/*
 * Turns the engine's bulk keyword estimates into table rows and orders those rows by a list of
 * sort keys. JSON is first decoded to the engine type and then converted, so both ways of making a
 * row share one mapping. A header click gives a new key list, and sorting walks that list until
 * one key tells two rows apart. Nothing is kept between calls: lists come in by value and the
 * result is returned.
 */
#include "Keywords/Discover/BulkRow.h"

#include <algorithm>
#include <vector>

namespace Orvane {

BulkRow BulkRow::from(const KeywordsAPI::BulkKeyword &row)
{
    // The values fill the fields by position, so they must follow the declaration order in
    // BulkRow; swapping difficulty, demand or opportunity would still compile, as all three are
    // optional doubles.
    return {row.keyword.value_or(QString()), row.difficulty, row.demand, row.volume, row.opportunity,
            row.confidence.value_or(QString())};
}

BulkRow BulkRow::decode(const JSONValue &row)
{
    return from(KeywordsAPI::decodeBulkKeyword(row));
}

QList<BulkSort> BulkSort::clicked(QList<BulkSort> order, Key key)
{
    // With [Volume descending, Keyword ascending], a click on Keyword gives [Keyword ascending,
    // Volume descending]; a second click only flips the front to Keyword descending.
    if (!order.isEmpty() && order.front().key == key) {
        order.front().ascending = !order.front().ascending;
        return order;
    }
    // The old entry goes before the new one is put in front, so a clicked key is not listed twice.
    order.removeIf([key](const BulkSort &sort) { return sort.key == key; });
    order.prepend(BulkSort{key, true});
    return order;
}

namespace {

template <typename T> int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int sign(int value)
{
    // Reduces a comparison result of whatever size to -1, 0 or 1.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The order a person expects of names: letter case ignored and runs of digits compared as the
// numbers they write ("app 9" before "app 10"). Done here rather than by the collator, which
// has no numeric mode without ICU.
int compareNaturally(const QString &a, const QString &b)
{
    const QString left = a.toCaseFolded();
    const QString right = b.toCaseFolded();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        const bool leftDigit = left[i].isDigit();
        const bool rightDigit = right[j].isDigit();
        qsizetype endI = i;
        qsizetype endJ = j;
        // Each run takes in at least its first character, so both positions move on and the outer
        // loop ends.
        while (endI < left.size() && left[endI].isDigit() == leftDigit)
            ++endI;
        while (endJ < right.size() && right[endJ].isDigit() == rightDigit)
            ++endJ;
        const QStringView leftRun = QStringView(left).mid(i, endI - i);
        const QStringView rightRun = QStringView(right).mid(j, endJ - j);
        int result = 0;
        if (leftDigit && rightDigit) {
            // Leading zeros aside, the longer run is the larger number.
            qsizetype zerosI = 0;
            // The last digit is kept even when it is zero: "000" becomes "0", and "007" equals
            // "7".
            qsizetype zerosJ = 0;
            while (zerosI + 1 < leftRun.size() && leftRun[zerosI] == u'0')
                ++zerosI;
            while (zerosJ + 1 < rightRun.size() && rightRun[zerosJ] == u'0')
                ++zerosJ;
            const QStringView leftNumber = leftRun.mid(zerosI);
            const QStringView rightNumber = rightRun.mid(zerosJ);
            result = leftNumber.size() != rightNumber.size()
                         ? compareValues(leftNumber.size(), rightNumber.size())
                         : sign(leftNumber.compare(rightNumber));
        } else if (leftDigit != rightDigit) {
            // Digits come before letters, as in a plain comparison.
            result = leftDigit ? -1 : 1;
        } else {
            result = sign(QString::localeAwareCompare(leftRun, rightRun));
        }
        if (result != 0)
            return result;
        i = endI;
        j = endJ;
    }
    // At most one side has text left here, and the side that ran out comes first: "app" before
    // "app2".
    if (i < left.size() || j < right.size())
        return i < left.size() ? 1 : -1;
    return 0;
}

} // namespace

QList<BulkRow> BulkSort::sorted(QList<BulkRow> rows, const QList<BulkSort> &order)
{
    if (order.isEmpty() || rows.size() < 2)
        return rows;
    // Sorted by index, so the rows themselves are moved once.
    std::vector<qsizetype> indices(std::size_t(rows.size()));
    for (std::size_t index = 0; index < indices.size(); ++index)
        indices[index] = qsizetype(index);
    const auto compare = [&](const BulkRow &a, const BulkRow &b, Key key) {
        switch (key) {
        case Key::Keyword:
            return compareNaturally(a.keyword, b.keyword);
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
    std::stable_sort(indices.begin(), indices.end(), [&](qsizetype left, qsizetype right) {
        const BulkRow &a = rows.at(left);
        const BulkRow &b = rows.at(right);
        // Descending tests for a positive result instead of negating the ascending answer, so
        // equal rows compare false both ways, as std::stable_sort requires.
        for (const BulkSort &sort : order) {
            const int result = compare(a, b, sort.key);
            if (result != 0)
                return sort.ascending ? result < 0 : result > 0;
        }
        return false;
    });
    QList<BulkRow> result;
    result.reserve(rows.size());
    // The indices hold each row number once, so no row is read after it was moved from.
    for (qsizetype index : indices)
        result.append(std::move(rows[index]));
    return result;
}

} // namespace Orvane
