/*
 * Drives the reviews page and its store through loading, failure, empty and filled samples, then
 * through switches of storefront, app and mode. Each test plugs a held engine into the app state,
 * so a load stays open until the test answers or fails it by its index. Those indexes count calls
 * from zero in the order they were made, so an added or dropped load shifts the later ones. After
 * each answer the tests wait for the store to stop loading, and page tests then call render before
 * they look at widgets.
 */
#include "ReviewsFixture.h"

#include "AppWidgets/AppPicker.h"
#include "AppWidgets/SectionPage.h"
#include "Engine/EngineError.h"
#include "Kit/EmptyState.h"
#include "Kit/HButton.h"
#include "Kit/NoticeBanner.h"
#include "Kit/ThemedLabel.h"
#include "Reviews/ReviewAIModel.h"
#include "Reviews/ReviewAIView.h"
#include "Reviews/ReviewExplorerView.h"
#include "Reviews/ReviewInsightsView.h"
#include "Reviews/ReviewsView.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace Orvane::Testing {
namespace {

using Screen = ReviewsTest;

// One view and one engine go through the states in sequence, each starting from what the last left
// behind: call 0 fails, call 1 returns no reviews and call 2 brings the eight of the sample.
TEST_F(Screen, EveryStateOfThePage)
{
    {
        // This part has its own scope because the next call of state() replaces the root it refers
        // to. The view and the engine must be gone before that happens.
        AppState &none = state(false);
        HeldEngine engine;
        plug(none, engine);
        ReviewsView view(none, march15);
        view.render();
        EXPECT_EQ(view.shown(), ReviewsStore::Content::PickApp);
        EXPECT_EQ(view.emptyState()->content().title, "Pick an app");
        shootBoth(view, "reviews-pick-app", {1100, 700});
        EXPECT_TRUE(engine.calls().empty()) << "no app, no call";
    }

    AppState &app = state();
    // The view's store is to find the model without a connection, so this comes before the view is
    // built.
    withoutAI(app);
    HeldEngine engine;
    plug(app, engine);
    ReviewsView view(app, march15);
    view.store()->setAppID(42);
    view.store()->start();
    ASSERT_EQ(engine.calls().size(), 1u);
    // The id is set as a number but goes to the engine as text, "42". The whole argument object is
    // compared, so a new or changed argument fails here.
    EXPECT_EQ(engine.arguments(0), JSONValue::object({{"app_id", "42"}, {"country", "US"}, {"limit", 250},
                                                      {"max_pages", 5}, {"sort", "recent"}}));
    view.render();
    EXPECT_EQ(view.shown(), ReviewsStore::Content::Loading);
    shootBoth(view, "reviews-loading", {1100, 700});

    // The failure carries a JSON body, which lets the checks below tell a readable message from
    // the raw text.
    engine.fail(0, EngineError::tool(R"({"error": {"code": "CONNECTION_FAILED", "message": "Couldn't reach the App Store.",
                                     "hint": ""}, "operation_id": "op_1"})",
                                     std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return !view.store()->loading(); }));
    view.render();
    EXPECT_EQ(view.shown(), ReviewsStore::Content::Failed);
    EXPECT_EQ(view.emptyState()->content().title, "Couldn't load reviews");
    EXPECT_FALSE(view.emptyState()->content().message.contains("operation_id")) << "the failure in words, not its JSON";
    EXPECT_FALSE(view.emptyState()->content().message.isEmpty());
    shootBoth(view, "reviews-failed", {1100, 700});

    // The button of the failed state starts a new load at once, so the second call is there
    // without a wait.
    view.emptyState()->content().action();
    ASSERT_EQ(engine.calls().size(), 2u);
    // An answer with neither summary nor meta must still be accepted; it ends in the empty state
    // and not in a failure.
    engine.answer(1, JSONValue::object({{"reviews", JSONValue::array({})}}));
    ASSERT_TRUE(waitUntil([&] { return !view.store()->loading(); }));
    view.render();
    EXPECT_EQ(view.shown(), ReviewsStore::Content::Empty);
    EXPECT_EQ(view.emptyState()->content().title, "No reviews found");
    shootBoth(view, "reviews-empty", {1100, 700});

    view.store()->load();
    ASSERT_EQ(engine.calls().size(), 3u);
    // Two notes go in and one comes out: the banner must show the note on the newest reviews and
    // leave out the one that speaks of theme_counts.
    engine.answer(2, reviewsAnswer(sampleReviews(), {{"bugs_crashes", 3}, {"data_loss_sync", 1}},
                                   {"Only the newest reviews are read.", "theme_counts are keyword matches over reviews."}));
    ASSERT_TRUE(waitUntil([&] { return !view.store()->loading(); }));
    view.render();
    EXPECT_EQ(view.shown(), ReviewsStore::Content::Explorer);
    ASSERT_TRUE(view.explorer());
    EXPECT_FALSE(view.limitations()->isHidden());
    EXPECT_EQ(view.limitations()->label()->text(), "Only the newest reviews are read.");
    EXPECT_EQ(view.page()->subtitleLabel()->text(), "Read recent reviews in United States, filter them and export.");
    shootBoth(view, "reviews-page-explorer", {1100, 1400});

    view.store()->setTab(ReviewsStore::Tab::Insights);
    view.store()->setMode(ReviewsStore::Mode::Words);
    view.render();
    EXPECT_EQ(view.shown(), ReviewsStore::Content::Insights);
    ASSERT_TRUE(view.insights());
    EXPECT_FALSE(view.analyzeButton()->isHidden());
    EXPECT_EQ(view.page()->subtitleLabel()->text(), "What users praise, complain about and ask for.");
    shootBoth(view, "reviews-page-insights", {1100, 1200});

    // "Read" on a theme opens the explorer with its word and no other filter.
    view.store()->setRatingFilter(2);
    view.insights()->read("bugs_crashes");
    view.render();
    EXPECT_EQ(view.store()->tab(), ReviewsStore::Tab::Explorer);
    // The theme's key is turned into a search word: "bugs_crashes" becomes "crash", which finds
    // "crashes" in the sample's texts.
    EXPECT_EQ(view.store()->search(), "crash");
    EXPECT_EQ(view.store()->ratingFilter(), 0);
    view.store()->setSearch("");

    // With no AI connection the AI mode offers to connect; the analysis button only switches.
    view.store()->setTab(ReviewsStore::Tab::Insights);
    view.store()->setMode(ReviewsStore::Mode::AI);
    view.render();
    ASSERT_TRUE(view.aiView());
    EXPECT_TRUE(view.analyzeButton()->isHidden());
    shootBoth(view, "reviews-page-ai", {1100, 700});
    view.store()->setTab(ReviewsStore::Tab::Explorer);
}

TEST_F(Screen, RequestsSwitchTheAppAndStorefrontsKeepTheirSamples)
{
    // The calls here run 0 for US, 1 for GB, 2 for US again, 3 for the load that fails and 4 for
    // app 777.
    AppState &app = state();
    HeldEngine engine;
    plug(app, engine);
    ReviewsStore store(app);
    store.setAppID(42);
    store.start();
    engine.answer(0, reviewsAnswer(sampleReviews()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // The id filter and the tab are set before the switches, so the test can see which of them
    // survives a new storefront and which a new app.
    store.setIdFilter(ReviewExplorer::IdFilter{"x", {"r1"}});
    store.setTab(ReviewsStore::Tab::Insights);

    // Another storefront: its own (empty) sample at once, then its load.
    app.navigation().setStorefront("GB");
    // The load is started by the change of storefront and not by the test, so its call is waited
    // for before the store is read.
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    EXPECT_TRUE(store.reviews().empty());
    EXPECT_EQ(store.content(), ReviewsStore::Content::Loading);
    engine.answer(1, reviewsAnswer({review("g1", 4, "Cheers", "Lovely")}));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    app.navigation().setStorefront("US");
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 3; }));
    EXPECT_EQ(store.reviews().size(), 8u) << "the earlier sample shows while it reloads";
    EXPECT_TRUE(store.idFilter()) << "the same app keeps its filter";
    engine.answer(2, reviewsAnswer(sampleReviews()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    // A failure while reviews are held keeps them.
    store.load();
    // With eight reviews held, the error is recorded beside them and the content stays on the
    // chosen tab. The same failure with no reviews gives the failed state, as in the test above.
    engine.fail(3, EngineError::tool("Rate limited.", std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_TRUE(store.error());
    EXPECT_EQ(store.reviews().size(), 8u);
    EXPECT_EQ(store.content(), ReviewsStore::Content::Insights);

    // Another screen asks for a competitor: the app changes, its sample starts empty, the
    // request is cleared, the tab stays.
    app.navigation().setReviewsAppRequest(777);
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 5; }));
    EXPECT_EQ(engine.arguments(4)["app_id"], JSONValue("777"));
    EXPECT_EQ(store.appID(), std::optional<std::int64_t>(777));
    // The request must be gone both from the navigation state and from the stored defaults.
    EXPECT_FALSE(app.navigation().reviewsAppRequest());
    EXPECT_FALSE(app.defaults()->contains("request.reviewsAppRequest"));
    EXPECT_TRUE(store.reviews().empty());
    EXPECT_FALSE(store.idFilter());
    EXPECT_EQ(store.tab(), ReviewsStore::Tab::Insights);
    EXPECT_FALSE(store.appName()) << "a competitor without a store row has no name";
    // The last call is answered too, so the test doesn't end with a load still open.
    engine.answer(4, reviewsAnswer({}));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    store.setTab(ReviewsStore::Tab::Explorer);
}

TEST_F(Screen, AnalyzeWithAIRunsOnlyWithoutACurrentAnalysis)
{
    AppState &app = state();
    withoutAI(app);
    HeldEngine engine;
    plug(app, engine);
    ReviewsStore store(app);
    store.setAppID(42);
    store.start();
    engine.answer(0, reviewsAnswer(sampleReviews()));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // Words mode is set first, so that AI mode afterwards can only come from analyzeWithAI.
    store.setMode(ReviewsStore::Mode::Words);
    // No connection here: a run is asked for and fails with the connection text.
    store.analyzeWithAI();
    EXPECT_EQ(store.mode(), ReviewsStore::Mode::AI);
    // There is no wait here: without a provider the model must have its error set by the time
    // analyzeWithAI returns.
    EXPECT_EQ(store.ai().error(), ReviewAIModel::unavailableText);
    store.setMode(ReviewsStore::Mode::Words);
}

} // namespace
} // namespace Orvane::Testing
