/*
 * Turns a list of reviews into what the explorer shows: star counts and average, percentages,
 * theme counts, the filtered and sorted rows, and the CSV text. Each function works from its
 * arguments and keeps no state that changes, so calls can come in any order. Filtering goes
 * through passes() and sorting through less(), which makes those two the place to change what a
 * row must match or how a column orders. Empty input gives zeros, fallback words or empty lists.
 */
#include "Reviews/ReviewExplorer.h"

#include "Rules/CSV.h"

#include <QCollator>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace Orvane::ReviewExplorer {

ReviewInput input(const Review &review)
{
    ReviewInput out;
    out.id = review.id;
    out.rating = review.rating;
    out.title = review.title;
    out.text = review.text;
    if (review.hasVersion())
        out.version = review.version;
    out.date = review.rawDate;
    return out;
}

std::vector<ReviewInput> inputs(const std::vector<Review> &reviews)
{
    std::vector<ReviewInput> out;
    out.reserve(reviews.size());
    for (const Review &review : reviews)
        out.push_back(input(review));
    return out;
}

Stats stats(const std::vector<Review> &reviews)
{
    Stats out;
    out.reviewCount = int(reviews.size());
    // Keeps the division below defined for an empty list: 0 / 1 gives an average of 0.
    out.total = std::max(out.reviewCount, 1);
    for (const Review &review : reviews) {
        // The rating is used as an index into six counters, so a value outside 1 to 5 must not
        // reach it. It still counts in the sum and the total.
        if (review.rating >= 1 && review.rating <= 5)
            ++out.counts[std::size_t(review.rating)];
        out.sum += review.rating;
    }
    out.average = double(out.sum) / double(out.total);
    return out;
}

QString windowText(const std::vector<Review> &reviews, const QDateTime &now)
{
    std::optional<QDateTime> earliest;
    for (const Review &review : reviews) {
        if (review.date && (!earliest || *review.date < *earliest))
            earliest = review.date;
    }
    if (!earliest)
        return QStringLiteral("recent");
    // Whole days, rounded down: 47 hours give 1 and read "last 1 day", 48 hours give 2 and read
    // "last 2 days". An oldest date of today or in the future also becomes 1.
    qint64 days = earliest->secsTo(now) / 86400;
    if (days < 2)
        days = 1;
    return QStringLiteral("last %1 day%2").arg(days).arg(days >= 2 ? QStringLiteral("s") : QString());
}

QString sampleLine(const std::vector<Review> &reviews, const QDateTime &now)
{
    return QStringLiteral("%1 reviews \u00B7 %2").arg(reviews.size()).arg(windowText(reviews, now));
}

QString percentText(double share)
{
    // Takes a share and not a percentage: 0.125 becomes 12.5 and is written "13%".
    return QString::number(std::llround(share * 100)) + u'%';
}

QString percentText(int count, int total)
{
    // A total of 0 is divided as 1, so 0 of 0 reads "0%".
    return percentText(double(count) / double(std::max(total, 1)));
}

std::vector<std::pair<QString, std::int64_t>> themeCounts(const JSONValue &themes)
{
    std::vector<std::pair<QString, std::int64_t>> out;
    for (const auto &[key, value] : themes.objectValue()) {
        const std::optional<std::int64_t> count = value.intValue();
        if (count && *count > 0)
            out.emplace_back(key, *count);
    }
    // The sort must be stable to leave themes with equal counts in the order they were read.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}

QString themeWord(const QString &key)
{
    static const std::vector<std::pair<QString, QString>> words{
        {QStringLiteral("subscription"), QStringLiteral("subscription")},
        {QStringLiteral("pricing"), QStringLiteral("price")},
        {QStringLiteral("ads"), QStringLiteral("ads")},
        {QStringLiteral("bugs_crashes"), QStringLiteral("crash")},
        {QStringLiteral("missing_features"), QStringLiteral("feature")},
        {QStringLiteral("data_loss_sync"), QStringLiteral("sync")},
        {QStringLiteral("support"), QStringLiteral("support")}};
    for (const auto &[theme, word] : words) {
        if (theme == key)
            return word;
    }
    // A theme without an entry is searched for by its own key.
    return key;
}

bool passes(const Review &review, const Filters &filters)
{
    // The filters combine with "and": a review must be among the ids, have the rating, and hold
    // the search text in its text or title, whatever the case. An unset filter lets everything
    // through.
    if (filters.ids && !filters.ids->ids.contains(review.id))
        return false;
    if (filters.rating != 0 && review.rating != filters.rating)
        return false;
    return filters.search.isEmpty() || review.text.contains(filters.search, Qt::CaseInsensitive)
           || review.title.contains(filters.search, Qt::CaseInsensitive);
}

bool less(const Review &left, const Review &right, Column column)
{
    switch (column) {
    case Column::Rating:
        return left.rating < right.rating;
    case Column::Title:
        return left.title.localeAwareCompare(right.title) < 0;
    case Column::Text:
        return left.text.localeAwareCompare(right.text) < 0;
    case Column::Version:
        return left.version.localeAwareCompare(right.version) < 0;
    // Date leaves the switch and is compared by sortDate() below.
    case Column::Date:
        break;
    }
    return left.sortDate() < right.sortDate();
}

std::vector<Review> filtered(const std::vector<Review> &reviews, const Filters &filters, SortOrder order)
{
    std::vector<Review> out;
    for (const Review &review : reviews) {
        if (passes(review, filters))
            out.push_back(review);
    }
    std::stable_sort(out.begin(), out.end(), [order](const Review &a, const Review &b) {
        // Descending swaps the arguments instead of negating the result. Equal rows then compare
        // false both ways, as the sort requires, and keep their order in either direction.
        return order.ascending ? less(a, b, order.column) : less(b, a, order.column);
    });
    return out;
}

QString csv(const std::vector<Review> &rows)
{
    std::vector<QStringList> lines;
    lines.reserve(rows.size());
    for (const Review &review : rows) {
        // The Z is quoted text in the format, so the time has to be converted to UTC first for it
        // to be true. A review without a date gets an empty field.
        const QString date = review.date ? review.date->toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")) : QString();
        lines.push_back({QString::number(review.rating), review.title, review.text, review.version, date});
    }
    return CSV::make({QStringLiteral("rating"), QStringLiteral("title"), QStringLiteral("text"),
                      QStringLiteral("version"), QStringLiteral("date")},
                     lines);
}

QString exportName(std::optional<std::int64_t> appID, const QString &storefront)
{
    return QStringLiteral("orvane-reviews-%1-%2.csv").arg(appID.value_or(0)).arg(storefront);
}

int tableHeight(int rows)
{
    return std::clamp(rows, 1, 11) * 46 + 30;
}

QString leadingCharacters(const QString &text, int count)
{
    // size() counts UTF-16 units, and a character takes at least one, so a text with no more units
    // than `count` needs no cut.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 past the last boundary: the text has more units than `count` but
        // fewer characters, and is returned whole.
        if (next < 0)
            return text;
        end = next;
        ++taken;
    }
    return text.left(end);
}

QString stars(int rating)
{
    return rating > 0 ? QString(QChar(0x2605)).repeated(rating) : QString();
}

} // namespace Orvane::ReviewExplorer
