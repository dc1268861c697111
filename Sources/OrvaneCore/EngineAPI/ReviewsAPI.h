#pragma once

#include "EngineAPI/EngineCall.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The typed call behind the chat's review starters: the newest public reviews of one storefront.
namespace Orvane::ReviewsAPI {

// MARK: get_app_reviews

struct RecentReviewsRequest {
    std::int64_t appID = 0;
    QString country;
    int limit = 100;
    int maxPages = 2;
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

} // namespace Orvane::ReviewsAPI
