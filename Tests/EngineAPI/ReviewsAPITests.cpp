// The review starters' read: the wire and the answer as the starter rules read it.
#include "EngineAPI/ReviewsAPI.h"
#include "RecordingEngine.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

TEST(ReviewsAPI, RecentReviewsOnTheWireAndDecoded)
{
    RecordingEngine engine;
    engine.answerAll(json(R"({"reviews": [
        {"rating": 1, "version": "2.0"}, {"rating": 4.5, "version": 3}, {"rating": "5"}, "not a review"],
        "summary": {"theme_counts_heuristic": {"bugs_crashes": 4, "ads": 0, "pricing": "2", "sync": 1.5}},
        "extra": true})"));
    const ReviewsAPI::RecentReviews got =
        await(ReviewsAPI::recentReviews(engine.caller(), {123, "DE", 100, 2}));
    ASSERT_EQ(engine.sent().size(), 1u);
    EXPECT_EQ(engine.sent()[0].tool, "get_app_reviews");
    EXPECT_EQ(engine.sent()[0].arguments,
              json(R"({"app_id": "123", "country": "DE", "limit": 100, "max_pages": 2, "sort": "recent"})"));
    // Only whole-number ratings count; every element keeps its place, newest first.
    ASSERT_EQ(got.reviews.size(), 4u);
    EXPECT_EQ(got.reviews[0], (ReviewsAPI::Review{1, QString("2.0")}));
    EXPECT_EQ(got.reviews[1], (ReviewsAPI::Review{std::nullopt, QString("3")}));
    EXPECT_EQ(got.reviews[2], (ReviewsAPI::Review{std::nullopt, std::nullopt}));
    EXPECT_EQ(got.themeCounts, (std::map<QString, std::int64_t>{{"ads", 0}, {"bugs_crashes", 4}}));

    EXPECT_TRUE(ReviewsAPI::decodeRecentReviews(json(R"({"reviews": "none"})")).reviews.empty());
}
