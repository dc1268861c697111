// The owner of a state's engine requests, on a real app state with the project's engine and
// the recorded store answers: calls made of many, reads shared in a turn, requests cancelled by
// key, and app ids in their one wire encoding.
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/KeywordsAPI.h"
#include "EngineAPI/ListingAPI.h"
#include "EngineAPI/ResearchAPI.h"
#include "EngineAPI/StoreDataAPI.h"
#include "EngineAPI/TrackingAPI.h"
#include "Engine/EngineError.h"
#include "StateTestSupport.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const std::int64_t ownApp = 100000001;
const std::int64_t competitor = 200000002;

class EngineRequestsTest : public StateTest {
protected:
    EngineRequestsTest() { storeApps({ownApp}); }

    std::unique_ptr<AppState> makeApp()
    {
        auto root = makeRoot(true);
        m_app = root->appContext();
        return root;
    }

    std::int64_t calls() const { return m_app->gateway().engineCalls(); }

    AppState *m_app = nullptr;
};

// Tracking a sheet of keywords and syncing costs the same round trips for one keyword as for
// a hundred.
TEST_F(EngineRequestsTest, TrackingManyKeywordsThenSyncingTakesTheSameCallsForAnyNumber)
{
    const auto root = makeApp();
    const auto trackThenSync = [&](int count) {
        QStringList keywords;
        for (int k = 0; k < count; ++k)
            keywords.append(QString("batch %1 keyword %2").arg(count).arg(k));
        const std::int64_t before = calls();
        await(m_app->requests().track(keywords, ownApp), 120);
        await(m_app->syncNow(), 120);
        EXPECT_FALSE(m_app->sync().syncError()) << *m_app->sync().syncError();
        const QSet<QString> tracked = await(m_app->requests().trackedKeywordNames(ownApp));
        for (const QString &keyword : keywords)
            EXPECT_TRUE(tracked.contains(keyword)) << keyword.toStdString();
        return calls() - before - 1;
    };
    const std::int64_t one = trackThenSync(1);
    const std::int64_t ten = trackThenSync(10);
    const std::int64_t hundred = trackThenSync(100);
    EXPECT_EQ(ten, one);
    EXPECT_EQ(hundred, one);
    // watch_add, track_keyword and watch_sync (no notification centre here, so no delivery).
    EXPECT_EQ(one, 3);
}

// The keywords of one request go in one write: a blank one fails them all, and the same
// keyword twice is tracked once.
TEST_F(EngineRequestsTest, OneRequestsKeywordsAreAddedTogether)
{
    const auto root = makeApp();
    EXPECT_THROW(await(m_app->requests().track({"fine", " "}, ownApp)), EngineError);
    EXPECT_TRUE(await(m_app->requests().trackedKeywordNames(ownApp)).isEmpty());
    await(m_app->requests().track({"Fitness Tracker", "fitness tracker"}, ownApp));
    EXPECT_EQ(await(m_app->requests().trackedKeywordNames(ownApp)), QSet<QString>{"fitness tracker"});
}

// Two stores that read the watch list in one turn get one answer from one call; a change made
// through the owner, or a later turn, reads it again.
TEST_F(EngineRequestsTest, AReadAskedForTwiceInOneTurnIsServedByOneCall)
{
    const auto root = makeApp();
    await(m_app->requests().addCompetitor(competitor));
    await(m_app->requests().track({"fitness tracker"}, ownApp, EngineRequests::RankCheck::AtNextSync));

    const std::int64_t before = calls();
    auto competitors = m_app->requests().competitorIDs();
    auto names = m_app->requests().trackedKeywordNames(ownApp);
    EXPECT_EQ(await(std::move(competitors)), QList<std::int64_t>{competitor});
    EXPECT_EQ(await(std::move(names)), QSet<QString>{"fitness tracker"});
    EXPECT_EQ(calls() - before, 1);

    auto stale = m_app->requests().trackedKeywordNames(ownApp);
    auto adding = m_app->requests().track({"pulse"}, ownApp, EngineRequests::RankCheck::AtNextSync);
    auto fresh = m_app->requests().trackedKeywordNames(ownApp);
    await(std::move(adding));
    EXPECT_EQ(await(std::move(stale)), QSet<QString>{"fitness tracker"});
    EXPECT_EQ(await(std::move(fresh)), (QSet<QString>{"fitness tracker", "pulse"}))
        << "a read asked for after a change does not share the read before it";

    const std::int64_t later = calls();
    await(m_app->requests().competitorIDs());
    await(m_app->requests().competitorIDs());
    EXPECT_EQ(calls() - later, 2) << "each turn reads again";
}

// A request under a key is dropped when the next one under that key starts, or when the key is
// cancelled: its caller gets CancellationError, never the answer.
TEST_F(EngineRequestsTest, CancellingByKeyDropsTheAnswer)
{
    const auto root = makeApp();
    EngineRequests &requests = m_app->requests();
    const StoreDataAPI::AppDetailsRequest details{competitor, "US", false};

    auto first = StoreDataAPI::appDetails(requests.engineCaller(), details, requests.begin("details"));
    auto second = StoreDataAPI::appDetails(requests.engineCaller(), details, requests.begin("details"));
    auto other = StoreDataAPI::appDetails(requests.engineCaller(), details, requests.begin("other"));
    requests.cancel("other");
    EXPECT_THROW(await(std::move(first)), CancellationError);
    EXPECT_TRUE(await(std::move(second)).found);
    EXPECT_THROW(await(std::move(other)), CancellationError);
    requests.cancel("never begun");
    EXPECT_TRUE(await(StoreDataAPI::appDetails(requests.engineCaller(), details, requests.begin("other"))).found)
        << "a key is usable again after it was cancelled";
}

// Every typed request sends an app id as decimal text, and what the engine keeps and answers
// (a number) reads back as the same id.
TEST_F(EngineRequestsTest, AnAppIDHasOneEncodingAndRoundTripsThroughTheEngine)
{
    const std::int64_t id = 9007199254740993; // past a double's exact integers
    const QList<std::int64_t> ids{competitor, 300000003};
    const std::vector<std::pair<const char *, JSONValue::Object>> sent{
        {"watch_add", TrackingAPI::arguments(TrackingAPI::KeywordsToWatch{{"a"}, id, "US"})},
        {"track_keyword", TrackingAPI::arguments(TrackingAPI::KeywordsToCheck{{"a"}, id, "US"})},
        {"watch_sync", TrackingAPI::arguments(TrackingAPI::SyncRequest{ids, "US"})},
        {"discover_competitor_keywords", KeywordsAPI::arguments(KeywordsAPI::CompetitorKeywordsRequest{id, ids, "US", 5})},
        {"lint_listing", ListingAPI::arguments(ListingAPI::LintListingRequest{id, "en-US"})},
        {"get_app_details", StoreDataAPI::arguments(StoreDataAPI::AppDetailsRequest{id, "US", false})},
    };
    for (const auto &[tool, arguments] : sent) {
        for (const auto &[key, value] : arguments) {
            if (key == "app" || key.endsWith("app_id")) {
                EXPECT_EQ(value, JSONValue(QString::number(id))) << tool;
            } else if (key.endsWith("app_ids") || key == "competitor_ids") {
                EXPECT_EQ(value, EngineAnswer::idTexts(ids)) << tool;
            }
        }
    }

    const auto root = makeApp();
    const std::int64_t large = 4000000001; // past 32 bits
    await(m_app->requests().track({"fitness tracker"}, large, EngineRequests::RankCheck::AtNextSync));
    const TrackingAPI::WatchList list = await(m_app->requests().watchList());
    ASSERT_EQ(list.keywords.size(), 1);
    EXPECT_EQ(list.keywords[0], (TrackingAPI::WatchedKeyword{"fitness tracker", large, "US"}));
}

} // namespace
