// Tracked keywords, Sync Now and saved ideas on a real app state with the project's engine and
// the recorded store answers.
#include "Engine/EngineError.h"
#include "Storage/StoredForm.h"
#include "StateTestSupport.h"

#include <QSignalSpy>

#include <sqlite3.h>

#include <vector>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const std::int64_t ownApp = 100000001;
const std::int64_t competitor = 200000002;

// A notification centre that keeps what it is given.
class KeptCenter final : public WorkflowNotifications::Center {
public:
    std::vector<WorkflowNotifications::Notification> posted;
    QCoro::Task<bool> isAuthorised() override { co_return true; }
    QCoro::Task<bool> post(WorkflowNotifications::Notification notification) override
    {
        posted.push_back(std::move(notification));
        co_return true;
    }
};

class SyncAndTracking : public StateTest {
protected:
    SyncAndTracking() { storeApps({ownApp}); }

    std::unique_ptr<AppState> makeApp(AppState::Host chosen)
    {
        chosen.notifications = m_center;
        auto root = makeRoot(true, chosen);
        m_app = root->appContext();
        return root;
    }

    // Ids are unique per run: delivery remembers the ids it posted for the whole process.
    void queueNotification(const std::string &id, const char *title)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(m_data.file(QString("apps/%1/aso.db").arg(ownApp))).constData(), &db),
                  SQLITE_OK);
        const std::string sql = std::string("INSERT INTO workflow_notifications (id, title, body, created_at) VALUES ('")
                                + id + "', '" + title + "', '', '"
                                + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString() + "')";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::shared_ptr<KeptCenter> m_center = std::make_shared<KeptCenter>();
    AppState *m_app = nullptr;
};

TEST_F(SyncAndTracking, TrackUntrackAndHistoryPerStorefront)
{
    const auto root = makeApp(host());
    ASSERT_NE(m_app, nullptr);
    await(m_app->requests().track({"Fitness Tracker", "pulse"}, ownApp));
    await(m_app->requests().track({"fitness tracker"}, ownApp));
    m_app->navigation().setStorefront("GB");
    await(m_app->requests().track({"running"}, ownApp));
    m_app->navigation().setStorefront("US");

    EXPECT_EQ(await(m_app->requests().trackedKeywordNames(ownApp)), (QSet<QString>{"fitness tracker", "pulse"}));
    const QList<TrackedKeyword> keywords = await(m_app->requests().trackedKeywords(ownApp));
    ASSERT_EQ(keywords.size(), 2);
    EXPECT_EQ(keywords[0].keyword, "Fitness Tracker");
    EXPECT_EQ(keywords[1].keyword, "pulse");
    EXPECT_EQ(keywords[0].country, "US");
    EXPECT_EQ(keywords[0].points.size(), 2) << "two checks, two points";
    EXPECT_LE(keywords[0].points[0].date, keywords[0].points[1].date);
    EXPECT_EQ(keywords[0].difficulty, std::nullopt);

    await(m_app->requests().untrack("FITNESS TRACKER", ownApp));
    EXPECT_EQ(await(m_app->requests().trackedKeywordNames(ownApp)), (QSet<QString>{"pulse"}));
    m_app->navigation().setStorefront("GB");
    EXPECT_EQ(await(m_app->requests().trackedKeywordNames(ownApp)), (QSet<QString>{"running"}));
    EXPECT_TRUE(await(m_app->requests().trackedKeywordNames(competitor)).isEmpty());
}

TEST_F(SyncAndTracking, StartingTrackingChecksRanksInTheBackground)
{
    const auto root = makeApp(host());
    await(m_app->requests().startTracking({"fitness tracker", "pulse"}, {competitor}, ownApp));
    EXPECT_EQ(m_app->sync().pendingRankChecks(), 2);
    ASSERT_TRUE(waitUntil([&] { return m_app->sync().pendingRankChecks() == 0; }));
    EXPECT_EQ(await(m_app->requests().competitorIDs()), (QList<std::int64_t>{competitor}));
    for (const TrackedKeyword &keyword : await(m_app->requests().trackedKeywords(ownApp)))
        EXPECT_EQ(keyword.points.size(), 1) << keyword.keyword;

    await(m_app->requests().startTracking({}, {competitor}, ownApp));
    EXPECT_EQ(m_app->sync().pendingRankChecks(), 0);
    // An empty keyword fails its watch_add: nothing is counted.
    EXPECT_THROW(await(m_app->requests().startTracking({" "}, {}, ownApp)), EngineError);
    EXPECT_EQ(m_app->sync().pendingRankChecks(), 0);
}

// The background checks count down one keyword at a time, and a check that fails (the store's
// answer for "broken feed" is unreadable) neither stops the ones after it nor leaves the count
// above where it started.
TEST_F(SyncAndTracking, BackgroundChecksCountDownPerKeywordAndGoOnPastAFailure)
{
    std::vector<std::int64_t> counts; // outlives the state, whose hook writes to it
    const auto root = makeApp(host());
    // Every value the count takes, as it is set (the state's own notice comes once a turn).
    m_app->sync().setChanged([&](SyncService::Part) {
        const std::int64_t now = m_app->sync().pendingRankChecks();
        if (counts.empty() || counts.back() != now)
            counts.push_back(now);
    });
    await(m_app->requests().startTracking({"fitness tracker", "broken feed", "pulse", "step counter"}, {}, ownApp));
    ASSERT_TRUE(waitUntil([&] { return m_app->sync().pendingRankChecks() == 0; }));
    EXPECT_EQ(counts, (std::vector<std::int64_t>{4, 3, 2, 1, 0}));
    QHash<QString, qsizetype> points;
    for (const TrackedKeyword &keyword : await(m_app->requests().trackedKeywords(ownApp)))
        points.insert(keyword.keyword, keyword.points.size());
    EXPECT_EQ(points, (QHash<QString, qsizetype>{{"fitness tracker", 1}, {"broken feed", 0}, {"pulse", 1}, {"step counter", 1}}));

    // A refused keyword ends the start with its own error: the ones before it stay added, none
    // is checked and nothing is counted.
    counts.clear();
    EXPECT_THROW(await(m_app->requests().startTracking({"running", " ", "walking"}, {}, ownApp)), EngineError);
    EXPECT_TRUE(counts.empty());
    EXPECT_EQ(m_app->sync().pendingRankChecks(), 0);
    const QSet<QString> names = await(m_app->requests().trackedKeywordNames(ownApp));
    EXPECT_TRUE(names.contains("running"));
    EXPECT_FALSE(names.contains("walking"));
}

// Item by item, a failure stops nothing: an app the store can't find and a keyword the engine
// refuses each stay out alone, and the keywords that went in are checked in the background.
TEST_F(SyncAndTracking, StartingTrackingEachItemGoesOnPastTheItemsThatFail)
{
    const auto root = makeApp(host());
    const EngineRequests::Unsaved unsaved = await(
        m_app->requests().startTrackingEach({"pulse", " ", "step counter"}, {999000111, competitor}, ownApp));
    ASSERT_EQ(unsaved.competitors.size(), 1);
    EXPECT_EQ(unsaved.competitors[0].first, 999000111);
    ASSERT_EQ(unsaved.keywords.size(), 1);
    EXPECT_EQ(unsaved.keywords[0].first, " ");
    EXPECT_EQ(m_app->sync().pendingRankChecks(), 2);
    EXPECT_EQ(await(m_app->requests().competitorIDs()), (QList<std::int64_t>{competitor}));
    EXPECT_EQ(await(m_app->requests().trackedKeywordNames(ownApp)), (QSet<QString>{"pulse", "step counter"}));
    ASSERT_TRUE(waitUntil([&] { return m_app->sync().pendingRankChecks() == 0; }));
    for (const TrackedKeyword &keyword : await(m_app->requests().trackedKeywords(ownApp)))
        EXPECT_EQ(keyword.points.size(), 1) << keyword.keyword;

    // Nothing left out: nothing to say.
    EXPECT_TRUE(await(m_app->requests().startTrackingEach({"pulse"}, {competitor}, ownApp)).isEmpty());
}

// One action, one storefront: a switch while the competitors are being added must not send
// the keywords to the storefront switched to.
TEST_F(SyncAndTracking, StartingTrackingKeepsTheStorefrontItStartedIn)
{
    const auto root = makeApp(host());
    auto starting = m_app->requests().startTracking({"pulse"}, {competitor}, ownApp);
    m_app->navigation().setStorefront("GB");
    await(std::move(starting));
    ASSERT_TRUE(waitUntil([&] { return m_app->sync().pendingRankChecks() == 0; }));
    EXPECT_TRUE(await(m_app->requests().trackedKeywordNames(ownApp)).isEmpty()) << "tracked in GB";
    m_app->navigation().setStorefront("US");
    EXPECT_EQ(await(m_app->requests().trackedKeywordNames(ownApp)), (QSet<QString>{"pulse"}));
    EXPECT_EQ(await(m_app->requests().competitorIDs()), (QList<std::int64_t>{competitor}));
}

TEST_F(SyncAndTracking, SyncNowSummarisesSetsMoodsAndDeliversNotifications)
{
    const auto root = makeApp(host());
    await(m_app->requests().track({"fitness tracker"}, ownApp));
    await(m_app->requests().addCompetitor(competitor));
    queueNotification(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                      "Weekly audit finished");

    // Through the root, it is the current app's sync; a second one while it runs does nothing.
    auto first = root->sync().syncNow();
    EXPECT_TRUE(m_app->sync().syncing());
    EXPECT_EQ(m_app->moods().moods().at(Bot::Watch).mood, BotMood(BotMood::Working));
    await(m_app->sync().syncNow());
    await(std::move(first));
    EXPECT_FALSE(m_app->sync().syncing());
    EXPECT_FALSE(root->sync().syncing());
    ASSERT_TRUE(m_app->sync().lastSync());
    EXPECT_EQ(m_app->sync().lastSync()->keywordsChecked, 1);
    EXPECT_EQ(m_app->sync().lastSync()->appsChecked, 1);
    ASSERT_EQ(m_app->sync().lastSync()->events.size(), 1);
    EXPECT_EQ(m_app->sync().lastSync()->events[0].type, "keyword_rank_moved");
    EXPECT_EQ(m_app->sync().lastSync()->events[0].detail, "4 → 3");
    EXPECT_EQ(m_app->moods().moods().at(Bot::Watch), (AppState::MoodEvent{BotMood::Done, 2}));
    EXPECT_EQ(m_app->moods().moods().at(Bot::Tune), (AppState::MoodEvent{BotMood::Done, 2}));
    ASSERT_EQ(m_center->posted.size(), 1u);
    EXPECT_EQ(m_center->posted[0].title, "Weekly audit finished");
    EXPECT_EQ(m_app->defaults()->value("lastSync"), m_app->sync().lastSync()->encode());

    // The competitor's next recorded listing has another version: a change that is not a rank.
    await(m_app->sync().syncNow());
    EXPECT_EQ(m_app->moods().moods().at(Bot::Watch).mood, BotMood(BotMood::Surprised));
    EXPECT_EQ(m_center->posted.size(), 1u) << "delivered once";
    bool versionEvent = false;
    for (const SyncEventItem &event : m_app->sync().lastSync()->events)
        versionEvent |= event.type == "app_version_changed" && event.detail.contains(" → ");
    EXPECT_TRUE(versionEvent);
}

TEST_F(SyncAndTracking, ACancelledSyncStillEndsWithWhatItChecked)
{
    AppState::Host slow = host();
    slow.engineExtras["ASO_STORE_FIXTURE_DELAY_MS"] = "60";
    const auto root = makeApp(slow);
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many.append(QString("term %1").arg(i));
    await(m_app->requests().startTracking(many, {}, ownApp));
    ASSERT_TRUE(waitUntil([&] { return m_app->sync().pendingRankChecks() == 0; }, 60000));

    auto sync = m_app->sync().syncNow();
    ASSERT_TRUE(waitUntil([&] {
        const auto found = m_app->sync().batchProgress().find("sync");
        return found != m_app->sync().batchProgress().end() && found->second.done >= 1;
    }));
    m_app->requests().cancelBatch("sync");
    await(std::move(sync));
    EXPECT_FALSE(m_app->sync().syncing());
    ASSERT_TRUE(m_app->sync().lastSync());
    EXPECT_LT(m_app->sync().lastSync()->keywordsChecked, 20);
    EXPECT_TRUE(m_app->sync().batchProgress().empty());
}

// Failures end as the state's text and a toast whose words come from the error itself.
TEST_F(SyncAndTracking, AFailedSyncIsReportedWithTheErrorsOwnWordsAndCanBeRetried)
{
    const auto root = makeRoot(false);
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);
    const SyncSummary earlier{QDateTime::currentDateTimeUtc(), 1, 2, 0, {}};
    app->sync().setLastSync(earlier);
    QSignalSpy toasts(app, &AppState::toastRequested);
    await(root->sync().syncNow());
    EXPECT_FALSE(app->sync().syncing());
    const UserFacingError words = UserFacingError::from(EngineError::processExited("Engine unavailable"));
    EXPECT_EQ(app->sync().syncError(), words.message());
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Sync failed: " + words.message());
    const auto options = toasts.at(0).at(1).value<AppState::ToastOptions>();
    ASSERT_TRUE(options.presentation);
    EXPECT_EQ(options.presentation->title, words.title);
    EXPECT_EQ(options.presentation->message(), "Sync failed: " + words.message());
    EXPECT_EQ(app->moods().moods().at(Bot::Watch).mood, BotMood(BotMood::Idle));
    EXPECT_EQ(app->moods().moods().at(Bot::Tune).mood, BotMood(BotMood::Idle));
    EXPECT_EQ(app->sync().lastSync(), earlier);

    ASSERT_TRUE(options.retry);
    options.retry();
    ASSERT_TRUE(waitUntil([&] { return toasts.count() == 2; }));
    EXPECT_EQ(app->moods().moods().at(Bot::Watch).seq, 4);
}

// An engine error code keeps its own text (and its fix) behind the prefix, where the plain
// text would have been read as unknown.
TEST_F(SyncAndTracking, AnEngineErrorCodeKeepsItsTextInTheToast)
{
    AppState::Host chosen = host();
    chosen.bundleResources = makeFakeEngineResources(m_data);
    const auto root = makeRoot(true, chosen);
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);
    QSignalSpy toasts(root.get(), &AppState::toastRequested);
    await(root->sync().syncNow());

    const UserFacingError words =
        UserFacingError::from(EngineError::toolFailure("STATE_CONFLICT", "The run moved on"));
    ASSERT_FALSE(words.fix.isEmpty());
    EXPECT_NE(words.title, UserFacingError::fromRaw("Sync failed: The run moved on").title);
    EXPECT_EQ(app->sync().syncError(), words.message());
    ASSERT_EQ(toasts.count(), 1) << "the app state's toast is its root's too";
    const auto options = toasts.at(0).at(1).value<AppState::ToastOptions>();
    ASSERT_TRUE(options.presentation);
    EXPECT_EQ(options.presentation->title, words.title);
    EXPECT_TRUE(options.presentation->message().endsWith(words.fix));
}

TEST_F(SyncAndTracking, IdeasAreKeptOncePerKeywordAndCountry)
{
    const auto root = makeRoot(false);
    AppState *app = root->appContext();
    const auto idea = [](const char *keyword, const char *country) {
        SavedIdea made;
        made.keyword = keyword;
        made.country = country;
        return made;
    };
    // Kept for the storefront shown now.
    const auto isSaved = [app](const char *keyword) {
        return app->ideas().isSaved(keyword, app->navigation().storefront());
    };
    EXPECT_FALSE(isSaved("habit"));
    app->ideas().save(idea("habit", "US"));
    app->ideas().save(idea("sleep", "US"));
    app->ideas().save(idea("Habit", "US"));
    app->ideas().save(idea("habit", "GB"));
    QStringList kept;
    for (const SavedIdea &saved : app->ideas().ideas())
        kept.append(saved.keyword + u'/' + saved.country);
    EXPECT_EQ(kept, (QStringList{"habit/GB", "Habit/US", "sleep/US"}));
    EXPECT_TRUE(isSaved("HABIT"));
    EXPECT_FALSE(isSaved("sleep tracker"));
    app->navigation().setStorefront("GB");
    EXPECT_FALSE(isSaved("sleep"));
    QStringList stored;
    const std::optional<QList<SavedIdea>> decoded =
        StoredForm::decodeList<SavedIdea>(*app->defaults()->value("savedIdeas"));
    ASSERT_TRUE(decoded);
    for (const SavedIdea &saved : *decoded)
        stored.append(saved.keyword + u'/' + saved.country);
    EXPECT_EQ(stored, kept);
}

} // namespace
