// The owner of a state's engine requests, on a real app state with the project's engine and
// the recorded store answers: calls made of many, reads shared in a turn, and app ids in the
// form each request writes them.
#include "EngineAPI/CompetitorsAPI.h"
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/KeywordsAPI.h"
#include "EngineAPI/ListingAPI.h"
#include "EngineAPI/ResearchAPI.h"
#include "EngineAPI/StoreDataAPI.h"
#include "EngineAPI/TrackingAPI.h"
#include "Engine/EngineError.h"
#include "StateTestSupport.h"
#include "Support/HeldEngine.h"

#include <QSignalSpy>

#include <tuple>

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
        await(m_app->sync().syncNow(), 120);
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
    // track_keyword adding as it checks, and watch_sync (no notification centre here, so no
    // delivery).
    EXPECT_EQ(one, 2);
}

// However many keywords go in one call, each is added as its own call would add it: the first
// one refused ends the request with its own error, the ones before it stay tracked (and
// checked, when checked now), the ones after it are not added. The same keyword twice is
// tracked once.
TEST_F(EngineRequestsTest, ARefusedKeywordEndsTheRequestWithItsOwnError)
{
    const auto root = makeApp();
    const QString tooLong(101, u'k');
    const auto errorOf = [&](auto task) -> std::optional<EngineError> {
        try {
            await(std::move(task));
        } catch (const EngineError &error) {
            return error;
        }
        return std::nullopt;
    };
    const std::optional<EngineError> alone =
        errorOf(m_app->requests().track({tooLong}, ownApp, EngineRequests::RankCheck::AtNextSync));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->code(), "VALIDATION_FAILED");
    ASSERT_TRUE(await(m_app->requests().trackedKeywordNames(ownApp)).isEmpty());

    using Check = EngineRequests::RankCheck;
    struct Case {
        const char *name;
        Check check;
        QStringList keywords;
        std::optional<QString> message; // none: the one refused alone
        QSet<QString> tracked;
    };
    const std::vector<Case> cases{
        {"checked now, too long", Check::Now, {"first", tooLong, "after long"}, std::nullopt, {"first"}},
        {"at the next sync, too long", Check::AtNextSync, {"second", tooLong, "after long 2"}, std::nullopt, {"first", "second"}},
        {"checked now, blank", Check::Now, {"third", " ", "after blank"}, "The keyword is empty. Type a keyword to track.",
         {"first", "second", "third"}},
    };
    for (const Case &c : cases) {
        const std::optional<EngineError> refused = errorOf(m_app->requests().track(c.keywords, ownApp, c.check));
        ASSERT_TRUE(refused) << c.name;
        if (c.message) {
            EXPECT_EQ(refused->message(), *c.message) << c.name;
        } else {
            EXPECT_EQ(std::tuple(refused->code(), refused->message(), refused->hint()),
                      std::tuple(alone->code(), alone->message(), alone->hint()))
                << c.name << ": the error of that keyword's own call";
        }
        EXPECT_EQ(await(m_app->requests().trackedKeywordNames(ownApp)), c.tracked) << c.name;
    }
    QHash<QString, qsizetype> points;
    for (const TrackedKeyword &keyword : await(m_app->requests().trackedKeywords(ownApp)))
        points.insert(keyword.keyword, keyword.points.size());
    EXPECT_EQ(points, (QHash<QString, qsizetype>{{"first", 1}, {"second", 0}, {"third", 1}}));

    await(m_app->requests().track({"Fitness Tracker", "fitness tracker"}, ownApp));
    EXPECT_TRUE(await(m_app->requests().trackedKeywordNames(ownApp)).contains("fitness tracker"));
    EXPECT_EQ(await(m_app->requests().trackedKeywordNames(ownApp)).size(), 4);
}

// Checked now, the first keyword whose check fails ends the request: it stays tracked without
// a rank, and the keywords after it are not added.
TEST_F(EngineRequestsTest, TheFirstFailedCheckEndsTracking)
{
    const auto root = makeApp();
    EXPECT_THROW(await(m_app->requests().track({"fitness tracker", "broken feed", "pulse"}, ownApp)), EngineError);
    QHash<QString, qsizetype> points;
    for (const TrackedKeyword &keyword : await(m_app->requests().trackedKeywords(ownApp)))
        points.insert(keyword.keyword, keyword.points.size());
    EXPECT_EQ(points, (QHash<QString, qsizetype>{{"fitness tracker", 1}, {"broken feed", 0}}));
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

// Each request writes its app ids in the form its screen sends: decimal text (which survives
// past a double's exact integers) or an integer. The keyword discovery sheet adds keywords with
// the id as an integer where the tracking sheet writes text; both mean the same app.
TEST_F(EngineRequestsTest, EachRequestWritesItsAppIDsInItsOwnForm)
{
    using Form = EngineKeys::IDForm;
    const std::int64_t big = 9007199254740993; // past a double's exact integers
    const std::int64_t id = 4000000001;        // past 32 bits
    struct Row {
        const char *tool;
        JSONValue::Object arguments;
        Form form;
    };
    const std::vector<Row> rows{
        {"watch_add", TrackingAPI::arguments(TrackingAPI::KeywordsToWatch{{"a"}, big, "US"}), Form::Text},
        {"watch_add", TrackingAPI::arguments(TrackingAPI::WatchTarget::keywordOf("a", big, "US")), Form::Text},
        {"watch_add", TrackingAPI::arguments(TrackingAPI::WatchTarget::app(big, "US")), Form::Text},
        {"watch_add", TrackingAPI::arguments(TrackingAPI::KeywordsToWatch{{"a"}, id, "US", Form::Integer}), Form::Integer},
        {"watch_add", TrackingAPI::arguments(TrackingAPI::WatchTarget::keywordOf("a", id, "US", Form::Integer)), Form::Integer},
        {"track_keyword", TrackingAPI::arguments(TrackingAPI::KeywordsToCheck{{"a"}, big, "US"}), Form::Text},
        {"watch_sync", TrackingAPI::arguments(TrackingAPI::SyncRequest{{big + 2, big + 2}, "US"}), Form::Text},
        {"lint_listing", ListingAPI::arguments(ListingAPI::LintListingRequest{big, "en-US"}), Form::Text},
        {"get_app_details", StoreDataAPI::arguments(StoreDataAPI::AppDetailsRequest{big, "US", false}), Form::Text},
        {"discover_competitor_keywords", KeywordsAPI::arguments(KeywordsAPI::CompetitorKeywordsRequest{id, {id + 1}, "US", 5}), Form::Integer},
        {"list_competitor_changes", CompetitorsAPI::arguments(CompetitorsAPI::CompetitorChangesRequest{"US", 5, id, "", std::nullopt}), Form::Integer},
        {"new_competitor_action", CompetitorsAPI::arguments(CompetitorsAPI::NewCompetitorActionRequest{id, "US", CompetitorsAPI::NewCompetitorAction::Watch}), Form::Integer},
        {"get_product_profile", CompetitorsAPI::arguments(CompetitorsAPI::ProductProfileRequest{id, "US", false}), Form::Integer},
        {"update_product_profile", CompetitorsAPI::arguments(CompetitorsAPI::UpdateProductProfileRequest{id, "US", {}}), Form::Integer},
        {"get_country_chart_map", ResearchAPI::arguments(ResearchAPI::CountryChartMapRequest{id, {id + 1}, "top_free", "overall"}), Form::Integer},
    };
    for (const Row &row : rows) {
        const std::int64_t expected = row.form == Form::Text ? big : id;
        const JSONValue one = row.form == Form::Text ? JSONValue(QString::number(big)) : JSONValue(id);
        int seen = 0;
        for (const auto &[key, value] : row.arguments) {
            if (key == "app" || key.endsWith("app_id")) {
                EXPECT_EQ(value, one) << row.tool;
                EXPECT_EQ(EngineAnswer::appID(value), expected) << row.tool;
                ++seen;
            } else if (key.endsWith("app_ids") || key == "competitor_ids") {
                // Lists name other apps than the one asked about.
                ASSERT_FALSE(value.arrayValue().empty()) << row.tool;
                for (const JSONValue &each : value.arrayValue()) {
                    EXPECT_EQ(each.isString(), row.form == Form::Text) << row.tool;
                    EXPECT_TRUE(EngineAnswer::appID(each)) << row.tool;
                }
                ++seen;
            }
        }
        EXPECT_GE(seen, 1) << row.tool << ": no app id sent";
    }

    const auto root = makeApp();
    const std::int64_t large = 4000000001;
    await(m_app->requests().track({"fitness tracker"}, large, EngineRequests::RankCheck::AtNextSync,
                                  std::nullopt, Form::Integer));
    await(m_app->requests().track({"Fitness Tracker", "pulse"}, large, EngineRequests::RankCheck::AtNextSync));
    const TrackingAPI::WatchList list = await(m_app->requests().watchList());
    ASSERT_EQ(list.keywords.size(), 2) << "the integer and the text are one app";
    EXPECT_EQ(list.keywords[0], (TrackingAPI::WatchedKeyword{"fitness tracker", large, "US"}));
    EXPECT_EQ(list.keywords[1], (TrackingAPI::WatchedKeyword{"pulse", large, "US"}));
}

// A sender sends the request through the function given, with the arguments given and the
// function's defaults for the rest; a sender over a caller of a test's own sends through that.
TEST_F(EngineRequestsTest, ASenderSendsTheRequestWithTheArgumentsGivenAndDefaultsForTheRest)
{
    std::vector<EngineCall> seen;
    const EngineRequests::Sender door([&seen](EngineCall call) -> QCoro::Task<JSONValue> {
        seen.push_back(call);
        co_return JSONValue(JSONValue::Object{{"app", JSONValue::Object{}}});
    });
    ASSERT_TRUE(door.ref());
    EXPECT_FALSE(EngineRequests::SenderRef());

    await(door.call(ListingAPI::getMyListing, {ownApp, std::nullopt}));
    CancellationToken stop;
    stop.cancel();
    int reports = 0;
    const EngineCall::Progress progress = [&reports](qint64, qint64, const QString &) { ++reports; };
    const ListingAPI::SuggestRequest suggesting{ownApp, "en-US", "US", {}};
    await(door.call(ListingAPI::suggestMetadata, suggesting, stop, progress));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].tool, ListingAPI::MyListingRequest::tool);
    EXPECT_EQ(seen[0].arguments, ListingAPI::arguments(ListingAPI::MyListingRequest{ownApp, std::nullopt}));
    EXPECT_FALSE(seen[0].cancellation.isCancelled()) << "no cancellation given: the default";
    EXPECT_FALSE(seen[0].progress);
    EXPECT_EQ(seen[1].tool, ListingAPI::SuggestRequest::tool);
    EXPECT_EQ(seen[1].arguments, ListingAPI::arguments(suggesting));
    EXPECT_TRUE(seen[1].cancellation.isCancelled());
    ASSERT_TRUE(seen[1].progress);
    seen[1].progress(1, 2, "half");
    EXPECT_EQ(reports, 1);
}

// Whoever changes the watch list through the owner, it says so when the change has ended:
// every change as a change of the list, one of its apps as a change of the competitors too.
// A change the engine refused still says so, since the list is read again either way.
// A stand-in in the engine's place takes a state's calls as they were sent, counted as the
// engine's by the state that called: it answers when it likes, fails, or sees the call's
// cancellation. A state made with one is no tour, and its apps' states share it.
TEST_F(EngineRequestsTest, AStandInTakesTheStatesCallsCountedAsTheEngines)
{
    HeldEngine engine;
    const std::unique_ptr<AppState> root = makeStandInRoot(engine.caller());
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(root->isDemo());
    EXPECT_TRUE(app->requests().hasEngine());
    const std::size_t before = engine.calls().size();
    const std::int64_t counted = app->gateway().engineCalls();
    const std::int64_t rootCounted = root->gateway().engineCalls();

    CancellationToken stop;
    QCoro::Task<JSONValue> answered = app->requests().sender().callTool("first", {{"app_id", "1"}});
    QCoro::Task<JSONValue> failed = app->requests().sender().callTool("second", {});
    QCoro::Task<JSONValue> cancelled = app->requests().sender().callTool("third", {}, stop);
    ASSERT_EQ(engine.calls().size(), before + 3);
    EXPECT_EQ(app->gateway().engineCalls(), counted + 3);
    EXPECT_EQ(root->gateway().engineCalls(), rootCounted) << "counted by the state that called";
    EXPECT_EQ(engine.calls()[before].tool, "first");
    EXPECT_EQ(engine.arguments(before), json(R"({"app_id": "1"})"));

    engine.answer(before, R"({"ok": true})");
    EXPECT_EQ(await(std::move(answered)), json(R"({"ok": true})"));
    engine.fail(before + 1, EngineError::protocolError("lost"));
    EXPECT_THROW(await(std::move(failed)), EngineError);
    EXPECT_FALSE(engine.cancelled(before + 2));
    stop.cancel();
    EXPECT_TRUE(engine.cancelled(before + 2));
    EXPECT_THROW(await(std::move(cancelled)), CancellationError);

    // A call cancelled before it goes reaches nobody.
    CancellationToken early;
    early.cancel();
    EXPECT_THROW(await(app->requests().sender().callTool("fourth", {}, early)), CancellationError);
    EXPECT_EQ(engine.calls().size(), before + 3);
}

TEST_F(EngineRequestsTest, TheOwnerSaysWhatOfTheWatchListChanged)
{
    const auto root = makeApp();
    EngineRequests &requests = m_app->requests();
    QSignalSpy lists(&requests, &EngineRequests::watchListChanged);
    QSignalSpy competitors(&requests, &EngineRequests::competitorsChanged);
    const auto counts = [&] { return std::pair{int(lists.count()), int(competitors.count())}; };

    await(requests.track({"fitness tracker"}, ownApp, EngineRequests::RankCheck::AtNextSync));
    EXPECT_EQ(counts(), (std::pair{1, 0}));
    await(requests.untrack("fitness tracker", ownApp));
    EXPECT_EQ(counts(), (std::pair{2, 0}));
    await(requests.addCompetitor(competitor));
    EXPECT_EQ(counts(), (std::pair{3, 1}));
    EXPECT_EQ(await(requests.competitorIDs()), (QList<std::int64_t>{competitor}));
    await(requests.removeCompetitor(competitor));
    EXPECT_EQ(counts(), (std::pair{4, 2}));
    EXPECT_THROW(await(requests.track({QString(101, u'k')}, ownApp)), EngineError);
    EXPECT_EQ(counts(), (std::pair{5, 2}));
    const std::int64_t before = calls();
    EXPECT_TRUE(await(requests.competitorIDs()).isEmpty());
    EXPECT_EQ(calls(), before + 1) << "read again after the change";

    // The starter set-up stops at an app the store doesn't know; the one added before it stays,
    // and the change is said.
    EXPECT_THROW(await(requests.startTracking({"pulse"}, {competitor, 999999999}, ownApp)), EngineError);
    EXPECT_EQ(counts(), (std::pair{6, 3}));
    EXPECT_EQ(await(requests.competitorIDs()), (QList<std::int64_t>{competitor}));

    // Each change says what it touched, so a screen can tell whether it shows any of it.
    const auto said = [&](int index) { return lists.at(index).at(0).value<WatchListChange>(); };
    WatchListChange added{"US", ownApp, {"fitness tracker"}, {}, {}, {}};
    EXPECT_EQ(said(0), added);
    EXPECT_EQ(said(1), (WatchListChange{"US", ownApp, {}, {"fitness tracker"}, {}, {}}));
    EXPECT_EQ(said(2), (WatchListChange{"US", std::nullopt, {}, {}, {competitor}, {}}));
    EXPECT_EQ(competitors.at(0).at(0).value<WatchListChange>(), said(2));
    EXPECT_EQ(said(3), (WatchListChange{"US", std::nullopt, {}, {}, {}, {competitor}}));
    EXPECT_EQ(said(5), (WatchListChange{"US", std::nullopt, {}, {}, {competitor, 999999999}, {}}))
        << "everything it was asked to add";
    EXPECT_TRUE(said(0).changesKeywordsOf(ownApp, "us"));
    EXPECT_FALSE(said(0).changesKeywordsOf(ownApp, "DE"));
    EXPECT_FALSE(said(0).changesKeywordsOf(competitor, "US"));
    EXPECT_FALSE(said(2).changesKeywordsOf(ownApp, "US"));
    EXPECT_TRUE(said(3).changesAppsIn("US"));
    EXPECT_FALSE(said(3).changesAppsIn("GB"));
    EXPECT_FALSE(said(0).changesAppsIn("US"));

    // A start with no competitor to add says nothing of the apps. Its keywords' checks are
    // counted as pending before the change is said, so a screen following both loads once.
    std::optional<qint64> pendingWhenSaid;
    const QMetaObject::Connection watching = QObject::connect(&requests, &EngineRequests::watchListChanged, [&] {
        pendingWhenSaid = m_app->sync().pendingRankChecks();
    });
    await(requests.startTracking({"sleep"}, {}, ownApp));
    EXPECT_EQ(counts(), (std::pair{7, 3}));
    EXPECT_EQ(said(6), (WatchListChange{"US", ownApp, {"sleep"}, {}, {}, {}}));
    EXPECT_EQ(pendingWhenSaid, 1);
    ASSERT_TRUE(waitUntil([&] { return m_app->sync().pendingRankChecks() == 0; }));
    QObject::disconnect(watching);
}

// The chat's in-app tools go through the owner: counted with the state's other calls.
TEST_F(EngineRequestsTest, TheChatsToolCallsAreCountedWithTheRest)
{
    const auto root = makeApp();
    const std::int64_t before = calls();
    const JSONValue::Array tools = await(m_app->requests().toolDefinitions());
    EXPECT_TRUE(std::any_of(tools.begin(), tools.end(), [](const JSONValue &tool) {
        return tool["name"].string() == QString("watch_list");
    }));
    const EngineClient::TextResult listed = await(m_app->requests().callToolText("watch_list", {}));
    EXPECT_FALSE(listed.isError) << listed.text.toStdString();
    EXPECT_EQ(calls(), before + 2);
}

} // namespace
