// The tracking tab's store: its loads and actions against the project's engine with the
// recorded store answers and the App Store Connect stand-in, its kept state per storefront,
// and its failures.
#include "EngineAPI/TrackingAPI.h"
#include "Engine/EngineError.h"
#include "Rules/CSV.h"
#include "TrackingEngineFixture.h"
#include "TrackingFixtures.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingDashboardStore.h"

#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The base of the store tests. The difficulty cache is reached without a store, so it would carry
// values from one test into the next; emptying it before and after keeps a test from finding a
// difficulty it did not load itself.
class TrackingDashboard : public TrackingEngineTest {
protected:
    TrackingDashboard() { TrackingCache::difficulty().clear(); }
    ~TrackingDashboard() override { TrackingCache::difficulty().clear(); }

    // Everything a load starts has ended.
    static bool settled(const TrackingDashboardStore &store)
    {
        // The list, the listing and the difficulties end separately, so loading() alone can be
        // false while a later part is still on its way.
        return !store.loading() && store.listingLoaded() && store.difficultyLoaded();
    }

    // The store sets this mood as it works: Working when a load begins, Done after a good one and
    // Idle after a failed list. Tests read it to tell whether a load ran.
    BotMood tuneMood() { return app().moods().moods().at(Bot::Tune).mood; }

    // A member of the fixture, so it outlives the stores the tests build as local variables and
    // hand it to.
    ErrorToastCenter m_toasts;
};

TEST_F(TrackingDashboard, LoadFillsKeywordsListingAndDifficulties)
{
    // Without this connection there is no listing to read, and the listing labels stay empty, as
    // the export test shows.
    connectAppStoreConnect();
    makeApp();
    await(app().requests().track({"fitness tracker", "step counter"}, ownApp));

    TrackingDashboardStore store(app(), {}, m_toasts);
    // The spy is attached before start(), so changes announced while the load begins are counted
    // too.
    QSignalSpy changes(&store, &TrackingDashboardStore::changed);
    store.start();
    // start() returns with the load under way, and the results come in through the event loop.
    EXPECT_TRUE(store.loading());
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Working));
    ASSERT_TRUE(waitUntil([&] { return settled(store); }));

    // This copy is kept for comparing with the difficulties after the reload below.
    const QList<TrackedKeyword> items = store.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].keyword, "fitness tracker");
    for (const TrackedKeyword &keyword : items) {
        ASSERT_TRUE(keyword.difficulty) << keyword.keyword.toStdString();
        // The cache is keyed by storefront and keyword, in the form "US|fitness tracker", so the
        // same word can have another difficulty in another storefront.
        EXPECT_EQ(TrackingCache::difficulty().value(TrackingCache::key("US", keyword.keyword)), *keyword.difficulty);
    }
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Done));
    EXPECT_EQ(store.error(), std::nullopt);
    EXPECT_EQ(store.loadedAppID(), ownApp);
    EXPECT_EQ(store.listing()->title, QString("Pulse Fitness Tracker"));
    EXPECT_EQ(store.listingLabel(items[0]), QString("Title, Keywords"));
    EXPECT_EQ(store.listingLabel(items[1]), QString("Missing")) << "steps is not step";
    // The points run from oldest to newest, so the last point of each keyword is its latest check,
    // and the tab's is the later of the two.
    EXPECT_EQ(store.lastChecked(), std::max(items[0].points.back().date, items[1].points.back().date));
    // The tab's present moment is its last measurement and not the wall clock, so the week figures
    // don't fade when no check has run for a while.
    EXPECT_EQ(store.now(), *store.lastChecked());
    EXPECT_EQ(store.insights(), (QList<TrackingInsight>{TrackingInsight::missing("step counter")}));
    EXPECT_EQ(store.stats().tracked, 2);
    EXPECT_FALSE(store.suggestionsLoaded()) << "suggestions are only for an empty tab";
    EXPECT_GE(changes.size(), 1);

    // Every keyword's difficulty is known now: a reload asks for none and is done at once.
    store.setReloadToken(1);
    // A new token starts the reload within the call, which is why loading() is already true here.
    EXPECT_TRUE(store.loading());
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_TRUE(store.difficultyLoaded());
    ASSERT_EQ(store.items().size(), 2);
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(store.items()[index].difficulty, items[index].difficulty);
    // The analyses left their volume estimate with the keywords' history.
    EXPECT_TRUE(store.items()[0].volume);
}

TEST_F(TrackingDashboard, ExportWritesOneLinePerMeasurement)
{
    makeApp();
    // The second call tracks one of the two keywords again and so adds a second measurement to it.
    // The file then has 2 + 1 lines under its header.
    await(app().requests().track({"fitness tracker", "Step Counter, \"pro\""}, ownApp));
    await(app().requests().track({"fitness tracker"}, ownApp));
    TrackingDashboardStore store(app(), {}, m_toasts);
    // load() awaited directly runs one load to its end. start() would tie the store to the tab and
    // load again on later changes.
    await(store.load(ownApp));

    const TrackingDashboardStore::Export file = store.exportCSV();
    EXPECT_EQ(file.suggestedName, "orvane-tracking-US.csv");
    const std::vector<QStringList> rows = CSV::parse(file.csv);
    // A failure prints the whole file, since a wrong row count says little about which line is at
    // fault.
    ASSERT_EQ(rows.size(), 4u) << file.csv.toStdString();
    EXPECT_EQ(rows[0], (QStringList{"keyword", "storefront", "app_id", "checked_at", "estimated_rank",
                                    "results_checked", "7d_change", "volume_score", "difficulty",
                                    "in_listing", "top_ranking_app"}));
    const QList<TrackedKeyword> items = store.items();
    ASSERT_EQ(items[0].points.size(), 2);
    // Row 0 is the header, so row 1 belongs to point 0 and row 2 to point 1, oldest first.
    for (int line = 1; line <= 2; ++line) {
        const RankPoint &point = items[0].points[line - 1];
        EXPECT_EQ(rows[line][0], "fitness tracker");
        EXPECT_EQ(rows[line][1], "US");
        EXPECT_EQ(rows[line][2], "100000001");
        EXPECT_EQ(rows[line][3], point.date.toUTC().toString("yyyy-MM-ddTHH:mm:ssZ"));
        // A check that did not find the app leaves the field empty; a 0 would read as a rank.
        EXPECT_EQ(rows[line][4], point.position ? QString::number(*point.position) : QString());
        EXPECT_EQ(rows[line][9], "") << "no listing: no label";
        // The top app is the keyword's latest one on both lines, including the line of the older
        // measurement.
        EXPECT_EQ(rows[line][10], items[0].topAppName().value_or(QString()));
    }
    // The comma and the quotation marks are part of the keyword. Without quoting, the comma would
    // split the field and shift the columns behind it.
    EXPECT_EQ(rows[3][0], "Step Counter, \"pro\"") << "quoted, and read back whole";
}

TEST_F(TrackingDashboard, AnEmptyTabLoadsSuggestionsAndTracksThem)
{
    // The saved app is stored before makeApp(). Nothing is tracked for it, so its list comes back
    // empty and the store goes on to ask for suggestions.
    standard()->set("myApps", JSONValue(JSONValue::Array{
        SavedApp{987654321, "Pulse - Fitness Tracker", "Someone", std::nullopt, std::nullopt}.encode()}));
    makeApp();
    TrackingDashboardStore store(app(), {}, m_toasts);
    store.start();
    // The suggestions are asked for after the list has turned out empty, so both conditions are
    // needed.
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.suggestionsLoaded(); }));
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_EQ(store.error(), std::nullopt);
    ASSERT_EQ(store.suggestions().size(), 5);
    EXPECT_EQ(store.suggestions()[0].keyword, "fitness tracker");

    // One keyword: the singular notice, then the reload shows it.
    await(store.trackSuggestions({"fitness tracker"}, 987654321));
    // An assertion and not an expectation, because the next checks read through the toast.
    ASSERT_TRUE(m_toasts.toast());
    EXPECT_EQ(m_toasts.toast()->kind, ToastKind::Success);
    EXPECT_EQ(m_toasts.toast()->message,
              "Tracking \u201Cfitness tracker\u201D. Its position will appear after the next sync.");
    // By the time the awaited call returns, the busy mark is gone and the list is loaded again, so
    // the row is checked without another wait.
    EXPECT_TRUE(store.busyKeywords().isEmpty());
    ASSERT_EQ(store.items().size(), 1);

    // Nothing to track, or a save still running: nothing happens.
    await(store.trackSuggestions({}, 987654321));
    // The task is kept and not awaited yet, so the save stays open while the checks below run. The
    // keywords are marked busy before the call returns.
    auto running = store.trackSuggestions({"fitness tracker app", "fitness tracker free"}, 987654321);
    EXPECT_EQ(store.busyKeywords(), (QSet<QString>{"fitness tracker app", "fitness tracker free"}));
    // This call meets the open save and is dropped, not queued: three rows at the end are the
    // first keyword and the two of the open save, without this one.
    await(store.trackSuggestions({"fitness tracker watch"}, 987654321));
    // The held task is moved into await() to let the open save finish before its results are
    // checked.
    await(std::move(running));
    EXPECT_EQ(m_toasts.toast()->message, "Tracking 2 keywords. Their positions will appear after the next sync.");
    EXPECT_EQ(store.items().size(), 3);
    EXPECT_TRUE(store.busyKeywords().isEmpty());
}

// A save belongs to the tab that began it: a tab built anew after the old one went mid-save
// shows no keyword as busy for ever, and tracks at once.
TEST_F(TrackingDashboard, ATabBuiltAnewAfterOneLeftMidSaveShowsNothingBusy)
{
    standard()->set("myApps", JSONValue(JSONValue::Array{
        SavedApp{987654321, "Pulse - Fitness Tracker", "Someone", std::nullopt, std::nullopt}.encode()}));
    makeApp();
    {
        // The inner block ends this store's life while its save is still running.
        TrackingDashboardStore gone(app(), {}, m_toasts);
        gone.start();
        ASSERT_TRUE(waitUntil([&] { return !gone.loading() && gone.suggestionsLoaded(); }));
        // The returned task is not kept, as when a view goes away in the middle of its action.
        gone.trackSuggestions({"fitness tracker app"}, 987654321);
        EXPECT_EQ(gone.busyKeywords(), QSet<QString>{"fitness tracker app"});
    }
    TrackingDashboardStore store(app(), {}, m_toasts);
    // Checked before the new store has loaded anything, so an empty set here cannot be the work of
    // a finished load.
    EXPECT_TRUE(store.busyKeywords().isEmpty());
    store.start();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.suggestionsLoaded(); }));
    await(store.trackSuggestions({"fitness tracker"}, 987654321));
    EXPECT_TRUE(store.busyKeywords().isEmpty());
    // The names are gathered and searched, not counted: the first store's save may also have
    // reached the engine, and the test leaves that open.
    QStringList tracked;
    for (const TrackedKeyword &keyword : store.items())
        tracked.append(keyword.keyword);
    EXPECT_TRUE(tracked.contains("fitness tracker")) << tracked.join(", ").toStdString();
}

// remove() takes the row out of the held list once the engine has agreed, then brings the
// selection and the last check into line with what remains.
TEST_F(TrackingDashboard, RemovingDropsTheRowWithoutAReload)
{
    makeApp();
    await(app().requests().track({"fitness tracker", "step counter"}, ownApp));
    TrackingDashboardStore store(app(), {}, m_toasts);
    await(store.load(ownApp));
    const QList<TrackedKeyword> items = store.items();
    ASSERT_EQ(items.size(), 2);
    // Both rows are selected, so the check below shows that only the removed one's id leaves the
    // selection.
    store.setSelection({items[0].id(), items[1].id()});

    await(store.remove(items[1], ownApp));
    EXPECT_EQ(store.items(), QList<TrackedKeyword>{items[0]});
    EXPECT_EQ(store.selection(), QSet<QString>{items[0].id()});
    // The last check is worked out from the remaining rows, so it does not keep the date of the
    // removed keyword.
    EXPECT_EQ(store.lastChecked(), items[0].points.back().date);
    // Asked of the engine itself, to tell a real removal from a row that was merely hidden.
    EXPECT_EQ(await(app().requests().trackedKeywordNames(ownApp)), QSet<QString>{"fitness tracker"});

    await(store.remove(items[0], ownApp));
    EXPECT_TRUE(store.items().isEmpty());
    // With no rows there is no last check at all, not a leftover date.
    EXPECT_EQ(store.lastChecked(), std::nullopt);
}

TEST_F(TrackingDashboard, ACancelledLoadChangesNothing)
{
    makeApp();
    await(app().requests().track({"fitness tracker"}, ownApp));
    TrackingDashboardStore store(app(), {}, m_toasts);
    // stop() follows with no turn of the event loop in between, so the load is cancelled before an
    // answer can reach it.
    store.start();
    store.stop();
    EXPECT_FALSE(store.loading()) << "a cancelled load is not loading any more";
    // The engine has answered everything the cancelled load asked, and more.
    EXPECT_EQ(await(app().requests().trackedKeywords(ownApp)).size(), 1);
    // A late answer would be delivered by the event loop, so it gets time to run before the store
    // is checked for having stayed empty.
    spinEventLoop(200);
    EXPECT_TRUE(store.items().isEmpty());
    // Cancelled is not the same as loaded: these flags stay false, so nothing takes the empty list
    // or the absent listing for a result.
    EXPECT_FALSE(store.listingLoaded());
    EXPECT_FALSE(store.difficultyLoaded());
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Working)) << "no mood after the cancelled load";
}

// No app is selected any more while the list loads: the load is dropped and the tab stops
// loading, whatever the engine answers later.
TEST_F(TrackingDashboard, ClearingTheSelectionMidLoadEndsTheLoading)
{
    AppState &root = *makeApp();
    await(root.requests().track({"fitness tracker"}, ownApp));
    TrackingDashboardStore store(root, {}, m_toasts);
    store.start();
    ASSERT_TRUE(store.loading());
    // The selection goes while the request is still open, so the load comes back to a tab without
    // an app.
    root.setSelectedAppID(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(await(root.requests().trackedKeywords(ownApp)).size(), 1) << "the engine has answered";
    // One more turn of the event loop lets anything the answer has set off run before the checks.
    spinEventLoop(0);
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(store.items().isEmpty());
    // A dropped load is not a failure, so there is no error to show.
    EXPECT_EQ(store.error(), std::nullopt);
}

TEST_F(TrackingDashboard, EachStorefrontKeepsItsOwnRowsAndDifficulties)
{
    makeApp();
    await(app().requests().track({"fitness tracker"}, ownApp));
    // track() without a storefront uses the one selected at the time, so the switch to GB and back
    // gives both storefronts a row of the same keyword.
    app().navigation().setStorefront("GB");
    await(app().requests().track({"fitness tracker"}, ownApp));
    app().navigation().setStorefront("US");
    // Two different values under the same word show which storefront's entry a row was filled
    // from.
    TrackingCache::difficulty().insert("US|fitness tracker", 11);
    TrackingCache::difficulty().insert("GB|fitness tracker", 77);

    TrackingDashboardStore store(app(), {}, m_toasts);
    // The storefront changes while the load waits for the engine: it still fills the
    // storefront it started in, with that storefront's difficulty.
    auto load = store.load(ownApp);
    app().navigation().setStorefront("GB");
    await(std::move(load));
    // The finished load filled the US rows while GB was showing, and items() answers for the
    // storefront selected now.
    EXPECT_TRUE(store.items().isEmpty()) << "GB was never loaded";
    app().navigation().setStorefront("US");
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items()[0].country, "US");
    EXPECT_EQ(store.items()[0].difficulty, 11);

    // Tied to the tab, a switch cancels the load and starts one for the new storefront; back
    // again, the first storefront's rows show at once while it reloads.
    store.start();
    app().navigation().setStorefront("GB");
    // The kept rows belong to their storefront, so nothing of the US shows while GB is still
    // loading.
    EXPECT_TRUE(store.items().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return settled(store) && !store.items().isEmpty(); }));
    EXPECT_EQ(store.items()[0].difficulty, 77);
    app().navigation().setStorefront("US");
    // This is asked straight after the switch, with no turn of the event loop, so the row can only
    // be the kept one.
    EXPECT_EQ(store.items().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.items()[0].difficulty, 11);
}

// The tab loads again when this key changes. It holds the app, the storefront, the time of the
// last sync, the reload token and whether the rank checks are done.
TEST_F(TrackingDashboard, TheLoadKeyFollowsSyncsSavesAndRankChecks)
{
    makeApp();
    TrackingDashboardStore store(app(), {}, m_toasts);
    using Key = TrackingDashboardStore::TabKey;
    const std::optional<Key> first = store.loadKey();
    ASSERT_TRUE(first);
    // Before any sync the time is nullopt. The table below counts a sync at time 0 as a change
    // from that, so 0 must not be used to mean "never".
    EXPECT_EQ(*first, (Key{100000001, "US", std::nullopt, 0, true}));

    // A sync alone is told apart from any other change, field by field.
    const struct {
        Key after;
        bool onlySync;
    } changes[] = {
        {{100000001, "US", 1700000000123, 0, true}, true},
        {{100000001, "US", 0, 0, true}, true},
        {*first, false},
        {{100000002, "US", 1700000000123, 0, true}, false},
        {{100000001, "GB", 1700000000123, 0, true}, false},
        {{100000001, "US", 1700000000123, 1, true}, false},
        {{100000001, "US", 1700000000123, 0, false}, false},
    };
    // The result is true for a new sync time with the other fields equal. An unchanged key gives
    // false, and so does a new sync time together with one other changed field.
    for (const auto &change : changes)
        EXPECT_EQ(first->onlySyncDiffers(change.after), change.onlySync)
            << change.after.appID << " " << change.after.storefront.toStdString() << " "
            << change.after.syncedMs.value_or(-1) << " " << change.after.reloadToken << " "
            << change.after.rankChecksDone;

    // The first load has to be over before the counting starts, or its mood would be taken for a
    // reload.
    store.start();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));

    // A reload is a new working mood of the tab's mascot.
    const auto reloads = [&](const std::function<void()> &change) {
        // The sequence number rises with each new mood, so a reload is noticed even when it has
        // ended before the check. Comparing the moods themselves would find Done both times.
        const std::int64_t before = app().moods().moods().at(Bot::Tune).seq;
        change();
        // The change needs a turn of the event loop to take effect. Without it the wait below
        // could find loading() still false and return before the reload begins.
        spinEventLoop(50);
        EXPECT_TRUE(waitUntil([&] { return !store.loading(); }));
        return app().moods().moods().at(Bot::Tune).seq > before;
    };
    EXPECT_TRUE(reloads([&] { store.setReloadToken(3); }));
    // The same token again leaves the key equal, so nothing loads.
    EXPECT_FALSE(reloads([&] { store.setReloadToken(3); }));
    // The key holds whether checks are pending and not how many. Going from none to 2 changes it,
    // 2 to 1 does not, and 1 to 0 changes it back.
    EXPECT_TRUE(reloads([&] { app().sync().setPendingRankChecks(2); }));
    EXPECT_FALSE(reloads([&] { app().sync().setPendingRankChecks(1); })) << "still pending";
    EXPECT_TRUE(reloads([&] { app().sync().setPendingRankChecks(0); }));
    SyncSummary synced;
    synced.date = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(reloads([&] { app().sync().setLastSync(synced); }))
        << "a sync that checked no keyword";
    // Now the sync has checked a keyword, so there may be new ranks to show. Its date also moves
    // on by a second, so it is a different sync from the one before.
    synced.keywordsChecked = 1;
    synced.date = synced.date.addSecs(1);
    EXPECT_TRUE(reloads([&] { app().sync().setLastSync(synced); }));
    EXPECT_TRUE(reloads([&] { app().navigation().setStorefront("DE"); }));
    EXPECT_FALSE(reloads([&] { app().setMyApps(app().myApps()); })) << "the same app";
    // After stop() the store no longer follows its key, so even a new token starts nothing.
    store.stop();
    EXPECT_FALSE(reloads([&] { store.setReloadToken(4); })) << "not while the tab is gone";
}

// The tab loads again when the watch list was changed elsewhere (another tab, a sheet), not
// when it changed the list itself: its own changes update it in place.
TEST_F(TrackingDashboard, AWatchListChangedElsewhereReloadsTheTab)
{
    makeApp();
    await(app().requests().track({"fitness tracker", "step counter"}, ownApp));
    TrackingDashboardStore store(app(), {}, m_toasts);
    store.start();
    // The listing and the difficulties must be in as well, since their ends would otherwise fall
    // into the first measured change.
    ASSERT_TRUE(waitUntil([&] { return settled(store); }));
    const auto reloads = [&](const std::function<void()> &change) {
        // The count works as in the load key test, but the wait is for everything to settle, so no
        // part of one reload runs on into the next count.
        const std::int64_t before = app().moods().moods().at(Bot::Tune).seq;
        change();
        spinEventLoop(50);
        EXPECT_TRUE(waitUntil([&] { return settled(store); }));
        return app().moods().moods().at(Bot::Tune).seq > before;
    };

    EXPECT_TRUE(reloads([&] {
        // The keyword is added without a rank check now. A check would bring its own reason to
        // reload, and the test is about the watch list alone.
        await(app().requests().track({"pulse"}, ownApp, EngineRequests::RankCheck::AtNextSync));
    }));
    // The counter rises for a change the tab has to load again for, and stays at 1 through the
    // removal and the unrelated changes below.
    EXPECT_EQ(store.watchListChanges(), 1);
    // A copy, so the row handed to remove() below stays valid while the store drops its own.
    const QList<TrackedKeyword> items = store.items();
    ASSERT_EQ(items.size(), 3);
    // The row is looked up by its keyword, so the test does not depend on where the new one is
    // placed in the list.
    const auto pulse = std::find_if(items.begin(), items.end(), [](const TrackedKeyword &k) { return k.keyword == "pulse"; });
    ASSERT_NE(pulse, items.end());
    EXPECT_FALSE(reloads([&] { await(store.remove(*pulse, ownApp)); })) << "its own change";
    EXPECT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.watchListChanges(), 1);

    // Changes it does not show: a competitor, another app's keywords, another storefront's.
    EXPECT_FALSE(reloads([&] { await(app().requests().addCompetitor(200000002)); }));
    EXPECT_FALSE(reloads([&] {
        await(app().requests().track({"pulse"}, 100000002, EngineRequests::RankCheck::AtNextSync));
    }));
    EXPECT_FALSE(reloads([&] {
        await(app().requests().track({"pulse"}, ownApp, EngineRequests::RankCheck::AtNextSync, QString("DE")));
    }));
    EXPECT_EQ(store.watchListChanges(), 1);
}

// Failures, with the engine's answers scripted.
class TrackingDashboardFailures : public TrackingDashboard {
protected:
    // The engine's answers are worked out at each call from the members below, so a test can
    // change them between two loads of the same root. The caller owns the returned root and must
    // keep it for as long as its stores are in use.
    std::unique_ptr<AppState> makeScripted()
    {
        auto root = makeRoot(true, host(), [this](const QString &tool, const JSONValue::Object &arguments) {
            // Failures come first, so a failing tool is not reported to m_called.
            if (m_failing.contains(tool))
                throw EngineError::toolFailure("STORE_UNAVAILABLE", tool + " failed");
            if (m_called)
                m_called(tool);
            if (tool == "watch_list")
                return json(R"({"keywords": [{"app_id": "100000001", "keyword": "focus timer"}]})");
            // The answer is built for whatever keywords the arguments ask for, each with the same
            // single point at #4.
            if (tool == "get_keyword_history")
                return TrackingAPI::historyAnswer(arguments, [](const QString &) {
                    return json(R"({"series": [{"app_id": 100000001, "points": [{"ts": "2026-06-05T10:00:00Z", "position": 4}]}]})");
                });
            if (tool == "get_my_listing")
                return json(m_listing);
            if (tool == "list_listing_versions")
                return json(R"({"versions": []})");
            if (tool == "analyze_keywords_bulk")
                return json(R"({"keywords": [{"keyword": "focus timer", "estimated_difficulty": 30}]})");
            // A tool not named above gets an empty answer and no error, so a test's failures are
            // just the ones it put into m_failing.
            return JSONValue::object({});
        });
        m_app = root->appContext();
        return root;
    }

    // The error's own description is the tab's error text.
    static std::optional<QString> failure(const QString &tool)
    {
        // Built from the same code and message as the scripted failure, so the comparison covers
        // the whole text the tab shows.
        return EngineError::toolFailure("STORE_UNAVAILABLE", tool + " failed").description();
    }

    // The tools that fail, by name. It is empty at first, so a root just made answers everything.
    QSet<QString> m_failing;
    // Called with the tool's name before the answer is given, which lets a test look at the store
    // in the middle of a load. Unset, it is skipped.
    std::function<void(const QString &)> m_called;
    // The answer to get_my_listing as raw JSON, parsed at each call.
    QByteArray m_listing = R"({"public_fields": {"name": "Focus", "subtitle": "Timer"}, "app_infos": [], "versions": []})";
};

// The listing is read in two steps (its text, then its changes): until both are in, the insights
// speak of no listing at all.
TEST_F(TrackingDashboardFailures, InsightsWaitForTheWholeListing)
{
    // Neither the name, the subtitle nor the keywords here contain "focus timer", so once the
    // listing is whole the keyword has to be reported as missing.
    m_listing = R"({"app_infos": [{"state": "READY_FOR_DISTRIBUTION", "fields": {"name": {"value": "Calm"}, "subtitle": {"value": "Breathing"}}}],
                    "versions": [{"state": "READY_FOR_SALE", "fields": {"keywords": {"value": "breath,relax"}}}]})";
    const auto root = makeScripted();
    TrackingDashboardStore store(app(), {}, m_toasts);
    // The optional tells "never asked" from "asked, and empty". A hook that did not run would
    // otherwise pass as no insights.
    std::optional<QList<TrackingInsight>> midway;
    m_called = [&](const QString &tool) {
        // This tool is the second step, so the listing's text has been answered by now and its
        // changes have not.
        if (tool == "list_listing_versions") {
            EXPECT_FALSE(store.listingLoaded());
            midway = store.insights();
        }
    };
    await(store.load(ownApp));
    ASSERT_TRUE(midway.has_value());
    EXPECT_TRUE(midway->isEmpty()) << "a listing not yet loaded";
    EXPECT_EQ(store.insights(), (QList<TrackingInsight>{TrackingInsight::missing("focus timer")}));
}

// Each round lets one of the secondary requests fail: the listing's text, its changes or the
// difficulty analysis. The row and the rest must still arrive, and the tab shows no error.
TEST_F(TrackingDashboardFailures, SecondaryLoadsFailSilently)
{
    const struct {
        const char *failing;
        bool listing;
        bool changesEmpty;
        bool difficulty;
    } cases[] = {
        {"get_my_listing", false, true, true},
        {"list_listing_versions", true, true, true},
        {"analyze_keywords_bulk", true, true, false},
    };
    const auto root = makeScripted();
    for (const auto &c : cases) {
        // The rounds share one cache. A difficulty left from an earlier round would hide the
        // failure of the analysis in the last one.
        TrackingCache::difficulty().clear();
        m_failing = {c.failing};
        TrackingDashboardStore store(app(), c.failing, m_toasts);
        await(store.load(ownApp));
        EXPECT_EQ(store.error(), std::nullopt) << c.failing;
        // The flags say that a part has ended, not that it brought something, so a failure still
        // ends the waiting. Whether there is a listing is for listing() to tell.
        EXPECT_TRUE(store.listingLoaded()) << c.failing;
        EXPECT_TRUE(store.difficultyLoaded()) << c.failing;
        EXPECT_EQ(store.listing().has_value(), c.listing) << c.failing;
        EXPECT_TRUE(store.changes().isEmpty()) << c.failing;
        ASSERT_EQ(store.items().size(), 1) << c.failing;
        // The difficulty is absent just where the analysis failed; losing the listing does not
        // affect it.
        EXPECT_EQ(store.items()[0].difficulty.has_value(), c.difficulty) << c.failing;
    }
}

TEST_F(TrackingDashboardFailures, AFailedKeywordListKeepsWhatWasHeld)
{
    const auto root = makeScripted();
    TrackingDashboardStore store(app(), {}, m_toasts);
    // A good load first, so that there are rows to keep.
    await(store.load(ownApp));
    ASSERT_EQ(store.items().size(), 1);

    m_failing = {"watch_list"};
    // The same store loads again, now with a failing list.
    await(store.load(ownApp));
    EXPECT_EQ(store.error(), failure("watch_list"));
    EXPECT_EQ(store.items().size(), 1) << "the rows stay";
    EXPECT_FALSE(store.loading());
    // Nothing was asked for, yet the flag is set: a tab waiting for suggestions would otherwise
    // wait without end.
    EXPECT_TRUE(store.suggestionsLoaded());
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Idle));

    // The banner's retry loads again and clears the error.
    m_failing.clear();
    // retry() is not awaited, so the wait covers both the cleared error and the end of the load.
    store.retry();
    ASSERT_TRUE(waitUntil([&] { return store.error() == std::nullopt && !store.loading(); }));
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Done));

    // Removing and tracking fail as errors and change nothing else.
    // Tracked keywords are added as they are checked, in one call.
    m_failing = {"watch_remove", "track_keyword"};
    await(store.remove(store.items()[0], ownApp));
    EXPECT_EQ(store.error(), failure("watch_remove"));
    EXPECT_EQ(store.items().size(), 1);
    await(store.trackSuggestions({"deep work"}, ownApp));
    EXPECT_EQ(store.error(), failure("track_keyword"));
    // The busy mark goes after a failure too, or the keyword could not be tried again.
    EXPECT_TRUE(store.busyKeywords().isEmpty());
    EXPECT_FALSE(m_toasts.toast()) << "no success notice";
}

TEST_F(TrackingDashboardFailures, AFirstLoadWithoutAnEngineEndsInTheEmptyState)
{
    // A root made without an engine, so there is no script and the first request already fails.
    auto root = makeRoot(false);
    m_app = root->appContext();
    TrackingDashboardStore store(app(), {}, m_toasts);
    await(store.load(ownApp));
    EXPECT_TRUE(store.error());
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_FALSE(store.loading());
    // An error with empty rows and ended suggestions lets the tab show its empty state in place of
    // a spinner.
    EXPECT_TRUE(store.suggestionsLoaded()) << "no suggestion request after a failed list";
    EXPECT_TRUE(store.suggestions().isEmpty());
}

} // namespace

namespace {

// Rows as the engine's watch list and histories give them.
class TrackingTable : public TrackingDashboard {
protected:
    // The engine answers with what m_held holds at the time of each call.
    std::unique_ptr<AppState> makeHolding(QList<TrackedKeyword> held)
    {
        // The list is held through a shared pointer by both the fixture and the answering
        // function, so a test that assigns to *m_held changes the answers of the next load.
        m_held = std::make_shared<QList<TrackedKeyword>>(std::move(held));
        auto root = makeRoot(true, host(), [held = m_held](const QString &tool, const JSONValue::Object &arguments) {
            const QList<TrackedKeyword> &keywords = *held;
            // The entries come in the order held, which is the loaded order that ties in the
            // sorting fall back to.
            if (tool == "watch_list") {
                JSONValue::Array entries;
                for (const TrackedKeyword &keyword : keywords)
                    entries.push_back(JSONValue::object({{"app_id", "100000001"}, {"keyword", keyword.keyword}}));
                return JSONValue::object({{"keywords", JSONValue(entries)}});
            }
            if (tool == "get_keyword_history") {
                return TrackingAPI::historyAnswer(arguments, [&keywords](const QString &text) {
                    // The comparison is exact, capitals included, so "photo editor" and "Photo
                    // editor" keep separate histories.
                    for (const TrackedKeyword &keyword : keywords) {
                        if (keyword.keyword != text)
                            continue;
                        JSONValue::Array points;
                        for (const RankPoint &point : keyword.points) {
                            JSONValue::Object member{{"ts", point.date.toString(Qt::ISODateWithMs)}};
                            // An unranked check leaves the member out, and the loaded point then
                            // has no position. A 0 here would be read as a rank.
                            if (point.position)
                                member["position"] = JSONValue(*point.position);
                            points.push_back(JSONValue(member));
                        }
                        JSONValue::Object answer{{"series", JSONValue::array({JSONValue::object(
                                                      {{"app_id", 100000001}, {"points", JSONValue(points)}})})}};
                        // The volume is added just for the keywords that have one. The score is
                        // read without a test, so a volume in this fixture has to come with a
                        // score.
                        if (keyword.volume)
                            answer["volume_by_country"] = JSONValue::object({{"US", JSONValue::object(
                                {{"band", "low"}, {"score", JSONValue(*keyword.volume->score)}})}});
                        return JSONValue(answer);
                    }
                    return JSONValue(JSONValue::Object{});
                });
            }
            // One keyword gets a difficulty; the others stay unknown, which the sort test relies
            // on.
            if (tool == "analyze_keywords_bulk")
                return json(R"({"keywords": [{"keyword": "collage", "estimated_difficulty": 64}]})");
            if (tool == "watch_remove")
                return json(R"({"removed": true})");
            // Any other tool fails, the listing among them, so stores on this root have their rows
            // but no listing.
            throw EngineError::toolFailure("NOT_FOUND", tool);
        });
        m_app = root->appContext();
        return root;
    }

    // The keywords alone, in order, so a wrong sort is readable in the failure message.
    static QStringList texts(const QList<TrackedKeyword> &rows)
    {
        QStringList list;
        for (const TrackedKeyword &row : rows)
            list.append(row.keyword);
        return list;
    }

    std::shared_ptr<QList<TrackedKeyword>> m_held;
};

// The five rows cover a climb from 12 to 8, a fall from 3 to 9, no checks, no movement and an
// unranked check. Two of them differ in a capital letter alone, which separates the exact
// comparisons from the lower-cased ones.
TEST_F(TrackingTable, RowsFollowTheFilterTheSearchAndTheSort)
{
    const auto root = makeHolding({
        keyword("photo editor", {{-7, 12}, {0, 8}}, 40),
        keyword("Photo editor", {{-7, 3}, {0, 9}}, 10),
        keyword("collage", {}),
        keyword("blur photo", {{-7, 30}, {0, 30}}, 70),
        keyword("sticker", {{0, std::nullopt}}),
    });
    TrackingDashboardStore store(app(), {}, m_toasts);
    await(store.load(ownApp));
    ASSERT_EQ(store.items().size(), 5);

    // Best rank first, unranked last in their loaded order.
    EXPECT_EQ(texts(store.visibleRows()),
              (QStringList{"photo editor", "Photo editor", "blur photo", "collage", "sticker"}));
    // Two rows are in the top ten (8 and 9), one climbed, one fell and two have no rank. The row
    // that stayed at 30 counts under all alone.
    EXPECT_EQ(store.filterCounts(), (std::array<qsizetype, 5>{5, 2, 1, 1, 2}));

    const struct {
        TrackingFilter filter;
        const char *search;
        QStringList rows;
    } cases[] = {
        {TrackingFilter::Top10, "", {"photo editor", "Photo editor"}},
        {TrackingFilter::MovingUp, "", {"photo editor"}},
        {TrackingFilter::Dropped, "", {"Photo editor"}},
        {TrackingFilter::NotRanking, "", {"collage", "sticker"}},
        // Trimmed and lower-cased; the keyword itself is compared as stored.
        {TrackingFilter::All, "  Photo ", {"photo editor", "blur photo"}},
        {TrackingFilter::All, "\tphoto\n", {}},
        {TrackingFilter::Dropped, "photo", {}},
        {TrackingFilter::All, "zzz", {}},
    };
    // The filter and the search both have to let a row through. "  Photo " becomes "photo", which
    // finds "photo editor" but not "Photo editor". The text with a tab and a newline finds
    // nothing, so the trimming leaves at least one of the two in place.
    for (const auto &c : cases) {
        store.setFilter(c.filter);
        store.setSearch(c.search);
        EXPECT_EQ(texts(store.visibleRows()), c.rows) << c.filter.rawValue().toStdString() << " '" << c.search << "'";
        EXPECT_EQ(store.filterCounts()[TrackingFilter::All], 5) << "the counts ignore the search";
    }

    using Key = TrackingDashboardStore::SortKey;
    // Both settings stay on the store until changed, so they are cleared before the sorting is
    // looked at.
    store.setFilter(TrackingFilter::All);
    store.setSearch("");
    // The flag true means ascending. Capitals sort before small letters, so "Photo editor" comes
    // ahead of "blur photo".
    store.setSortOrder({{Key::Keyword, true}});
    EXPECT_EQ(texts(store.visibleRows()),
              (QStringList{"Photo editor", "blur photo", "collage", "photo editor", "sticker"}));
    // Unknown difficulties (101) last; equal keys by the next key, then in loaded order.
    store.setSortOrder({{Key::Difficulty, true}, {Key::Volume, false}});
    EXPECT_EQ(texts(store.visibleRows()),
              (QStringList{"collage", "blur photo", "photo editor", "Photo editor", "sticker"}));
    // No change sorts as 0, among the unchanged, in loaded order.
    store.setSortOrder({{Key::Change7d, false}});
    EXPECT_EQ(texts(store.visibleRows()),
              (QStringList{"photo editor", "collage", "blur photo", "sticker", "Photo editor"}));

    // The stat cards at the tab's latest measurement.
    const QList<TrackingStatCard> cards = store.statCards();
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[1].value, "2");
    // A week ago one row was in the top ten, at #3; now there are two, at 8 and 9.
    EXPECT_EQ(cards[1].badge, (TrackingStatCard::Badge{"+1 this week", std::nullopt, Theme::success}));
    // The average is taken over the ranked rows: (8 + 9 + 30) / 3 is 15.67, which rounds to 16.
    EXPECT_EQ(cards[2].value, "#16");
    // From 15 to 15.67 on average: a worse rank.
    EXPECT_EQ(cards[2].badge, (TrackingStatCard::Badge{"1", QString("arrow.down"), Theme::danger}));
}

// The week's changes feed the filter, the counts, the insights and the sort. All four have to
// follow when new histories replace the old ones, and a figure kept from the first load would show
// in one of them.
TEST_F(TrackingTable, TheWeekFiguresFollowAHistoryLoadedAgain)
{
    const auto root = makeHolding({
        keyword("photo editor", {{-7, 12}, {0, 8}}),
        keyword("blur photo", {{-7, 30}, {0, 30}}),
    });
    TrackingDashboardStore store(app(), {}, m_toasts);
    await(store.load(ownApp));
    using Key = TrackingDashboardStore::SortKey;
    // The filter stays set over the second load, so the visible rows must change with nobody
    // touching it.
    store.setFilter(TrackingFilter::MovingUp);
    EXPECT_EQ(texts(store.visibleRows()), QStringList{"photo editor"});
    EXPECT_EQ(store.filterCounts(), (std::array<qsizetype, 5>{2, 1, 1, 0, 0}));
    ASSERT_EQ(store.insights().size(), 1);
    // The climb is 12 - 8 = 4.
    EXPECT_EQ(store.insights()[0], TrackingInsight::bigMove("photo editor", 4, std::nullopt));

    // The next answers: one keyword fell back, the other climbed.
    *m_held = {
        keyword("photo editor", {{-7, 12}, {0, 20}}),
        keyword("blur photo", {{-7, 30}, {0, 25}}),
    };
    await(store.load(ownApp));
    // The rows have changed places: one went from 12 to 20, a fall of 8, and the other from 30 to
    // 25, a climb of 5.
    EXPECT_EQ(texts(store.visibleRows()), QStringList{"blur photo"});
    EXPECT_EQ(store.filterCounts(), (std::array<qsizetype, 5>{2, 0, 1, 1, 0}));
    EXPECT_EQ(store.insights(), (QList<TrackingInsight>{TrackingInsight::bigMove("blur photo", 5, std::nullopt),
                                                        TrackingInsight::drop("photo editor", 8)}));
    store.setFilter(TrackingFilter::All);
    store.setSortOrder({{Key::Change7d, true}});
    // Ascending, so the fall of 8 sorts as -8 before the climb of 5.
    EXPECT_EQ(texts(store.visibleRows()), (QStringList{"photo editor", "blur photo"}));

    // A removed row leaves the counts at once.
    await(store.remove(store.items()[1], ownApp));
    EXPECT_EQ(store.filterCounts(), (std::array<qsizetype, 5>{1, 0, 0, 1, 0}));
}

// The stat cards' series count the days of the zone at the time they are asked for: a zone
// changed since they were made makes them anew over the same list.
TEST_F(TrackingTable, TheSeriesFollowTheTimeZone)
{
    // The two checks are three hours apart on either side of midnight UTC. Berlin is two hours
    // ahead in June, so both fall on 5 June there, at 00:30 and 03:30.
    const auto root = makeHolding({aroundMidnight(QDateTime(QDate(2026, 6, 4), QTime(22, 30), Qt::UTC),
                                                  QDateTime(QDate(2026, 6, 5), QTime(1, 30), Qt::UTC))});
    QTimeZone zone = QTimeZone::utc();
    TrackingDashboardStore store(app(), {}, m_toasts);
    // The function captures the variable by reference, so assigning to it below changes the
    // store's zone without telling the store.
    store.setZone([&zone] { return zone; });
    await(store.load(ownApp));
    ASSERT_EQ(store.items().size(), 1);
    // Two days in UTC, so two averages, negated as in the other rank series.
    EXPECT_EQ(store.sparklines().averageRankSeries, (QList<double>{-5, -9}));

    zone = QTimeZone("Europe/Berlin");
    EXPECT_EQ(store.zone(), zone);
    // One day in Berlin, where the later check stands for the day.
    EXPECT_EQ(store.sparklines().averageRankSeries, QList<double>{-9});
    // The cards must use the new zone's series too, not just the sparklines when asked for
    // directly.
    EXPECT_EQ(store.statCards(), TrackingStatCard::cards(store.stats(), TrackingSparklines(store.items(), zone)));
    // The tab built again over the list it kept, back in the first zone.
    TrackingDashboardStore again(app(), {}, m_toasts);
    again.setZone([] { return QTimeZone::utc(); });
    // The same data address means the second store shares the kept list and did not load or copy
    // it. The next check then shows that series made for one zone are not reused for another over
    // the same list.
    ASSERT_EQ(again.items().constData(), store.items().constData()) << "the kept list";
    EXPECT_EQ(again.sparklines().averageRankSeries, (QList<double>{-5, -9}));
}

TEST_F(TrackingTable, ListingLabels)
{
    const auto root = makeHolding({keyword("photo editor", {{0, 3}})});
    TrackingDashboardStore store(app(), {}, m_toasts);
    // The label is asked for a keyword built by hand, without points, so the history plays no part
    // in it.
    const TrackedKeyword photo = keyword("photo editor", {});
    EXPECT_EQ(store.listingLabel(photo), std::nullopt) << "not loaded yet";
    await(store.load(ownApp));
    EXPECT_TRUE(store.listingLoaded());
    // No label is different from "Missing": a listing that could not be read says nothing about
    // whether the keyword is in it.
    EXPECT_EQ(store.listingLabel(photo), std::nullopt) << "the listing could not be read";
}


// The number of engine calls of a load does not grow with the keywords tracked.
TEST_F(TrackingTable, ALoadMakesTheSameCallsForTenOrAThousandKeywords)
{
    // Each run builds its own root and store and returns the calls that its load alone has made.
    const auto callsToLoad = [&](int count) {
        QList<TrackedKeyword> held;
        for (int k = 0; k < count; ++k) {
            // The ranks repeat from 1 to 50, so every keyword has one ranked check.
            held.append(keyword(QString("keyword %1").arg(k), {{0, k % 50 + 1}}));
            // Known difficulties: their analysis runs in batches of the engine's limit.
            TrackingCache::difficulty().insert(TrackingCache::key("US", held.back().keyword), 10);
        }
        const auto root = makeHolding(held);
        TrackingDashboardStore store(app(), {}, m_toasts);
        // The counter is read just before the load, so calls made while setting up the root are
        // not included.
        const std::int64_t before = app().gateway().engineCalls();
        await(store.load(ownApp));
        // The full row count guards the comparison: a load that stopped early would also make few
        // calls.
        EXPECT_EQ(store.items().size(), count);
        EXPECT_TRUE(store.difficultyLoaded());
        return app().gateway().engineCalls() - before;
    };
    const std::int64_t few = callsToLoad(10);
    const std::int64_t many = callsToLoad(1000);
    EXPECT_EQ(many, few);
    // The watch list, every history, and the listing (which this stand-in cannot give, so its
    // changes are not asked for).
    EXPECT_EQ(many, 3);
}

} // namespace
