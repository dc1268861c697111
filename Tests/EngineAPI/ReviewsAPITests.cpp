// The review starters' read: the wire and the answer as the starter rules read it.
#include "EngineAPI/ReviewsAPI.h"
#include "RecordingEngine.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

// Covers two readings of the same kind of review answer, each run through a RecordingEngine with a
// fixed reply so that the request and the decoded result are checked together. The recent-reviews
// reading keeps bare ratings and versions and is strict about numbers. The screen reading keeps
// full reviews that have an id and is more lenient, for example taking a rating given as text.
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
    // 4.5 is not a whole number, so the rating is unset and not rounded. The version 3 still reads
    // as text.
    EXPECT_EQ(got.reviews[1], (ReviewsAPI::Review{std::nullopt, QString("3")}));
    // The rating "5" is text and does not count in this reading, unlike "4" in the screen reading
    // below.
    EXPECT_EQ(got.reviews[2], (ReviewsAPI::Review{std::nullopt, std::nullopt}));
    // A count of zero is kept, while the text "2" and the fraction 1.5 are left out.
    EXPECT_EQ(got.themeCounts, (std::map<QString, std::int64_t>{{"ads", 0}, {"bugs_crashes", 4}}));

    EXPECT_TRUE(ReviewsAPI::decodeRecentReviews(json(R"({"reviews": "none"})")).reviews.empty());
}

TEST(ReviewsAPI, ScreenReviewsOnTheWireAndDecoded)
{
    RecordingEngine engine;
    engine.answerAll(json(R"({"reviews": [
        {"id": 123, "rating": 5, "title": "Great", "text": "Love it", "version": "2.1", "date": "2025-03-09T10:00:00.250Z"},
        {"id": "a", "rating": "4", "date": "2025-03-01"},
        {"id": "b", "date": "yesterday"},
        {"rating": 1, "title": "no id"},
        {"id": "a", "rating": 2}],
        "summary": {"theme_counts_heuristic": {"ads": 2}, "average": 3.4},
        "meta": {"limitations": ["Only the newest 250 Reviews are read.", "theme_counts come from review keywords.",
                                 "Ratings without text are not counted.", 7]}})"));
    // screenRequest() takes only the app and country; the limit of 250 and the five pages checked
    // below come from it.
    const ReviewsAPI::AppReviews got =
        await(ReviewsAPI::appReviews(engine.caller(), ReviewsAPI::screenRequest(42, "GB")));
    ASSERT_EQ(engine.sent().size(), 1u);
    EXPECT_EQ(engine.sent()[0].arguments,
              json(R"({"app_id": "42", "country": "GB", "limit": 250, "max_pages": 5, "sort": "recent"})"));

    // Engine order, no de-duplication; an element without an id is no review.
    ASSERT_EQ(got.reviews.size(), 4u);
    const ReviewsAPI::StoreReview &first = got.reviews[0];
    EXPECT_EQ(first.id, "123");
    EXPECT_EQ(first.rating, 5);
    EXPECT_EQ(first.version, "2.1");
    ASSERT_TRUE(first.date);
    EXPECT_EQ(first.date->toUTC(), QDateTime(QDate(2025, 3, 9), QTime(10, 0, 0, 250), QTimeZone::utc()));
    EXPECT_EQ(got.reviews[1].rating, 4) << "numeric text is a rating";
    EXPECT_TRUE(got.reviews[1].date) << "a plain day parses";
    EXPECT_EQ(got.reviews[1].title, "");
    EXPECT_FALSE(got.reviews[1].hasVersion());
    // The version falls back to a dash for display, so hasVersion() is what tells a missing
    // version from a real one.
    EXPECT_EQ(got.reviews[1].version, "\u2014");
    EXPECT_FALSE(got.reviews[2].date) << "an unreadable date leaves the review undated";
    EXPECT_EQ(got.reviews[2].rawDate, QString("yesterday"));
    // A missing rating is 0 here, not an unset value.
    EXPECT_EQ(got.reviews[2].rating, 0);
    // The undated review sorts below a dated one, so it ends up last when the newest come first.
    EXPECT_LT(got.reviews[2].sortDate(), got.reviews[1].sortDate());
    // The second review with id "a" is still there, so an id is not a unique key in this list.
    EXPECT_EQ(got.reviews[3].id, "a");

    EXPECT_EQ(got.summary["theme_counts_heuristic"]["ads"], JSONValue(2));
    // Four notes give one. The second mentions reviews but is about theme counts, the third does
    // not mention reviews, and 7 is not text. The match ignores case, as "Reviews" in the kept
    // note shows.
    EXPECT_EQ(got.limitations, QStringList{"Only the newest 250 Reviews are read."})
        << "only notes about reviews, none about theme counts";

    const ReviewsAPI::AppReviews empty = ReviewsAPI::decodeAppReviews(json(R"({"reviews": {}})"));
    EXPECT_TRUE(empty.reviews.empty());
    // A missing summary is a null JSON value, not an empty object.
    EXPECT_TRUE(empty.summary.isNull());
    EXPECT_TRUE(empty.limitations.isEmpty());
}
