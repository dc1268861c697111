// The "History & growth" section: its sync line, the embedded timeline and the rating-growth rows.
#include "CompetitorTestSupport.h"

#include "Competitors/CompetitorChangesView.h"
#include "Competitors/CompetitorTimeline.h"
#include "Competitors/CompetitorTimelineStore.h"
#include "Competitors/RatingGrowthStore.h"
#include "Kit/AsyncButton.h"
#include "Kit/PageScroll.h"
#include "Kit/Skeleton.h"
#include "EngineAPI/AppRow.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Signal = RatingGrowthStore::Signal;

JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

class RatingGrowth : public CompetitorTest {};

TEST_F(RatingGrowth, SignalsDecodeWithTheirFallbacks)
{
    // No AppRow is passed, so the name has to come from the reply and the icon stays unset.
    const Signal ok = Signal::decode(7, CompetitorsAPI::decodeWatchSignals(json(R"({"name": "Reply name", "rating_growth": {"status": "ok",
        "daily_rating_growth_recent": 3.25, "daily_rating_growth_prior": 1, "accelerating": true, "note": "n"},
        "chart_appearances_30d": [{}, {}, {}, {}]})")), std::nullopt);
    // The integer 1 in the reply decodes to 1.0, and the four empty objects in
    // chart_appearances_30d give a count of 4, so the entries are counted without needing any
    // content.
    EXPECT_EQ(ok, (Signal{7, "Reply name", std::nullopt, "ok", 3.25, 1.0, true, 4, QString("n")}));
    EXPECT_TRUE(ok.hasGrowth());
    // 3.25 is exact in binary, so one decimal is a true tie; the expected text takes the even
    // digit, 3.2, not 3.3.
    EXPECT_EQ(ok.growthText(), "3.2 ratings/day");

    AppRow row;
    row.id = 7;
    row.name = "Row name";
    row.icon = "https://example.invalid/icon.png";
    // Values of the wrong JSON type fall back instead of failing: the text "true" is not a boolean
    // and gives false, and an object in place of the array gives a count of 0. Both a row and a
    // reply name are present here, and the row's name wins.
    const Signal weak = Signal::decode(7, CompetitorsAPI::decodeWatchSignals(json(R"({"name": "Reply name", "rating_growth": {"status": "ok",
        "accelerating": "true"}, "chart_appearances_30d": {}})")), row);
    EXPECT_EQ(weak, (Signal{7, "Row name", row.icon, "ok", std::nullopt, std::nullopt, false, 0, std::nullopt}));
    // Status "ok" without a figure still has a text, which reads the missing growth as zero.
    EXPECT_EQ(weak.growthText(), "0.0 ratings/day");

    // With neither a row nor a name in the reply, the name is built from the id, and the missing
    // status means no growth.
    const Signal bare = Signal::decode(9, CompetitorsAPI::decodeWatchSignals(json("{}")), std::nullopt);
    EXPECT_EQ(bare.name, "App 9");
    EXPECT_EQ(bare.icon, std::nullopt);
    EXPECT_FALSE(bare.hasGrowth());

    // Two entries have growth and two have none. Expected is the highest growth first (5.0, then
    // 2.0), then those without a figure in the order they came in, 1 before 4, so the sort must
    // not swap equal entries.
    QList<Signal> list{{1, "a", {}, "ok", std::nullopt}, {2, "b", {}, "ok", 2.0}, {3, "c", {}, "ok", 5.0},
                       {4, "d", {}, "ok", std::nullopt}};
    RatingGrowthStore::sort(list);
    QList<std::int64_t> order;
    for (const Signal &signal : list)
        order.append(signal.id);
    EXPECT_EQ(order, (QList<std::int64_t>{3, 2, 1, 4}));
}

TEST_F(RatingGrowth, TheSectionOverTheEngineNeedsSyncsOnDifferentDays)
{
    // Declared before the view, so it is destroyed after it, and the state the view was built on
    // outlives the view.
    std::unique_ptr<AppState> root;
    AppState *app = appWithRival(root, 3);
    CompetitorChangesView view(*app, rival);
    view.show();
    RatingGrowthStore &store = *view.store();
    // A store that has not begun to load is not loading either, so the wait also asks for a first
    // entry.
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && !store.signalList().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !view.timeline()->store()->loading(); }));
    ASSERT_EQ(store.signalList().size(), 1);
    EXPECT_EQ(store.signalList()[0].name, "RivalRun: Run Together");
    EXPECT_EQ(store.signalList()[0].status, "insufficient_data") << "all syncs on one day";
    EXPECT_EQ(app->moods().moods().at(Bot::Watch).mood, BotMood(BotMood::Done));
    EXPECT_TRUE(view.syncLabel()->text().startsWith("Last sync "));
    EXPECT_TRUE(view.syncLabel()->text().endsWith(" · 1 app, 0 keywords checked")) << view.syncLabel()->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return view.rowTexts().size() == 1; }));
    EXPECT_EQ(view.rowTexts()[0], (QStringList{"RivalRun: Run Together", "Needs more syncs"}));
    EXPECT_EQ(view.timeline()->store()->appID(), rival);
    ASSERT_TRUE(waitUntil([&] { return view.timeline()->cards().size() == 1; }));
    shoot(view, "history-and-growth", QSize(760, 900));

    // Sync Now on the section: the section and its timeline reload from the new last sync.
    const int loads = view.timeline()->store()->loadsBegun();
    view.syncButton()->click();
    // syncing() can also be false before the click has taken effect. The load count read before
    // the click has to rise as well, which shows that the timeline really started again.
    ASSERT_TRUE(waitUntil(
        [&] { return !app->sync().syncing() && view.timeline()->store()->loadsBegun() > loads; }));
    // (The section's own lookup of the app also reads its recorded listing, so the fourth sync
    // may see more than the price change.)
    ASSERT_TRUE(waitUntil([&] { return view.timeline()->cards().size() > 1; }));
}

// Sync Now at the foot of a scrolled page: the page stays where the user is while the sync
// runs and the timeline and growth rows reload.
TEST_F(RatingGrowth, SyncNowKeepsThePageWhereItIs)
{
    std::unique_ptr<AppState> root;
    AppState *app = appWithRival(root, 3);
    PageScroll page(16);
    auto *view = new CompetitorChangesView(*app, rival);
    auto *above = new QWidget;
    // 700 pixels above the section, in a page resized to a height of 500, put the section below
    // the first screen, so reaching either sync button needs a scroll.
    above->setFixedHeight(700);
    page.column()->addWidget(above);
    page.column()->addWidget(view);
    page.resize(760, 500);
    page.show();
    page.activateWindow();
    // Qt gives a widget keyboard focus only in an active window; without this wait the hasFocus()
    // check below could fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Timeline and growth rows must both be filled before a scroll position is noted, as content
    // arriving later would change the page's height by itself.
    ASSERT_TRUE(waitUntil([&] {
        return !view->store()->loading() && !view->timeline()->store()->loading() &&
               view->timeline()->store()->events().size() == 1 && view->rowTexts().size() == 1;
    }));
    // Both buttons start the same sync from different places on the page. The second round runs on
    // the page the first has left behind, so the position and the load count are read anew in each
    // round.
    for (const bool timelineButton : {true, false}) {
        AsyncButton *sync = timelineButton ? view->timeline()->syncButton() : view->syncButton();
        // Pending layout work has to run first, because the scroll target is worked out from the
        // button's current geometry; the second call lets the scroll settle before it is read.
        QApplication::processEvents();
        page.ensureWidgetVisible(sync);
        QApplication::processEvents();
        const int scrolled = page.verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0) << "the page is taller than its view";
        // Tab-focused, as a keyboard user reaches it, then pressed.
        sync->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(sync->hasFocus());
        const int loads = view->timeline()->store()->loadsBegun();
        QTest::keyClick(sync, Qt::Key_Space);
        // Seeing the sync under way first makes the next check a check during the sync, and keeps
        // the later wait from passing on the state before it.
        ASSERT_TRUE(waitUntil([&] { return app->sync().syncing(); }));
        QApplication::processEvents();
        EXPECT_EQ(page.verticalScrollBar()->value(), scrolled) << "while syncing, timeline button " << timelineButton;
        // The end of the sync is not the end of the reloads. The raised load count shows that the
        // timeline's reload has begun, and the two loading() checks that timeline and rows are
        // finished.
        ASSERT_TRUE(waitUntil([&] {
            return !app->sync().syncing() && view->timeline()->store()->loadsBegun() > loads &&
                   !view->timeline()->store()->loading() && !view->store()->loading();
        }));
        QApplication::processEvents();
        EXPECT_EQ(page.verticalScrollBar()->value(), scrolled) << "after the sync, timeline button " << timelineButton;
    }
    renderToPNG(page, "history-and-growth-after-sync", QSize(760, 500));
}

TEST_F(RatingGrowth, RowsShowGrowthOnlyForStatusOk)
{
    const auto root = makeRoot(false);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(CompetitorChangesView::syncLine(std::nullopt, now), "Not synced yet");
    // The summary's first count is apps and its second keywords; 1 takes the singular, while 0 and
    // 3 take the plural. Just the end of the line is compared, since its start depends on the
    // time.
    EXPECT_TRUE(CompetitorChangesView::syncLine(SyncSummary{now, 1, 1, 0, {}}, now).endsWith(" · 1 app, 1 keyword checked"));
    EXPECT_TRUE(CompetitorChangesView::syncLine(SyncSummary{now, 3, 0, 0, {}}, now).endsWith(" · 3 apps, 0 keywords checked"));
    // Status decides what a row shows. The second case carries a growth of 9 and accelerating
    // true, yet reads "Needs more syncs" because its status is not "ok". In the third, zero chart
    // appearances leave the chart text out, and a reply without a name shows as "App 42".
    const struct {
        const char *reply;
        QStringList texts;
    } cases[] = {
        {R"({"rating_growth": {"status": "ok", "daily_rating_growth_recent": 3.25, "accelerating": true},
             "chart_appearances_30d": [1, 2, 3, 4]})",
         {"App 42", "Accelerating", "3.2 ratings/day", "· 4 chart hits"}},
        {R"({"name": "Named", "rating_growth": {"status": "insufficient_data", "daily_rating_growth_recent": 9,
             "accelerating": true}})",
         {"Named", "Needs more syncs"}},
        {R"({"rating_growth": {"status": "ok"}, "chart_appearances_30d": []})", {"App 42", "0.0 ratings/day"}},
    };
    int shot = 0;
    for (const auto &c : cases) {
        StandInEngine engine;
        engine.plugInto(*root);
        engine.answer = [&](const QString &tool, const JSONValue::Object &args) -> std::optional<JSONValue> {
            // Every other tool gets an empty event list, so the timeline embedded in the view can
            // finish loading too.
            if (tool != "watch_signals")
                return JSONValue::object({{"events", JSONValue::array({})}});
            EXPECT_EQ(args.at("app_id"), JSONValue("42")) << "the id as text";
            EXPECT_EQ(args.at("country"), JSONValue("US"));
            return json(c.reply);
        };
        CompetitorChangesView view(*root, new RatingGrowthStore(*root, 42));
        view.show();
        ASSERT_TRUE(waitUntil([&] { return !view.store()->loading() && view.rowTexts().size() == 1; }));
        EXPECT_EQ(view.rowTexts()[0], c.texts);
        shoot(view, QString("history-and-growth-rows-%1").arg(++shot), QSize(760, 600));
    }
}

TEST_F(RatingGrowth, ACancelReachesTheEngineCall)
{
    // The call left unanswered: stopping the section or changing the storefront cancels it at
    // the engine, and nothing of it is shown.
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    // The state's read of the app's row answers with none, so the names come from the replies.
    engine.answer = [](const QString &tool, const JSONValue::Object &) -> std::optional<JSONValue> {
        // No value leaves the call open, so the test can look at its cancellation and resolve it
        // later by hand.
        if (tool == "watch_signals")
            return std::nullopt;
        return JSONValue::object({});
    };
    RatingGrowthStore store(*root, 42);
    // Looked up afresh at each use, since the list grows with each load; the index is the order in
    // which the calls were made.
    const auto signalCalls = [&] { return engine.callsOf("watch_signals"); };

    store.start();
    ASSERT_TRUE(waitUntil([&] { return signalCalls().size() == 1; }));
    EXPECT_FALSE(signalCalls()[0]->cancellation.isCancelled());
    store.stop();
    // Checked without waiting: stop() has to cancel the call and end the loading state before it
    // returns.
    EXPECT_TRUE(signalCalls()[0]->cancellation.isCancelled());
    EXPECT_FALSE(store.loading());

    store.start();
    ASSERT_TRUE(waitUntil([&] { return signalCalls().size() == 2; }));
    // The test does not call the store here. A started store must notice the storefront change
    // itself, drop its open call and send a new one.
    root->navigation().setStorefront("GB");
    ASSERT_TRUE(waitUntil([&] { return signalCalls().size() == 3; }));
    EXPECT_TRUE(signalCalls()[1]->cancellation.isCancelled()) << "superseded by the storefront";
    EXPECT_FALSE(signalCalls()[2]->cancellation.isCancelled());
    EXPECT_EQ(signalCalls()[2]->arguments.at("country"), JSONValue("GB"));

    // The superseded call answering late changes nothing; the newest one is shown.
    signalCalls()[1]->reply.resolve(json(R"({"name": "Late", "rating_growth": {"status": "ok"}})"));
    signalCalls()[2]->reply.resolve(json(R"({"name": "Newest", "rating_growth": {"status": "ok"}})"));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    ASSERT_EQ(store.signalList().size(), 1);
    // The replies were resolved with the outdated one first, so a store that took the first answer
    // to arrive would show "Late" here.
    EXPECT_EQ(store.signalList()[0].name, "Newest");
}

TEST_F(RatingGrowth, WithoutAnEngineThePanelOnlyAsksForSyncs)
{
    const auto root = makeRoot(false);
    CompetitorChangesView view(*root, 42);
    view.show();
    const auto texts = [&] {
        QStringList found;
        // The panel keeps its other parts, hidden.
        for (const QLabel *label : view.growthBody()->findChildren<QLabel *>()) {
            // isVisibleTo() asks whether the label is shown relative to the panel, so the result
            // does not depend on the panel itself being on screen.
            if (label->isVisibleTo(view.growthBody()))
                found.append(label->text());
        }
        return found;
    };
    // The whole list is compared, so any further label left visible in the panel fails the test.
    ASSERT_TRUE(waitUntil([&] {
        return texts() == QStringList{"Sync this competitor on different days to see how fast its ratings grow."};
    }));
    EXPECT_FALSE(view.store()->loading());
    EXPECT_TRUE(view.store()->signalList().isEmpty());
    EXPECT_EQ(root->moods().moods().at(Bot::Watch).mood, BotMood(BotMood::Done));
    EXPECT_EQ(view.syncLabel()->text(), "Not synced yet");
    shoot(view, "history-and-growth-no-engine", QSize(760, 600));
}

} // namespace
