/*
 * Fetches one storefront's public reviews and decodes them in two ways. Both calls send the same
 * tool the same kind of request through the same arguments function, and differ only in what they
 * take from the answer. One keeps just ratings, versions and theme counts; the other keeps whole
 * reviews, the raw summary and the notes on the sample. The first leaves a bad value empty, while
 * the second mostly fills in a default that can be shown.
 */
#include "EngineAPI/ReviewsAPI.h"

#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"
#include "Support/Format.h"

#include <QTimeZone>

#include <limits>

namespace Orvane::ReviewsAPI {

QCoro::Task<RecentReviews> recentReviews(EngineCaller engine, RecentReviewsRequest request,
                                         CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), RecentReviewsRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeRecentReviews(answer);
}

JSONValue::Object arguments(const RecentReviewsRequest &request)
{
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                          {QStringLiteral("country"), JSONValue(request.country)},
                          {QStringLiteral("limit"), JSONValue(request.limit)},
                          {QStringLiteral("max_pages"), JSONValue(request.maxPages)}};
    // The sort is named only for newest first. Leaving the key out is what asks for the store's
    // own order.
    if (request.newestFirst)
        out.insert_or_assign(QStringLiteral("sort"), JSONValue(QStringLiteral("recent")));
    // An empty filter means all ratings, so the key is left out instead of sending an empty list.
    if (!request.ratings.isEmpty()) {
        JSONValue::Array ratings;
        for (int rating : request.ratings)
            ratings.push_back(JSONValue(rating));
        out.insert_or_assign(QStringLiteral("rating_filter"), JSONValue(std::move(ratings)));
    }
    return out;
}

// Reviews are kept even when neither member can be read, so the number of reviews matches the
// answer and a share of rated reviews can be worked out from it.
RecentReviews decodeRecentReviews(const JSONValue &answer)
{
    RecentReviews out;
    for (const JSONValue &review : answer["reviews"].arrayValue()) {
        Review decoded;
        // A rating only as a whole number: "4.5" or "four" is no rating.
        const JSONValue rating = review["rating"];
        // Text is refused before any conversion, so a rating sent as "4" in quotes stays empty.
        if (rating.isNumber()) {
            const std::optional<double> value = rating.doubleValue();
            // Cutting the fraction and comparing finds whole numbers: 4.0 becomes 4 and still
            // matches, while 4.5 becomes 4 and does not.
            if (value && *value == static_cast<double>(static_cast<std::int64_t>(*value)))
                decoded.rating = static_cast<std::int64_t>(*value);
        }
        if (review["version"].isString() || review["version"].isNumber())
            decoded.version = review["version"].string();
        out.reviews.push_back(std::move(decoded));
    }
    for (const auto &[key, count] : answer["summary"]["theme_counts_heuristic"].objectValue()) {
        const std::optional<double> value = count.isNumber() ? count.doubleValue() : std::nullopt;
        // A theme whose count is not whole is left out of the map; it does not appear with zero.
        if (value && *value == static_cast<double>(static_cast<std::int64_t>(*value)))
            out.themeCounts[key] = static_cast<std::int64_t>(*value);
    }
    return out;
}

QDateTime StoreReview::sortDate() const
{
    // Half the lowest 64-bit value, about -4.6e18 milliseconds from 1970, lies far before any real
    // review date, so undated reviews compare as older than dated ones.
    static const QDateTime earliest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2,
                                                                     QTimeZone::utc());
    return date.value_or(earliest);
}

RecentReviewsRequest screenRequest(std::int64_t appID, const QString &country)
{
    // The values fill the fields in declaration order: app id, country, limit, maximum pages.
    // Reordering the struct would change their meaning. The rest keep their defaults, so the
    // screen asks for all ratings, newest first.
    return {appID, country, 250, 5};
}

QCoro::Task<AppReviews> appReviews(EngineCaller engine, RecentReviewsRequest request,
                                   CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), RecentReviewsRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeAppReviews(answer);
}

AppReviews decodeAppReviews(const JSONValue &answer)
{
    AppReviews out;
    for (const JSONValue &element : answer["reviews"].arrayValue()) {
        const std::optional<QString> id = element["id"].string();
        if (!id)
            continue;
        StoreReview review;
        review.id = *id;
        const std::optional<std::int64_t> rating = element["rating"].intValue();
        // The range is checked before narrowing to int. A missing rating or one such as 3000000000
        // becomes 0, which lies outside the one to five stars.
        review.rating = rating && *rating >= std::numeric_limits<int>::min() && *rating <= std::numeric_limits<int>::max()
                            ? int(*rating)
                            : 0;
        review.title = element["title"].stringOr(QString());
        review.text = element["text"].stringOr(QString());
        // Without a version the field keeps its dash, which is what hasVersion tests for.
        if (const std::optional<QString> version = element["version"].string())
            review.version = *version;
        review.rawDate = element["date"].string();
        review.date = Format::date(review.rawDate);
        out.reviews.push_back(std::move(review));
    }
    // Leaves the default in place when the key is absent.
    if (const std::optional<JSONValue> summary = answer.find(QStringLiteral("summary")))
        out.summary = *summary;
    for (const JSONValue &note : answer["meta"]["limitations"].arrayValue()) {
        if (!note.isString())
            continue;
        const QString text = *note.string();
        // Both tests ignore case. "Reviews are a sample" is kept; "theme_counts come from reviews"
        // is dropped for its second term, and a note on prices is dropped because it never
        // mentions reviews.
        if (text.contains(QStringLiteral("review"), Qt::CaseInsensitive)
            && !text.contains(QStringLiteral("theme_counts"), Qt::CaseInsensitive))
            out.limitations.append(text);
    }
    return out;
}

} // namespace Orvane::ReviewsAPI
