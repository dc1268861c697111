#include "EngineAPI/ReviewsAPI.h"

#include "EngineAPI/EngineAnswer.h"

namespace Orvane::ReviewsAPI {

QCoro::Task<RecentReviews> recentReviews(EngineCaller engine, RecentReviewsRequest request,
                                         CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), QStringLiteral("get_app_reviews"),
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeRecentReviews(answer);
}

JSONValue::Object arguments(const RecentReviewsRequest &request)
{
    return {{QStringLiteral("app_id"), EngineAnswer::idText(request.appID)},
            {QStringLiteral("country"), JSONValue(request.country)},
            {QStringLiteral("limit"), JSONValue(request.limit)},
            {QStringLiteral("max_pages"), JSONValue(request.maxPages)},
            {QStringLiteral("sort"), JSONValue(QStringLiteral("recent"))}};
}

RecentReviews decodeRecentReviews(const JSONValue &answer)
{
    RecentReviews out;
    for (const JSONValue &review : answer["reviews"].arrayValue()) {
        Review decoded;
        // A rating only as a whole number: "4.5" or "four" is no rating.
        const JSONValue rating = review["rating"];
        if (rating.isNumber()) {
            const std::optional<double> value = rating.doubleValue();
            if (value && *value == static_cast<double>(static_cast<std::int64_t>(*value)))
                decoded.rating = static_cast<std::int64_t>(*value);
        }
        if (review["version"].isString() || review["version"].isNumber())
            decoded.version = review["version"].string();
        out.reviews.push_back(std::move(decoded));
    }
    for (const auto &[key, count] : answer["summary"]["theme_counts_heuristic"].objectValue()) {
        const std::optional<double> value = count.isNumber() ? count.doubleValue() : std::nullopt;
        if (value && *value == static_cast<double>(static_cast<std::int64_t>(*value)))
            out.themeCounts[key] = static_cast<std::int64_t>(*value);
    }
    return out;
}

} // namespace Orvane::ReviewsAPI
