// The tracking calls: what goes on the wire for each request, and how each answer is read.
#include "Engine/EngineClient.h"
#include "Engine/EngineError.h"
#include "EngineAPI/TrackingAPI.h"
#include "EngineAPI/ToolLimits.h"
#include "RecordingEngine.h"

#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// All the calls go through one recorder, and the table below is matched to them by index. A call
// added here needs its row at the same position in the table.
TEST(TrackingAPIRequests, EachRequestHasOneWireForm)
{
    RecordingEngine engine;
    const EngineCaller caller = engine.caller();
    using TrackingAPI::WatchTarget;
    // App ids are numbers on this side and strings on the wire: 42 leaves as "42". The kind is
    // sent too, which is how one target type serves both keywords and apps.
    await(TrackingAPI::watchAdd(caller, WatchTarget::keywordOf("focus timer", 42, "US")));
    await(TrackingAPI::watchRemove(caller, WatchTarget::app(7, "DE")));
    await(TrackingAPI::trackKeyword(caller, {"focus", 42, "GB"}));
    await(TrackingAPI::keywordHistory(caller, {"focus", 42, "US", 60}));
    await(TrackingAPI::watchSync(caller, {{42}, "US"}));
    await(TrackingAPI::watchList(caller));
    await(TrackingAPI::cancelBatch(caller, "sync-1"));

    const struct {
        const char *tool;
        const char *arguments;
    } expected[] = {
        {"watch_add", R"({"app_id":"42","country":"US","keyword":"focus timer","kind":"keyword"})"},
        {"watch_remove", R"({"app_id":"7","country":"DE","kind":"app"})"},
        {"track_keyword", R"({"app_id":"42","country":"GB","keyword":"focus"})"},
        {"get_keyword_history", R"({"app_id":"42","country":"US","keyword":"focus","limit":60})"},
        // The sync takes the user's apps as numbers, and runs as the batch "sync".
        {"watch_sync", R"({"own_app_ids":["42"],"own_country":"US"})"},
        {"watch_list", R"({})"},
        {"cancel_batch", R"({"batch_id":"sync-1"})"},
    };
    // The count is settled first because the loop indexes the recorded calls by the table's
    // length.
    ASSERT_EQ(engine.sent().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(engine.sent()[i].tool, expected[i].tool);
        EXPECT_EQ(engine.sent()[i].arguments, json(expected[i].arguments)) << expected[i].tool;
        // Both directions are checked: the sync must carry a batch key, and every other call in
        // the table must go without one.
        EXPECT_EQ(engine.sent()[i].batchKey.has_value(), QString(expected[i].tool) == "watch_sync");
    }
}

TEST(TrackingAPIAnswers, TheWatchListKeepsWhatItCanRead)
{
    // The entries cover the ways a record can be partly readable. A missing country becomes "US"
    // and "us" is put in upper case. An entry without a keyword or without an app id is dropped,
    // as is one whose id is not a number, such as "seven". The remaining entries survive a bad
    // neighbour.
    const TrackingAPI::WatchList list = TrackingAPI::decodeWatchList(json(R"({
        "keywords": [
            {"keyword": "focus", "app_id": 42, "country": "us", "added_at": "x", "extra": true},
            {"keyword": "timer", "app_id": "42"},
            {"keyword": 5, "app_id": 42},
            {"app_id": 42},
            {"keyword": "no app"},
            "not an object"
        ],
        "apps": [{"app_id": "7", "country": "DE", "label": "Rival"}, {"app_id": "seven"}, {"country": "US"}],
        "unknown": {"member": 1}
    })"));
    EXPECT_EQ(list.keywords, (QList<TrackingAPI::WatchedKeyword>{
                                 {"focus", 42, "US"}, {"timer", 42, "US"}, {"5", 42, "US"}}))
        << "a keyword written as a number is that number's text";
    EXPECT_EQ(list.apps, (QList<TrackingAPI::WatchedApp>{{7, "DE", QString("Rival")}}));
    // The lookup ignores the case of the country, so "us" finds all three keywords stored under
    // "US".
    EXPECT_EQ(list.keywordsOf(42, "us").size(), 3);
    EXPECT_EQ(list.appsIn("de"), (QList<std::int64_t>{7}));
    // Members of another type read as missing.
    EXPECT_EQ(TrackingAPI::decodeWatchList(json(R"({"keywords": {"a": 1}, "apps": "none"})")),
              TrackingAPI::WatchList{});
}

TEST(TrackingAPIAnswers, AnAnswerThatIsNotAnObjectFailsTheCall)
{
    RecordingEngine engine;
    engine.answerAll(json("[1, 2]"));
    // The call is expected to throw, so the lambda catches the exception and hands it on as a
    // pointer, which keeps it alive after the handler ends. An empty pointer means that nothing
    // was thrown.
    const auto failure = errorAs<EngineError>([&] {
        try {
            await(TrackingAPI::watchList(engine.caller()));
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    }());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), EngineError::Kind::ProtocolError);
    // The message has to name the tool, so that a failure can be traced to the call that caused
    // it.
    EXPECT_TRUE(failure->message().contains("watch_list"));
}

TEST(TrackingAPIAnswers, WatchAddCountsAlreadyWatchedAsWatched)
{
    // Only an explicit false counts as a refusal: a missing member or one of another type, such as
    // "yes", reads as added. The reason "already watched" turns a false into success and is then
    // dropped, while any other reason is kept for the caller.
    const struct {
        const char *answer;
        TrackingAPI::WatchAdded added;
    } cases[] = {
        {R"({"added": true})", {true, std::nullopt}},
        {R"({"added": false, "reason": "already watched"})", {true, std::nullopt}},
        {R"({"added": false, "reason": "The list is full."})", {false, QString("The list is full.")}},
        {R"({"added": false})", {false, std::nullopt}},
        {R"({"added": "yes"})", {true, std::nullopt}},
        {R"({})", {true, std::nullopt}},
    };
    for (const auto &[answer, added] : cases)
        EXPECT_EQ(TrackingAPI::decodeWatchAdded(json(answer)), added) << answer;
}

TEST(TrackingAPIAnswers, AHistoryIsTheAppsFirstSeriesOldestFirst)
{
    // The first series belongs to app 9 and is passed over. The second matches although its id is
    // the string "42", and the later series for 42 is ignored, so 4 January never appears. Of the
    // three points in the chosen series the one without a readable date is dropped, which leaves
    // two.
    const TrackedKeyword tracked = TrackingAPI::decodeHistory(json(R"({
        "series": [
            {"app_id": 9, "points": [{"ts": "2026-01-01T00:00:00Z", "position": 1}]},
            {"app_id": "42", "points": [
                {"ts": "2026-01-03T00:00:00.123Z", "position": "2"},
                {"ts": "not a date", "position": 3},
                {"ts": "2026-01-02T00:00:00Z", "results_checked": 50, "top3": ["A", 7, null], "unknown": 1}
            ]},
            {"app_id": 42, "points": [{"ts": "2026-01-04T00:00:00Z"}]}
        ],
        "volume_by_country": {"US": {"band": "high", "score": 80}, "DE": {"band": "low"}}
    })"), "focus", 42, "US");
    ASSERT_EQ(tracked.points.size(), 2);
    // The answer lists 3 January before 2 January, so the points must have been sorted by date for
    // this one to come first.
    EXPECT_EQ(tracked.points[0].date, QDateTime(QDate(2026, 1, 2), QTime(0, 0), Qt::UTC));
    // A point without a position stays in the history with no value, which is different from a
    // rank of zero: here 50 results were checked and the app's position was not given.
    EXPECT_EQ(tracked.points[0].position, std::nullopt);
    EXPECT_EQ(tracked.points[0].resultsChecked, 50);
    // Within the names a number becomes its text and a null is left out, so three entries give two
    // names.
    EXPECT_EQ(tracked.points[0].topNames, (QStringList{"A", "7"}));
    EXPECT_EQ(tracked.points[1].position, 2);
    // The volume is picked by the country that was asked for: "US" gives the high band, not the
    // low one listed for "DE".
    ASSERT_TRUE(tracked.volume);
    EXPECT_EQ(tracked.volume->band, "high");
    EXPECT_EQ(std::tuple(tracked.keyword, tracked.appID, tracked.country), std::tuple(QString("focus"), std::int64_t(42), QString("US")));

    const TrackedKeyword empty = TrackingAPI::decodeHistory(json(R"({"series": "none"})"), "x", 42, "US");
    EXPECT_TRUE(empty.points.isEmpty());
    EXPECT_EQ(empty.volume, std::nullopt);
}

TEST(TrackingAPIHistories, ManyKeywordsAreOneCallInTheOrderAsked)
{
    // The fake engine answers with the keyword's length as its position, which ties each history
    // to the keyword it was made for. For "keyword 999" that is 11.
    RecordingEngine engine([](const QString &, const JSONValue::Object &arguments) {
        return TrackingAPI::historyAnswer(arguments, [](const QString &keyword) {
            return JSONValue::object({{"series", JSONValue::array({JSONValue::object(
                {{"app_id", 42}, {"points", JSONValue::array({JSONValue::object(
                    {{"ts", "2026-01-01T00:00:00Z"}, {"position", JSONValue(double(keyword.size()))}})})}})})}});
        });
    });
    QStringList keywords;
    for (int k = 0; k < 1000; ++k)
        keywords.append(QString("keyword %1").arg(k));
    const QList<TrackedKeyword> histories =
        await(TrackingAPI::keywordHistories(engine.caller(), {keywords, 42, "US", 60}));
    EXPECT_EQ(engine.tools(), QStringList{"get_keyword_history"});
    // The size has to be right before index 999 is read.
    ASSERT_EQ(histories.size(), 1000);
    EXPECT_EQ(histories[999].keyword, "keyword 999");
    EXPECT_EQ(histories[999].points.value(0).position, 11);

    // None asked, none sent.
    engine.clear();
    // The recorder was cleared just before, so an empty record afterwards proves that this read
    // did not reach the engine.
    EXPECT_TRUE(await(TrackingAPI::keywordHistories(engine.caller(), {{}, 42, "US", 60})).isEmpty());
    EXPECT_TRUE(engine.sent().empty());

    // More than the engine takes in one call are split at its limit.
    const int most = ToolLimits::required("get_keyword_history", "keywords");
    // The added keywords are all the same text, and the result must still have one history for
    // each entry asked, so duplicates are not merged.
    keywords.append(QStringList(most, "extra"));
    EXPECT_EQ(await(TrackingAPI::keywordHistories(engine.caller(), {keywords, 42, "US", 60})).size(),
              keywords.size());
    // This is the division rounded up. The 1000 keywords fitted in one call above, so the limit is
    // at least 1000, and 1000 plus one full limit needs exactly two calls.
    EXPECT_EQ(engine.sent().size(), std::size_t((keywords.size() + most - 1) / most));
}

TEST(TrackingAPIHistories, AnAnswerCutAtTheSizeLimitIsAskedAgainInHalves)
{
    // The engine cuts any answer of more than two keywords.
    RecordingEngine engine([](const QString &, const JSONValue::Object &arguments) {
        const JSONValue answer = TrackingAPI::historyAnswer(arguments, [](const QString &) {
            return JSONValue::object({{"series", JSONValue::array({})}});
        });
        if (arguments.at("keywords").count() <= 2)
            return answer;
        // A cut answer carries no histories here, only the truncated mark, so the caller can get
        // its results only by asking again with fewer keywords.
        return JSONValue::object({{"histories", JSONValue::array({})}, {"meta", JSONValue::object({{"truncated", true}})}});
    });
    const QStringList keywords{"a", "b", "c", "d", "e"};
    const QList<TrackedKeyword> histories =
        await(TrackingAPI::keywordHistories(engine.caller(), {keywords, 42, "US", 60}));
    QStringList read;
    for (const TrackedKeyword &history : histories)
        read.append(history.keyword);
    // The order must survive the splitting, since callers match histories to the keywords they
    // asked for by position.
    EXPECT_EQ(read, keywords);
    QStringList runs;
    for (const RecordingEngine::Sent &sent : engine.sent())
        runs.append(QString::fromUtf8(sent.arguments["keywords"].serialize()));
    // The first half is rounded down and is read completely before the second. Five keywords split
    // into two and three; the two fit, the three are cut again and split into one and two. That
    // makes five calls, two of them cut.
    EXPECT_EQ(runs, (QStringList{R"(["a","b","c","d","e"])", R"(["a","b"])", R"(["c","d","e"])",
                                 R"(["c"])", R"(["d","e"])"}));
}

// Against the project's engine with a small answer limit: the histories come in as few calls
// as the limit allows, each history in exactly one answer, none of them cut.
TEST(TrackingAPIHistories, TheEnginesAnswersFollowEachOtherWithNoHistoryReadTwice)
{
    const std::optional<EngineLocator> locator = projectEngine();
    ASSERT_TRUE(locator) << "the project's engine was not found";
    TempDir data;
    ScopedEnv dataDir{"ORVANE_DATA_DIR", data.path().toUtf8()};
    const QString fixtures = sourceRoot() + "/engine/test/fixtures/store";
    constexpr qsizetype limit = 12000;
    auto client = std::make_shared<EngineClient>(*locator, 60, [fixtures] {
        return EngineLocator::Environment{{"ASO_STORE_FIXTURES", fixtures},
                                          {"ASO_MAX_RESPONSE_CHARS", QString::number(limit)}};
    });
    // One entry is kept for each call that asks for several keywords. The number asked and the
    // number answered are stored apart because an answer may cover only the first part of what was
    // asked.
    struct Turn {
        QString first;
        qsizetype asked = 0;
        qsizetype answered = 0;
        qsizetype characters = 0;
        bool cut = false;
    };
    auto turns = std::make_shared<std::vector<Turn>>();
    // This lambda is a coroutine, so its captures live in the lambda object and not in the running
    // task. The object must outlive each call made through it, which holds here because every call
    // is awaited while it is in scope. The call itself is taken by value and so belongs to the
    // coroutine.
    const EngineCaller engine = [client, turns](EngineCall call) -> QCoro::Task<JSONValue> {
        // Other tools and history reads of a single keyword pass through unrecorded. Without this
        // filter the single reads made for comparison below would be counted as turns.
        const bool many = call.tool == TrackingAPI::HistoriesRequest::tool && call.arguments.count("keywords");
        const qsizetype asked = many ? qsizetype(call.arguments.at("keywords").count()) : 0;
        const QString first = many ? call.arguments.at("keywords")[0].stringOr("") : QString();
        JSONValue answer = co_await client->call(call.tool, call.arguments);
        if (many)
            turns->push_back({first, asked, qsizetype(answer["histories"].count()),
                              qsizetype(answer.serialize().size()), TrackingAPI::truncated(answer)});
        co_return answer;
    };

    QStringList keywords;
    for (int k = 0; k < 40; ++k)
        keywords.append(QString("focus idea %1").arg(k));
    // Each round records one point for every keyword, so three rounds give the three points
    // expected of each history.
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(await(TrackingAPI::trackKeywords(engine, {keywords, 100000001, "US", false}, {}, {})).size(),
                  keywords.size());

    const QList<TrackedKeyword> histories =
        await(TrackingAPI::keywordHistories(engine, {keywords, 100000001, "US", 60}));
    ASSERT_EQ(histories.size(), keywords.size());
    for (qsizetype k = 0; k < keywords.size(); ++k) {
        EXPECT_EQ(histories[k].keyword, keywords[k]);
        EXPECT_EQ(histories[k].points.size(), 3) << keywords[k].toStdString();
        const TrackedKeyword single =
            await(TrackingAPI::keywordHistory(engine, {keywords[k], 100000001, "US", 60}));
        // A history read along with others must equal the one read alone, which shows that packing
        // many into an answer loses and alters no points.
        EXPECT_EQ(histories[k].points, single.points) << keywords[k].toStdString();
    }

    // With only one or two turns the checks on how the answers follow each other would prove
    // little.
    ASSERT_GT(turns->size(), 2u) << "the limit is meant to split the read";
    qsizetype answered = 0;
    qsizetype characters = 0;
    for (std::size_t i = 0; i < turns->size(); ++i) {
        const Turn &turn = (*turns)[i];
        EXPECT_FALSE(turn.cut) << "turn " << i;
        // The running total of answered histories is also the index of the next unread keyword. If
        // the first turn answered 15, the second must start at index 15: an earlier start would
        // read a history twice, a later one would skip some.
        EXPECT_EQ(turn.first, keywords.value(answered)) << "turn " << i << " starts where the last one ended";
        EXPECT_LE(turn.asked, keywords.size() - answered) << "turn " << i;
        EXPECT_LE(turn.characters, limit) << "turn " << i;
        // The last turn is exempt, since it holds whatever is left and may be small.
        if (i + 1 < turns->size()) {
            // With a limit of 12000 this asks for more than 9600 characters in every turn but the
            // last.
            EXPECT_GT(turn.characters, limit * 8 / 10) << "turn " << i << " is filled close to the limit";
            // Asking for more than fits lets the engine decide where the answer ends. It stops
            // after a whole history and the answer is not marked as truncated, so nothing needs to
            // be asked again.
            EXPECT_GT(turn.asked, turn.answered) << "turn " << i << " asks for more than fits";
        }
        answered += turn.answered;
        characters += turn.characters;
    }
    EXPECT_EQ(answered, keywords.size()) << "each history in one answer";
    // The total size is divided by the limit and rounded up, with one call to spare for the room
    // left at the end of answers. A total of 30000 characters would allow 3 + 1 = 4 calls.
    EXPECT_LE(qsizetype(turns->size()), (characters + limit - 1) / limit + 1)
        << "no more calls than the limit requires";
}

TEST(TrackingAPIHistories, EachPointKeepsItsOwnTopNamesWhereAnswersRepeatThem)
{
    // Repeats within a keyword and across keywords, the same names in another order, and a
    // point without any.
    const TrackingAPI::HistoriesRequest request{{"focus", "timer"}, 42, "US", 60};
    const QList<TrackedKeyword> histories = TrackingAPI::decodeHistories(json(R"({"histories": [
        {"keyword": "focus", "series": [{"app_id": 42, "points": [
            {"ts": "2026-01-01T00:00:00Z", "top3": ["Lumen", "Snap", "Pixel"]},
            {"ts": "2026-01-02T00:00:00Z", "top3": ["Lumen", "Snap", "Pixel"]},
            {"ts": "2026-01-03T00:00:00Z", "top3": ["Snap", "Lumen", "Pixel"]},
            {"ts": "2026-01-04T00:00:00Z"},
            {"ts": "2026-01-05T00:00:00Z", "top3": ["Lumen", "Snap", "Pixel"]}
        ]}]},
        {"keyword": "timer", "series": [{"app_id": 42, "points": [
            {"ts": "2026-01-01T00:00:00Z", "top3": ["Lumen", "Snap"]},
            {"ts": "2026-01-02T00:00:00Z", "top3": ["Snap", "Lumen", "Pixel"]}
        ]}]}
    ]})"), request);
    ASSERT_EQ(histories.size(), 2);
    const QStringList first{"Lumen", "Snap", "Pixel"};
    const QStringList swapped{"Snap", "Lumen", "Pixel"};
    const struct {
        int keyword;
        int point;
        // Each row is a keyword index, a point index and the names expected there. The rows cover
        // a repeat in the next point, a repeat after a point without names, the same names in
        // another order, and a shorter list that begins like a longer one.
        QStringList names;
    } expected[] = {
        {0, 0, first}, {0, 1, first}, {0, 2, swapped}, {0, 3, {}}, {0, 4, first},
        {1, 0, {"Lumen", "Snap"}}, {1, 1, swapped},
    };
    for (const auto &[keyword, point, names] : expected)
        EXPECT_EQ(histories[keyword].points.value(point).topNames, names) << keyword << " " << point;

    // Changing one point's names later leaves every other point that named the same apps as it was.
    QList<TrackedKeyword> changed = histories;
    // The point is copied out, changed and put back, so the edit reaches the list only through the
    // replacement.
    RankPoint renamed = changed[0].points[1];
    renamed.topNames[0] = "Focus Pro";
    changed[0].points.replace(1, renamed);
    RankPoint shortened = changed[1].points[1];
    // This point had the same names as the third point of the other keyword, so shortening it
    // tests sharing across keywords.
    shortened.topNames.removeLast();
    changed[1].points.replace(1, shortened);
    EXPECT_EQ(changed[0].points[1].topNames, (QStringList{"Focus Pro", "Snap", "Pixel"}));
    EXPECT_EQ(changed[0].points[0].topNames, first);
    EXPECT_EQ(changed[0].points[4].topNames, first);
    EXPECT_EQ(changed[0].points[2].topNames, swapped);
    EXPECT_EQ(changed[1].points[1].topNames, (QStringList{"Snap", "Lumen"}));
    // The list that was decoded first must be untouched as well, although the changed one began as
    // a copy of it.
    EXPECT_EQ(histories[0].points[1].topNames, first);
    EXPECT_EQ(histories[1].points[1].topNames, swapped);
}

TEST(TrackingAPIHistories, AKeywordTheAnswerLeavesOutHasNoPoints)
{
    const TrackingAPI::HistoriesRequest request{{"focus", "Timer", "gone"}, 42, "US", 60};
    // The answer gives the keywords in another order than the request, writes "Timer" in lower
    // case, leaves one out and holds an element that is no object. Histories are therefore matched
    // by keyword without regard to case, not by position.
    const QList<TrackedKeyword> histories = TrackingAPI::decodeHistories(json(R"({"histories": [
        {"keyword": "timer", "series": [{"app_id": 42, "points": [{"ts": "2026-01-01T00:00:00Z", "position": 2}]}]},
        {"keyword": "focus", "series": [{"app_id": 42, "points": [{"ts": "2026-01-01T00:00:00Z", "position": 1}]}]},
        "junk"
    ]})"), request);
    // The result follows the request: three keywords asked give three histories, in that order.
    ASSERT_EQ(histories.size(), 3);
    EXPECT_EQ(histories[0].points.value(0).position, 1);
    // The spelling is the one asked for, not the one in the answer.
    EXPECT_EQ(histories[1].keyword, "Timer");
    EXPECT_EQ(histories[1].points.value(0).position, 2);
    EXPECT_TRUE(histories[2].points.isEmpty());
}

TEST(SyncSummaryOfAnswer, CountsEventsAndDetails)
{
    // An answer without any members is still a valid summary, with every count at zero.
    const SyncSummary empty = TrackingAPI::decodeSync(JSONValue::parse(QByteArray("{}")));
    EXPECT_EQ(std::tuple(empty.appsChecked, empty.keywordsChecked, empty.failures, empty.events.size()),
              std::tuple(0, 0, 0, 0));
    const SyncSummary summary = TrackingAPI::decodeSync(JSONValue::parse(QByteArray(
        R"({"apps":{"checked":3,"not_found":[1,2]},"keywords":{"checked":"4","failed":[1,2,3]},"events":[{"subject":"x"}]})")));
    // Failures add up both lists: two apps not found and three failed keywords make five.
    EXPECT_EQ(summary.failures, 5);
    EXPECT_EQ(summary.appsChecked, 3);
    ASSERT_EQ(summary.events.size(), 1);
    // An event that names no type is read as a "change", and a missing country as empty text.
    EXPECT_EQ(summary.events[0].type, "change");
    EXPECT_EQ(summary.events[0].country, "");

    // A from/to or old/new pair becomes an arrow, with a dash for null. Any other object lists its
    // members in character order, which puts "B" before "a", and shows a boolean or a nested
    // object as "…". A detail that is no object, or an empty one, gives no text.
    const std::pair<const char *, const char *> details[] = {
        {R"({"from":"3","to":7})", "3 → 7"},
        {R"({"from":null,"to":"x"})", "— → x"},
        {R"({"old":"2.0","new":"2.1"})", "2.0 → 2.1"},
        {R"({"b":1,"a":"x","c":{},"B":true})", "B: …, a: x, b: 1, c: …"},
        {R"("plain text")", ""},
        {R"({})", ""},
    };
    for (const auto &[detail, text] : details)
        EXPECT_EQ(TrackingAPI::eventDetailText(JSONValue::parse(QByteArray(detail))), QString::fromUtf8(text)) << detail;
    // An event without a detail is treated like one with an empty detail.
    EXPECT_EQ(TrackingAPI::eventDetailText(std::nullopt), "");
}

} // namespace
