#pragma once

#include "EngineAPI/ReviewsAPI.h"
#include "ReviewAnalysis/ReviewAnalysis.h"
#include "Support/JSONValue.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// What the review explorer shows of a held sample: its statistics, the filters, the order of the
// table and the CSV export. Pure functions of the sample, so the table, the tests and the
// benchmark share one rule.
namespace Orvane::ReviewExplorer {

using Review = ReviewsAPI::StoreReview;

// The analysis input of a review: no version for the missing-value mark, the date as given.
ReviewInput input(const Review &review);
std::vector<ReviewInput> inputs(const std::vector<Review> &reviews);

struct Stats {
    // counts[n]: reviews of n stars, n = 1…5 (index 0 unused).
    std::array<int, 6> counts{};
    // The number of reviews, at least 1 (the divisor of every share).
    int total = 1;
    int reviewCount = 0;
    std::int64_t sum = 0;
    double average = 0;

    bool operator==(const Stats &) const = default;
};
Stats stats(const std::vector<Review> &reviews);

// "recent" without dates, else "last n day(s)" since the oldest dated review.
QString windowText(const std::vector<Review> &reviews, const QDateTime &now);
// "250 reviews · last 14 days".
QString sampleLine(const std::vector<Review> &reviews, const QDateTime &now);
// count ÷ total as a whole percentage, halves away from zero: 1 of 8 is "13%".
QString percentText(double share);
QString percentText(int count, int total);

// The engine's heuristic theme counts: positive integers only, largest first, ties in the
// object's order.
std::vector<std::pair<QString, std::int64_t>> themeCounts(const JSONValue &themes);
// The search text a click on a theme puts in the search field.
QString themeWord(const QString &key);

struct IdFilter {
    QString title;
    QSet<QString> ids;
    bool operator==(const IdFilter &) const = default;
};

struct Filters {
    std::optional<IdFilter> ids;
    // 0 for every rating.
    int rating = 0;
    QString search;
    bool operator==(const Filters &) const = default;
};

bool passes(const Review &review, const Filters &filters);

enum class Column { Rating, Title, Text, Version, Date };
struct SortOrder {
    Column column = Column::Date;
    bool ascending = false;
    bool operator==(const SortOrder &) const = default;
};
// Whether `left` sorts before `right` by the column, ascending.
bool less(const Review &left, const Review &right, Column column);

// The reviews that pass, in the sort order; equal reviews keep the engine's order.
std::vector<Review> filtered(const std::vector<Review> &reviews, const Filters &filters, SortOrder order);

// "rating,title,text,version,date" and one line per review, dates in UTC.
QString csv(const std::vector<Review> &rows);
// "orvane-reviews-42-US.csv".
QString exportName(std::optional<std::int64_t> appID, const QString &storefront);

// The table's height for its rows: one to eleven rows of 46 and the header.
int tableHeight(int rows);

// The first `count` user-perceived characters (a flag or an accented letter is one).
QString leadingCharacters(const QString &text, int count);

// "★★★" for a rating of 3.
QString stars(int rating);

} // namespace Orvane::ReviewExplorer
