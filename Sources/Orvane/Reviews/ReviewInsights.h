#pragma once

#include "Reviews/ReviewExplorer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The insights drawn from the held reviews without AI: shares, complaint themes with one quote
// each, the average rating of each version and the reviews that ask for something. Matching is
// a plain substring test on the lower-cased title and text, so "pay" also finds "payment".
namespace Orvane::ReviewInsights {

using Review = ReviewsAPI::StoreReview;

// Theme key → its words, in the order they are tried.
const std::vector<std::pair<QString, QStringList>> &themeWords();
const QStringList &requestPhrases();

// The title, a space and the text, lower-cased.
QString matchText(const Review &review);

std::vector<Review> lowStar(const std::vector<Review> &reviews);
double positiveShare(const std::vector<Review> &reviews);
double negativeShare(const std::vector<Review> &reviews);

// The reviews holding a request phrase, newest first, undated last.
std::vector<Review> requests(const std::vector<Review> &reviews);

struct VersionRating {
    QString version;
    double average = 0;
    int count = 0;
    bool operator==(const VersionRating &) const = default;
};
// Versions with three or more reviews, highest version first, at most six.
std::vector<VersionRating> byVersion(const std::vector<Review> &reviews);

// One low-star quote per theme (the first 160 characters of its text), each review quoting for
// one theme only; earlier keys choose first.
std::map<QString, QString> distinctQuotes(const std::vector<Review> &reviews, const QStringList &keys);

// What the "Read" button searches for: the theme's first word, trimmed, or the key itself.
QString readTerm(const QString &key);

} // namespace Orvane::ReviewInsights
