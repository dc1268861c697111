#pragma once

#include "EngineAPI/EngineCall.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The typed calls behind the chat's review starters and the Reviews screen: the newest public
// reviews of one storefront.
namespace Orvane::ReviewsAPI {

// MARK: get_app_reviews

struct RecentReviewsRequest {
    static inline const QString tool = QStringLiteral("get_app_reviews");
    std::int64_t appID = 0;
    QString country;
    int limit = 100;
    int maxPages = 2;
    // Only reviews of these star ratings; empty for all.
    QList<int> ratings;
    // Newest first, or in the store's own order.
    bool newestFirst = true;
    bool operator==(const RecentReviewsRequest &) const = default;
};

struct Review {
    // None when the answer has no integer rating.
    std::optional<std::int64_t> rating;
    std::optional<QString> version;
    bool operator==(const Review &) const = default;
};

struct RecentReviews {
    // Newest first.
    std::vector<Review> reviews;
    // The engine's rough theme counts: key → count, only integer counts.
    std::map<QString, std::int64_t> themeCounts;
    bool operator==(const RecentReviews &) const = default;
};

// "get_app_reviews", newest first.
QCoro::Task<RecentReviews> recentReviews(EngineCaller engine, RecentReviewsRequest request,
                                         CancellationToken cancellation = {});
JSONValue::Object arguments(const RecentReviewsRequest &request);
RecentReviews decodeRecentReviews(const JSONValue &answer);

// MARK: get_app_reviews, whole reviews (the Reviews screen)

// One review as the Reviews screen shows it.
struct StoreReview {
    QString id;
    int rating = 0;
    QString title;
    QString text;
    // The missing-value mark when the store gives none.
    QString version = QStringLiteral("\u2014");
    std::optional<QDateTime> date;
    // The store's date text as it came, also when it does not parse.
    std::optional<QString> rawDate;

    bool hasVersion() const { return version != QStringLiteral("\u2014"); }
    // Undated reviews sort as the oldest.
    QDateTime sortDate() const;
    bool operator==(const StoreReview &) const = default;
};

struct AppReviews {
    // In the engine's order; elements without a readable id are left out.
    std::vector<StoreReview> reviews;
    // The answer's "summary", whole; null when absent.
    JSONValue summary;
    // The answer's notes about the sample that speak of reviews (not of theme counts).
    QStringList limitations;
    bool operator==(const AppReviews &) const = default;
};

// The screen's request: 250 reviews a page, five pages.
RecentReviewsRequest screenRequest(std::int64_t appID, const QString &country);
QCoro::Task<AppReviews> appReviews(EngineCaller engine, RecentReviewsRequest request,
                                   CancellationToken cancellation = {});
AppReviews decodeAppReviews(const JSONValue &answer);

} // namespace Orvane::ReviewsAPI
