// Each role of a state announces its own changes: a subscriber of one role hears only what
// touches that role, once per turn, and nothing when a value is set to what it already is.
#include "StateTestSupport.h"

#include <QSignalSpy>

#include <functional>
#include <set>
#include <string>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Checks which parts of a state announce a change, how often and when. Most tests write to the
// child state of app 7 and count signals with spies, relying on the setters to schedule a signal
// that goes out when the event loop next turns. The woken() helper wraps that cycle: attach spies,
// write, check for silence, turn the loop, return the names that fired. The later tests follow
// writes up to the root, a caller that outlives its state, and the moods and toasts driven by the
// sync service.
class RoleSignals : public StateTest {
protected:
    void SetUp() override
    {
        storeApps({7, 8});
        m_root = makeRoot();
        m_app = m_root->contexts().at(7);
        // The later test on the root's signals depends on 7 being the current child, so a
        // different selection stops the test here.
        ASSERT_EQ(m_root->appContext(), m_app);
        // Sends out what the start-up left pending, so it is not counted against a test's first
        // write.
        spinEventLoop(0);
    }

    // The roles of the app's state that announced something after `write`, once the turn ends.
    std::set<std::string> woken(const std::function<void(AppState &)> &write)
    {
        AppState &app = *m_app;
        // The spies live for one call, so each call counts from zero. Their keys are the names
        // that the expected sets use.
        std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
        spies["navigation"] = std::make_unique<QSignalSpy>(&app.navigation(), &AppNavigation::changed);
        spies["sync"] = std::make_unique<QSignalSpy>(&app.sync(), &SyncService::changed);
        spies["moods"] = std::make_unique<QSignalSpy>(&app.moods(), &BotMoods::changed);
        spies["connections"] =
            std::make_unique<QSignalSpy>(&app.connections(), &Connections::changed);
        spies["ideas"] = std::make_unique<QSignalSpy>(&app.ideas(), &SavedIdeas::changed);
        // The precise signals of a role, for screens that read only that much of it.
        spies["storefront"] =
            std::make_unique<QSignalSpy>(&app.navigation(), &AppNavigation::storefrontChanged);
        spies["requests"] = std::make_unique<QSignalSpy>(&app.navigation(), &AppNavigation::requestsChanged);
        spies["sync status"] = std::make_unique<QSignalSpy>(&app.sync(), &SyncService::statusChanged);
        spies["batches"] = std::make_unique<QSignalSpy>(&app.sync(), &SyncService::batchesChanged);
        spies["apps"] = std::make_unique<QSignalSpy>(&app, &AppState::appsChanged);
        write(app);
        // A count above zero here would mean that a setter emitted directly, and a screen could
        // then read a state that is only half changed.
        for (const auto &[role, spy] : spies)
            EXPECT_EQ(spy->count(), 0) << role << " announced before the turn ended";
        spinEventLoop(0);
        std::set<std::string> roles;
        for (const auto &[role, spy] : spies) {
            // Several writes in one turn have to be merged into one signal, so two are reported as
            // a failure even though the role is in the expected set.
            EXPECT_LE(spy->count(), 1) << role << " announced more than once in a turn";
            if (spy->count() > 0)
                roles.insert(role);
        }
        return roles;
    }

    std::unique_ptr<AppState> m_root;
    // Owned by m_root, which keeps one child state for each stored app.
    AppState *m_app = nullptr;
};

TEST_F(RoleSignals, AWriteWakesOnlyItsOwnRole)
{
    SavedIdea idea;
    idea.keyword = "sleep sounds";
    idea.country = "US";
    // The cases run in order on the same state, so each write must differ from what the earlier
    // ones left behind. The route, for instance, goes to Keywords first and then by way of Reviews
    // to Competitors.
    const struct {
        const char *name;
        std::function<void(AppState &)> write;
        std::set<std::string> roles;
    } cases[] = {
        {"route", [](AppState &s) { s.navigation().setRoute(Route::Keywords); }, {"navigation"}},
        {"route twice in a turn",
         [](AppState &s) {
             // Two real changes of the same value still make one announcement.
             s.navigation().setRoute(Route::Reviews);
             s.navigation().setRoute(Route::Competitors);
         },
         {"navigation"}},
        {"storefront", [](AppState &s) { s.navigation().setStorefront("JP"); }, {"navigation", "storefront"}},
        {"request",
         [](AppState &s) { s.navigation().setDiscoverRequest("meditation"); },
         {"navigation", "requests"}},
        {"mood", [](AppState &s) { s.moods().setMood(Bot::Watch, BotMood::Working); }, {"moods"}},
        {"syncing", [](AppState &s) { s.sync().setSyncing(true); }, {"sync", "sync status"}},
        {"rank checks", [](AppState &s) { s.sync().setPendingRankChecks(2); }, {"sync", "sync status"}},
        {"batch progress",
         [](AppState &s) {
             // Starting a batch and reporting its progress wake "batches" but not "sync status",
             // so a screen that only shows the status stays quiet.
             s.sync().beginBatch("sync", "b1");
             s.sync().reportProgress("sync", "b1", {1, 4, "Checking"});
         },
         {"sync", "batches"}},
        {"apps", [](AppState &s) { s.setMyApps({}); }, {"apps"}},
        {"connection", [](AppState &s) { s.connections().setAscConnected(true); }, {"connections"}},
        {"idea", [idea](AppState &s) { s.ideas().save(idea); }, {"ideas"}},
        {"mood and sync",
         [](AppState &s) {
             // Two roles written in one turn each announce for themselves; neither signal stands
             // in for the other.
             s.moods().setMood(Bot::Tune, BotMood::Done);
             s.sync().setSyncError("offline");
         },
         {"moods", "sync", "sync status"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(woken(c.write), c.roles) << c.name;
}

TEST_F(RoleSignals, SettingWhatIsThereWakesNobody)
{
    // Moves some values off their defaults first, so that the repeats below are tested against
    // values that were set as well as against untouched ones. The turn at the end sends out the
    // signals these writes cause.
    m_app->navigation().setRoute(Route::Keywords);
    m_app->sync().setSyncError("offline");
    m_app->connections().setProviders({});
    SavedIdea idea;
    idea.keyword = "sleep sounds";
    idea.country = "US";
    m_app->ideas().save(idea);
    spinEventLoop(0);

    // The route, the sync error and the ideas repeat what was just set; the storefront, the
    // palette, the counters and the empty values repeat what the state started with.
    EXPECT_EQ(woken([](AppState &s) {
                  s.navigation().setRoute(Route::Keywords);
                  s.navigation().setStorefront("US");
                  s.navigation().setPaletteVisible(false);
                  s.navigation().setDiscoverRequest(std::nullopt);
                  s.sync().setSyncing(false);
                  s.sync().setSyncError("offline");
                  s.sync().setPendingRankChecks(0);
                  s.sync().setLastSync(std::nullopt);
                  s.connections().setAscRevision(0);
                  s.connections().setProvidersError(std::nullopt);
                  s.connections().setIntegrationChecks({});
                  // The list is replaced by its own content, so the comparison must look at the
                  // values and not at the mere act of setting.
                  s.ideas().setIdeas(s.ideas().ideas());
              }),
              std::set<std::string>());
}

// A screen handed only the navigation keeps every rule the state's own setters have: the
// route is stored and mirrored to the root, whose navigation announces it.
TEST_F(RoleSignals, WritesThroughARoleKeepTheStatesRules)
{
    // The spies sit on the root although the writes below go to the child, so whatever they count
    // came through the mirroring.
    QSignalSpy rootNavigation(&m_root->navigation(), &AppNavigation::changed);
    QSignalSpy rootStorefront(&m_root->navigation(), &AppNavigation::storefrontChanged);
    AppNavigation &navigation = m_app->navigation();
    navigation.setRoute(Route::Keywords);
    navigation.setStorefront("JP");
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Keywords));
    EXPECT_EQ(m_root->navigation().storefront(), "JP");
    EXPECT_EQ(suite(7)->value("route"), JSONValue("keywords"));
    EXPECT_EQ(standard()->value("storefront"), JSONValue("JP"));

    // The chat sheet's redirect is the navigation's own.
    navigation.setChatControls(ChatControlFeature::Apps);
    // The plain route was Keywords. With the sheet open, asking for Reviews turns the sheet to
    // that page, and both sides end on the chat.
    navigation.setRoute(Route::Reviews);
    EXPECT_EQ(navigation.route(), Route(Route::Chat));
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(m_root->navigation().chatControls(), ChatControlFeature(ChatControlFeature::Reviews));

    // The child's writes changed the root's route, storefront and sheet within one turn, yet the
    // root announces them once. The extra turn below would reveal a second signal.
    ASSERT_TRUE(waitUntil([&] { return rootNavigation.count() == 1; }));
    spinEventLoop(0);
    EXPECT_EQ(rootNavigation.count(), 1);
    EXPECT_EQ(rootStorefront.count(), 1);
}

} // namespace

namespace {

// The typed calls hold the state's gateway weakly: a caller kept past its state fails as
// cancelled instead of reaching a state that is gone.
TEST_F(StateTest, ACallerKeptPastItsStateFailsAsCancelled)
{
    // Echoes the name of the tool, so the first answer proves that the call went all the way
    // through the state.
    auto root = makeRoot(false, std::nullopt, [](const QString &tool, const JSONValue::Object &) {
        return JSONValue(JSONValue::Object{{"tool", JSONValue(tool)}});
    });
    // Taken while the state is alive and kept in a local, so it is still there after the reset
    // below.
    const EngineRequests::SenderRef door = root->requests().sender();
    const JSONValue answer = await(door.callTool(EngineCall{"watch_list", {}, {}, std::nullopt}));
    EXPECT_EQ(answer, JSONValue(JSONValue::Object{{"tool", JSONValue("watch_list")}}));
    EXPECT_EQ(root->gateway().engineCalls(), 1);

    root.reset();
    // The same call that was answered before now ends as a cancellation, which callers can treat
    // like any other request whose owner went away.
    EXPECT_THROW(await(door.callTool(EngineCall{"watch_list", {}, {}, std::nullopt})), CancellationError);
}

} // namespace

namespace {

// The mascots and the toasts follow the sync service's course, whoever runs the sync.
TEST_F(RoleSignals, MoodsAndToastsFollowTheSyncServicesSignals)
{
    QSignalSpy toasts(m_app, &AppState::toastRequested);
    SyncService &sync = m_app->sync();
    // Reads the mood anew on each call, so one helper serves before and after each step. The moods
    // are compared straight after the sync calls, without a turn of the event loop.
    const auto mood = [this](Bot bot) { return m_app->moods().moods().at(bot).mood; };

    // Both bots go to work as soon as the sync begins.
    sync.beginSync();
    EXPECT_TRUE(sync.syncing());
    EXPECT_EQ(mood(Bot::Watch), BotMood(BotMood::Working));
    EXPECT_EQ(mood(Bot::Tune), BotMood(BotMood::Working));

    // Two kinds of event: a moved rank is ordinary news, while a changed app version counts as a
    // surprise.
    SyncEventItem moved;
    moved.type = "keyword_rank_moved";
    SyncEventItem version;
    version.type = "app_version_changed";
    const SyncSummary ranksOnly{QDateTime::currentDateTimeUtc(), 1, 1, 0, {moved}};
    sync.recordSync(ranksOnly);
    EXPECT_EQ(mood(Bot::Watch), BotMood(BotMood::Done)) << "a rank move is no surprise";
    // Holds the same rank move plus the version change, so one surprising event is enough to turn
    // Watch from Done to Surprised. Tune stays at Done.
    const SyncSummary surprising{QDateTime::currentDateTimeUtc(), 1, 1, 0, {moved, version}};
    sync.recordSync(surprising);
    EXPECT_EQ(mood(Bot::Watch), BotMood(BotMood::Surprised));
    EXPECT_EQ(mood(Bot::Tune), BotMood(BotMood::Done));
    EXPECT_TRUE(sync.syncing()) << "a summary does not end the sync";
    sync.endSync();
    EXPECT_FALSE(sync.syncing());
    // A sync that went well shows no toast.
    EXPECT_EQ(toasts.count(), 0);

    // A second run, begun after a good one, so the failure has an earlier summary that it could
    // wrongly wipe out.
    sync.beginSync();
    const UserFacingError words =
        UserFacingError::from(std::make_exception_ptr(std::runtime_error("The network is down.")));
    sync.failSync(words);
    EXPECT_FALSE(sync.syncing());
    // The stored error is the message, or the title when there is no message, so a failure never
    // leaves an empty text.
    EXPECT_EQ(sync.syncError(), words.message().isEmpty() ? words.title : words.message());
    // Failing ends the sync by itself, without endSync(), and sends both bots back to Idle instead
    // of leaving them at work.
    EXPECT_EQ(mood(Bot::Watch), BotMood(BotMood::Idle));
    EXPECT_EQ(mood(Bot::Tune), BotMood(BotMood::Idle));
    EXPECT_EQ(sync.lastSync(), surprising) << "a failure keeps the last summary";
    ASSERT_EQ(toasts.count(), 1);
    // The first index picks the emission and the second the argument: argument 0 is the text,
    // argument 1 the options, which have to be unpacked from a QVariant.
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Sync failed: " + *sync.syncError());
    const auto options = toasts.at(0).at(1).value<AppState::ToastOptions>();
    EXPECT_TRUE(options.retry);
}

} // namespace
