// The Reviews page over the project's engine and its recorded store answers.
#include "ReviewsFixture.h"

#include "Reviews/ReviewExplorer.h"
#include "Reviews/ReviewExplorerView.h"
#include "Reviews/ReviewsView.h"

#include <QTableView>

#include <gtest/gtest.h>

namespace Orvane::Testing {
namespace {

using RealEngine = ReviewsTest;

// The root is made with the engine on, so the sample comes through real engine code and no call is
// answered by hand.
TEST_F(RealEngine, RecordedReviewsMatchTheEnginesOwnCounts)
{
    std::unique_ptr<AppState> root = makeRoot(true);
    // The AI model sits in the state's memory that the store uses, so it is replaced before the
    // store is built.
    withoutAI(*root);
    ReviewsStore store(*root);
    store.setAppID(300000015);
    store.start();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }, 60000));
    ASSERT_FALSE(store.error()) << store.error()->text.toStdString();
    const std::vector<Review> reviews = store.reviews();
    const ReviewsStore::Sample sample = store.sample();
    ASSERT_GE(reviews.size(), 5u) << "both recorded pages";
    // A summary without a count reads as -1, which no list size can equal, so a missing figure
    // fails here.
    EXPECT_EQ(int(reviews.size()), sample.summary["count"].intOr(-1));

    // The figures and the star filter agree with what the engine counted itself.
    const ReviewExplorer::Stats stats = ReviewExplorer::stats(reviews);
    const JSONValue counts = sample.summary["rating_counts"];
    for (int stars = 1; stars <= 5; ++stars) {
        // The engine keys its counts by text, "1" to "5". A star with no entry counts as 0, and
        // the filter must then find no review.
        const int engine = int(counts[QString::number(stars)].intOr(0));
        EXPECT_EQ(stats.counts[std::size_t(stars)], engine) << stars << " stars";
        store.setRatingFilter(stars);
        EXPECT_EQ(int(store.filtered().size()), engine) << stars << " stars";
    }
    // Zero lifts the star filter. The explorer below shares this store, and its row count is
    // compared with the whole sample.
    store.setRatingFilter(0);
    EXPECT_NEAR(stats.average, sample.summary["average_rating"].doubleOr(-1), 0.01);
    for (const Review &review : reviews) {
        EXPECT_FALSE(review.id.isEmpty());
        EXPECT_TRUE(review.date) << review.rawDate.value_or("none").toStdString();
    }

    ReviewExplorerView view(store);
    EXPECT_EQ(view.table()->model()->rowCount(), int(reviews.size()));
    shootBoth(view, "reviews-explorer-engine", {1100, 1300});
}

} // namespace
} // namespace Orvane::Testing
