// The Discover tab's store: one keyword's analysis, the comparison batch, tracking from the
// tab and the competitor keyword ideas, against the project's engine with the recorded
// store answers, and against a stand-in where the engine cannot give a case.
#include "Chat/ChatStore.h"
#include "Keywords/Discover/SuggestionsPanel.h"
#include "ResearchFixture.h"
#include "Support/ToolCalls.h"

#include <QFile>
#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace std::chrono_literals;

namespace {

// The name expected for the selected app in notices, chat context and chat request. Its digits are
// the same app id that the tests expect as a number in the arguments sent.
const QString ownName = QStringLiteral("App 100000001");

// Wraps plain keywords in the shape the store reads from "get_keyword_suggestions", so {"one"}
// becomes {"suggestions": [{"keyword": "one"}]}. An empty list still yields a "suggestions" key
// with nothing in it, which differs from an answer without the key.
JSONValue suggestionsOf(const QStringList &keywords)
{
    JSONValue::Array entries;
    for (const QString &keyword : keywords)
        entries.push_back(JSONValue::object({{"keyword", keyword}}));
    return JSONValue::object({{"suggestions", JSONValue(std::move(entries))}});
}

// Builds comparison rows k0, k1, k2 and so on, with the index as the opportunity value. These
// names match none of the keywords the tests send, so a count that comes out right shows that the
// store counts rows and does not pair them with keywords. A count of 0 gives an empty list.
JSONValue rowsOf(int count)
{
    JSONValue::Array rows;
    for (int index = 0; index < count; ++index)
        rows.push_back(JSONValue::object({{"keyword", QString("k%1").arg(index)}, {"opportunity_heuristic", index}}));
    return JSONValue(std::move(rows));
}

// An element that is not text becomes "?" and keeps its place. A wrong type therefore shows up as
// a difference in the compared list, where skipping it would shift or hide it.
QStringList textsOf(const JSONValue &array)
{
    QStringList texts;
    for (const JSONValue &element : array.arrayValue())
        texts.append(element.stringOr("?"));
    return texts;
}

class Research : public ResearchTest {
protected:
    // Looks the mood up again on each call, so an expectation before a run and one after it each
    // see the state of that moment.
    BotMood tuneMood() { return app().moods().moods().at(Bot::Tune).mood; }

    // A stand-in whose analysis and related searches succeed, the latter with `related`.
    AppState &makeAnsweringApp(QStringList related = {})
    {
        // The handler is kept by the app and runs after this method has returned, so `related` is
        // captured by value; a reference to the parameter would dangle. The analysis echoes the
        // keyword and country it was sent, which lets a test read from the result what was asked.
        // Both arguments must be present, as at() does not accept a missing key.
        return makeStandInApp([related](const QString &tool, const JSONValue::Object &arguments) {
            if (tool == "analyze_keyword")
                return JSONValue::object({{"keyword", arguments.at("keyword")},
                                          {"country", arguments.at("country")},
                                          {"apps", JSONValue::array({})}});
            if (tool == "get_keyword_suggestions")
                return suggestionsOf(related);
            // Tools the test is not about get an empty object and no exception, so they cannot put
            // an error into the store.
            return JSONValue(JSONValue::Object{});
        });
    }
};

// MARK: Analysis

TEST_F(Research, AnalysesTheTrimmedLowerCasedQueryAndStaysBusyHalfASecond)
{
    makeEngineApp();
    KeywordDiscoverStore &research = makeStore();
    research.setQuery("  Fitness Tracker\t");
    // The task is deliberately not awaited. The coroutine runs up to its first suspension inside
    // this call, so the loading state and the mood can be checked on the very next lines, before
    // an answer has arrived.
    research.analyze();
    EXPECT_TRUE(research.loading());
    EXPECT_TRUE(research.busy());
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Thinking));

    // Waiting here does not move the test clock. The results therefore appear while the run still
    // counts as loading, which separates the arrival of the answer from the end of the half
    // second.
    ASSERT_TRUE(waitUntil([&] { return research.analysis().has_value(); }));
    const KeywordsAPI::KeywordAnalysis analysis = *research.analysis();
    EXPECT_EQ(analysis.keyword, QString("fitness tracker"));
    EXPECT_EQ(analysis.country, QString("US"));
    EXPECT_FALSE(analysis.apps.empty());
    EXPECT_EQ(research.suggestions(), (QStringList{"fitness tracker app", "fitness tracker free",
                                                   "fitness tracker watch", "fitness tracker for women"}));
    EXPECT_TRUE(research.loading()) << "the engine has answered, but half a second has not passed";
    // 499 ms and then 1 ms pin the minimum to exactly 500 ms: ending earlier fails the check
    // between the two steps, and ending later fails the wait after them.
    clock->advance(499ms);
    EXPECT_TRUE(research.loading());
    clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !research.loading(); }));
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Done));
    EXPECT_EQ(research.error(), std::nullopt);
    EXPECT_EQ(research.query(), "  Fitness Tracker\t") << "the field keeps the text as typed";

    // A keyword too long to search for is refused with the limit, and the analysis before it
    // goes: its results under the error would read as this keyword's.
    research.setQuery(QString(101, u'a'));
    // 101 characters is one more than the limit, the smallest length that is refused.
    finish(research.analyze());
    ASSERT_TRUE(research.error());
    EXPECT_TRUE(research.error()->contains("100")) << research.error()->toStdString();
    EXPECT_EQ(research.analysis(), std::nullopt);
    EXPECT_TRUE(research.suggestions().isEmpty());
    // A refused run ends in Idle and a successful one in Done, so the mood tells the two endings
    // apart even though loading is false after both.
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Idle));
}

// The analysed keyword is removed by exact comparison with its trimmed, lower-cased form. For the
// query " Habit Tracker " the entry "habit tracker" goes, while "Habit Tracker" differs in case
// and stays as a suggestion.
TEST_F(Research, RelatedSearchesLeaveOutOnlyTheAnalysedKeywordItself)
{
    makeAnsweringApp({"habit tracker", "Habit Tracker", "habit app"});
    KeywordDiscoverStore &research = makeStore();
    research.setQuery(" Habit Tracker ");
    finish(research.analyze());

    EXPECT_EQ(research.suggestions(), (QStringList{"Habit Tracker", "habit app"}));
    ASSERT_EQ(callsOf("analyze_keyword").size(), 1u);
    // The whole argument object is compared, so an extra or missing argument fails as well as a
    // wrong value. The keyword goes out normalised although the query holds spaces and capitals.
    EXPECT_EQ(JSONValue(callsOf("analyze_keyword")[0].arguments),
              JSONValue::object({{"keyword", "habit tracker"}, {"country", "US"}, {"top_n", 15}}));
    ASSERT_EQ(callsOf("get_keyword_suggestions").size(), 1u);
    EXPECT_EQ(JSONValue(callsOf("get_keyword_suggestions")[0].arguments),
              JSONValue::object({{"seeds", JSONValue::array({"habit tracker"})}, {"country", "US"}, {"limit", 30}}));

    // Elements without a text keyword are skipped; an answer without a list gives none.
    makeStandInApp([](const QString &tool, const JSONValue::Object &) {
        // Four elements, of which three are unusable: a number as keyword, an object without a
        // keyword, and a bare string. The store has to step over them without giving up the list,
        // which leaves "kept".
        if (tool == "get_keyword_suggestions")
            return JSONValue::object({{"suggestions", JSONValue::array({JSONValue::object({{"keyword", 7}}), JSONValue::object({}),
                                                                        "plain", JSONValue::object({{"keyword", "kept"}})})}});
        // The analysis itself gets an empty object here. That is still a successful run, otherwise
        // the suggestions checked below would not have been published.
        return JSONValue::object({});
    });
    KeywordDiscoverStore &again = makeStore();
    again.setQuery("x");
    finish(again.analyze());
    EXPECT_EQ(again.suggestions(), QStringList{"kept"});
}

// One run makes two calls and publishes their results together. If either call fails, both old
// results stay, so the analysis and the related searches on screen belong to the same keyword.
TEST_F(Research, EitherFailedCallKeepsThePreviousAnalysis)
{
    // Each call takes its turn as the failing one. The second round is the subtler: the analysis
    // of "second" gets a good answer, and still it must not replace that of "first".
    for (const QString failing : {"analyze_keyword", "get_keyword_suggestions"}) {
        SCOPED_TRACE(failing.toStdString());
        // The handler holds this flag by reference, so the test can let the first run succeed and
        // then switch to failure without building another app, which would lose the analysis to be
        // kept.
        bool fail = false;
        makeStandInApp([&fail, failing](const QString &tool, const JSONValue::Object &arguments) {
            if (fail && tool == failing)
                throw EngineError::tool("The store is busy.");
            if (tool == "get_keyword_suggestions")
                return suggestionsOf({"one"});
            return JSONValue::object({{"keyword", arguments.at("keyword")}});
        });
        KeywordDiscoverStore &research = makeStore();
        research.setQuery("first");
        finish(research.analyze());
        // This is a copy taken before the second run. Comparing with it later shows that the
        // stored analysis is unchanged in value, not merely present.
        const std::optional<KeywordsAPI::KeywordAnalysis> first = research.analysis();
        ASSERT_TRUE(first);

        fail = true;
        research.setQuery("second");
        finish(research.analyze());
        // A failed call keeps the earlier analysis, unlike a keyword over the length limit, which
        // is refused before sending and clears the earlier results.
        EXPECT_EQ(research.error(), QString("The store is busy."));
        EXPECT_EQ(research.analysis(), first) << "an analysis without its related searches is dropped";
        EXPECT_EQ(research.suggestions(), QStringList{"one"});
        EXPECT_EQ(tuneMood(), BotMood(BotMood::Idle));
        EXPECT_FALSE(research.loading());
    }
}

// The length is checked before the engine is asked. The test counts the analysis calls that reach
// the handler to show that a keyword over the limit causes none, and checks separately that a
// refusal by the engine also offers no retry.
TEST_F(Research, AKeywordTooLongToSearchIsRefusedWithTheLimitAndNoRetry)
{
    // Counted on entry to the handler, before it may throw, so a call that the engine refuses is
    // included.
    int analyses = 0;
    bool refuse = false;
    makeStandInApp([&](const QString &tool, const JSONValue::Object &arguments) {
        if (tool == "analyze_keyword") {
            ++analyses;
            // This failure carries a code, unlike the plain tool errors in the other tests. The
            // same input would be refused again, which is why retryHelps() is expected to be false
            // afterwards.
            if (refuse)
                throw EngineError::toolFailure("VALIDATION_FAILED", "The argument \"keyword\" is not allowed.");
        }
        if (tool == "get_keyword_suggestions")
            return suggestionsOf({"one"});
        return JSONValue::object({{"keyword", arguments.at("keyword")}});
    });
    KeywordDiscoverStore &research = makeStore();
    research.setQuery("first");
    finish(research.analyze());
    ASSERT_TRUE(research.analysis());
    EXPECT_FALSE(research.retryHelps()) << "no failure";

    const struct {
        int length;
        bool refused;
    } cases[] = {{100, false}, {101, true}, {500, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        // Each case is measured against the count just before it. After "first" the count is 1,
        // the 100-character keyword raises it to 2, and the keywords of 101 and 500 characters
        // leave it at 2.
        const int before = analyses;
        research.setQuery(QString(c.length, u'k'));
        finish(research.analyze());
        if (!c.refused) {
            EXPECT_EQ(research.error(), std::nullopt);
            EXPECT_EQ(analyses, before + 1);
            continue;
        }
        EXPECT_EQ(analyses, before) << "nothing is sent";
        EXPECT_EQ(research.error(), QString("This keyword is too long: App Store search takes at most 100 "
                                            "characters. Shorten it, then try again."));
        EXPECT_FALSE(research.retryHelps());
        EXPECT_EQ(research.analysis(), std::nullopt) << "the last keyword's results go";
        EXPECT_TRUE(research.suggestions().isEmpty());
    }
    // An emoji is one character, as the engine counts.
    research.setQuery(QString(99, u'k') + QString::fromUtf8("\U0001F3C3"));
    // The keyword has 99 letters and one emoji outside the basic plane. QString stores that emoji
    // as two units, so size() gives 101 while the number of code points is 100. A limit based on
    // size() would wrongly refuse it.
    finish(research.analyze());
    EXPECT_EQ(research.error(), std::nullopt);

    // What the engine refuses as it stands offers no retry; a busy store does.
    refuse = true;
    research.setQuery("second");
    finish(research.analyze());
    ASSERT_TRUE(research.error());
    EXPECT_FALSE(research.retryHelps());
}

// Four kinds of run share one error slot. For each kind the test fails twice in a row, then lets
// an analysis succeed, so it covers both telling equal failures apart and clearing the error
// whichever run set it.
TEST_F(Research, EveryFailureOfARunIsANewOneAndTheNextRunClearsIt)
{
    // The same refusal twice is two failures (the banner shows again); whichever run comes
    // next starts without it.
    using Start = std::function<QCoro::Task<>(KeywordDiscoverStore &)>;
    // Every run is wrapped in the same function type, so one loop can drive them all. A new kind
    // of run that reports through the shared error can be added as one more row.
    const struct {
        const char *name;
        Start start;
    } runs[] = {
        {"analysis", [](KeywordDiscoverStore &store) { return store.analyze(); }},
        {"comparison", [](KeywordDiscoverStore &store) { return store.compareAll(); }},
        {"tracking", [](KeywordDiscoverStore &store) { return store.track({"focus"}); }},
        {"removal", [](KeywordDiscoverStore &store) { return store.untrack("focus"); }},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        bool fail = true;
        makeStandInApp([&fail](const QString &tool, const JSONValue::Object &arguments) {
            if (fail)
                throw EngineError::tool("The store is busy.");
            if (tool == "get_keyword_suggestions")
                return suggestionsOf({});
            // Of these runs not all send a "keyword" argument, so its presence is tested before
            // at() reads it; a call without one gets a null keyword back.
            return JSONValue::object({{"keyword", arguments.contains("keyword") ? arguments.at("keyword") : JSONValue()}});
        });
        KeywordDiscoverStore &research = makeStore();
        research.setQuery("focus");
        finish(run.start(research));
        // Copied by value, because the next run replaces the stored error and both occurrences are
        // needed for the comparison below.
        const std::optional<ScreenError> first = research.researchError();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->text, "The store is busy.");
        finish(run.start(research));
        const std::optional<ScreenError> second = research.researchError();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->text, first->text);
        // The texts are equal, so the occurrence is the only thing that tells a listener that a
        // new failure happened. If it were reused, the second refusal would look like the first
        // one still standing.
        EXPECT_NE(second->occurrence, first->occurrence);
        EXPECT_FALSE(research.busy());

        fail = false;
        // Not awaited, so the next check sees the moment right after the start. The error must
        // already be gone then, before the new run has any answer.
        research.analyze();
        EXPECT_EQ(research.error(), std::nullopt) << "cleared as the next run starts";
        EXPECT_TRUE(research.loading());
        ASSERT_TRUE(runUntil([&] { return !research.loading(); }));
        EXPECT_EQ(research.error(), std::nullopt);
        EXPECT_EQ(research.analysis()->keyword, QString("focus"));
    }
}

// Loading state and results are kept per storefront, and a run writes to the storefront it began
// in, not to the one shown when it ends. The engine delay makes the switch happen while the US run
// is under way.
TEST_F(Research, EachStorefrontKeepsItsOwnAnalysisAndARunLandsWhereItStarted)
{
    // Slow enough that the storefront changes while the first analysis runs.
    makeEngineApp({{"ASO_STORE_FIXTURE_DELAY_MS", "100"}});
    KeywordDiscoverStore &research = makeStore();
    research.setQuery("fitness tracker");
    // Showing the store with a query and no analysis is enough to begin a run; analyze() is not
    // called here.
    research.start();
    EXPECT_TRUE(research.loading());

    app().navigation().setStorefront("DE");
    // The US run is still going at this point. A single loading flag for the whole store would
    // still read true here.
    EXPECT_FALSE(research.loading()) << "DE has its own, idle slots";
    EXPECT_EQ(research.analysis(), std::nullopt);
    // DE has no analysis, so the change starts one there.
    ASSERT_TRUE(waitUntil([&] { return research.loading(); }));
    // The country distinguishes the two overlapping runs: if the US answer were written to the
    // visible slots, this analysis would carry "US".
    ASSERT_TRUE(runUntil([&] { return !research.loading() && research.analysis(); }));
    EXPECT_EQ(research.analysis()->country, QString("DE"));

    app().navigation().setStorefront("US");
    // The US result arrived in its own slots although DE was selected in the meantime, so going
    // back finds a US analysis and not the one from DE.
    ASSERT_TRUE(runUntil([&] { return !research.loading() && research.analysis(); }));
    EXPECT_EQ(research.analysis()->country, QString("US"));

    // Back in DE: its kept analysis shows, and nothing runs again.
    app().navigation().setStorefront("DE");
    // Gives an automatic run the chance to begin before loading is checked. Without this turn of
    // the event loop the check could pass just because the run had not started yet.
    settle();
    EXPECT_FALSE(research.loading());
    EXPECT_EQ(research.analysis()->country, QString("DE"));
}

// Traces which events begin an analysis by counting "analyze_keyword" calls: 1 for the handed-over
// keyword, 2 after a request while shown, 3 for a storefront without results. Everything after
// that must leave the count at 3.
TEST_F(Research, AHandedOverKeywordIsTakenOnceAndAnErrorShownStopsAutomaticRuns)
{
    bool fail = false;
    makeStandInApp([&fail](const QString &tool, const JSONValue::Object &arguments) {
        if (fail && tool == "analyze_keyword")
            throw EngineError::tool("No connection.");
        return JSONValue::object({{"keyword", arguments.contains("keyword") ? arguments.at("keyword") : JSONValue()}});
    });
    // The request is made before a store exists and is also written to the saved settings. Taking
    // it has to clear both places, or the same keyword would be handed over again later.
    app().navigation().setKeywordRequest("Step Counter");
    ASSERT_TRUE(app().defaults()->contains("request.keywordRequest"));
    const auto analyses = [&] { return callsOf("analyze_keyword").size(); };

    KeywordDiscoverStore &research = makeStore();
    // Two reasons to analyse meet here: the waiting request and the absence of an analysis. They
    // must lead to a single call, and since the coroutine starts at once the count can be read
    // without waiting.
    research.start();
    EXPECT_EQ(research.query(), "Step Counter");
    EXPECT_EQ(app().navigation().keywordRequest(), std::nullopt);
    EXPECT_FALSE(app().defaults()->contains("request.keywordRequest"));
    EXPECT_EQ(analyses(), 1u) << "the request's analysis, and no second one on appearing";
    EXPECT_EQ(JSONValue(callsOf("analyze_keyword")[0].arguments)["keyword"].string(), QString("step counter"));
    ASSERT_TRUE(runUntil([&] { return !research.loading(); }));

    // Shown again with an analysis: nothing runs.
    research.stop();
    research.start();
    EXPECT_EQ(analyses(), 1u);

    // A request while shown is taken at once.
    app().navigation().setKeywordRequest("pulse");
    ASSERT_TRUE(waitUntil([&] { return analyses() == 2; }));
    EXPECT_EQ(research.query(), "pulse");
    ASSERT_TRUE(runUntil([&] { return !research.loading(); }));

    // A storefront without an analysis analyses the query by itself; once it failed, neither
    // appearing nor coming back to it runs again.
    fail = true;
    app().navigation().setStorefront("GB");
    ASSERT_TRUE(waitUntil([&] { return analyses() == 3; }));
    ASSERT_TRUE(runUntil([&] { return !research.loading(); }));
    EXPECT_EQ(research.error(), QString("No connection."));
    research.stop();
    research.start();
    // US still has the analysis of "pulse", so coming here starts nothing. GB has no analysis but
    // shows an error, and that error is what stops the automatic run on the way back; without it
    // GB would look merely empty.
    app().navigation().setStorefront("US");
    settle();
    app().navigation().setStorefront("GB");
    settle();
    EXPECT_EQ(analyses(), 3u);

    // An empty query never analyses by itself.
    research.setQuery("");
    // FR has neither an analysis nor an error, so the empty query is the one remaining reason for
    // not running. The direct call to analyzeIfEmpty() below checks the same guard without a
    // change of storefront.
    app().navigation().setStorefront("FR");
    settle();
    research.analyzeIfEmpty();
    EXPECT_EQ(analyses(), 3u);
}

// The state of a run lives with the app, not with the store object, so a second store made halfway
// through picks up the loading flag, the results and the query. The same sharing lets the end of
// the run reach the second store's change signal.
TEST_F(Research, ARunOutlivesItsScreenAndAnnouncesOncePerTurn)
{
    makeAnsweringApp({"one", "two"});
    KeywordDiscoverStore &first = makeStore();
    QSignalSpy changes(&first, &KeywordDiscoverStore::changed);
    first.setQuery("focus");
    first.analyze();
    // Writes made during the call just mark a change as pending. Listeners are told from the event
    // loop, so they do not read a half-updated store.
    EXPECT_EQ(changes.count(), 0) << "announced from the event loop, not inside the writes";
    settle();
    EXPECT_EQ(changes.count(), 1) << "a run's many writes in one turn are one change";

    // The screen is rebuilt while the pause still runs: the new store finds the run's state,
    // and the run ends into the same slots.
    KeywordDiscoverStore &second = makeStore();
    // Attached before the run ends, so the count checked at the end comes from changes this second
    // store announces itself.
    QSignalSpy secondChanges(&second, &KeywordDiscoverStore::changed);
    EXPECT_TRUE(second.loading());
    EXPECT_EQ(second.analysis()->keyword, QString("focus"));
    EXPECT_EQ(second.suggestions(), (QStringList{"one", "two"}));
    EXPECT_EQ(second.query(), "focus");
    // The query is stored as a setting, which is how the second store comes to hold "focus"
    // although it was set on the first.
    EXPECT_EQ(app().defaults()->value("lastKeywordQuery"), JSONValue("focus")) << "the app's own setting";
    EXPECT_FALSE(second.discoveryPresented());
    ASSERT_TRUE(runUntil([&] { return !second.loading(); }));
    EXPECT_EQ(tuneMood(), BotMood(BotMood::Done));
    ASSERT_TRUE(waitUntil([&] { return secondChanges.count() >= 1; })) << "the screen redraws when the run ends";

    // The table's order is the app's, whatever the storefront.
    const QList<BulkSort> byKeyword{{BulkSort::Key::Keyword, true}};
    EXPECT_EQ(second.bulkSort(), (QList<BulkSort>{{BulkSort::Key::Opportunity, false}}));
    second.setBulkSort(byKeyword);
    // Sort order and analysis are checked side by side after the switch: the order follows the
    // user to GB, while the analysis is empty there because it belongs to US.
    app().navigation().setStorefront("GB");
    EXPECT_EQ(second.bulkSort(), byKeyword);
    EXPECT_EQ(second.analysis(), std::nullopt);
}

// A comparison describes the related searches of one analysis, so a new successful analysis
// discards its rows and its cancelled flag. The requested count alone is left alone.
TEST_F(Research, ANewAnalysisEmptiesTheComparison)
{
    makeStandInApp([](const QString &tool, const JSONValue::Object &) {
        if (tool == "analyze_keywords_bulk")
            return JSONValue::object({{"keywords", rowsOf(1)}, {"cancelled", true}});
        return JSONValue::object({});
    });
    KeywordDiscoverStore &research = makeStore();
    research.setQuery("x");
    // With no analysis there are no related searches, so the batch consists of the query alone.
    // One row back for one keyword gives 1 - 1 = 0 errors, even though the answer is marked as
    // cancelled.
    finish(research.compareAll());
    ASSERT_TRUE(research.showsComparison());
    EXPECT_EQ(research.bulkErrors(), 0) << "one keyword sent, one row back";

    finish(research.analyze());
    EXPECT_TRUE(research.bulk().isEmpty());
    EXPECT_FALSE(research.bulkCancelled());
    EXPECT_FALSE(research.showsComparison());
    EXPECT_EQ(research.bulkRequested(), 1) << "kept until the next comparison";
}

// MARK: Tracking from research

TEST_F(Research, TrackingLowerCasesTheSetAndTheEngineKeepsOneEntryPerKeyword)
{
    makeEngineApp();
    KeywordDiscoverStore &research = makeStore();
    // Detached so that the state during the run can be looked at. While tracking is in progress
    // the keyword keeps its original spelling; lower-casing applies to the tracked set, which is
    // filled when the engine has answered.
    Async::detach(research.track({"Fitness Tracker"}));
    EXPECT_EQ(research.trackingKeywords(), QStringList{"Fitness Tracker"});
    EXPECT_TRUE(research.busy());

    // The notice comes with the engine's answer; the busy state lasts half a second.
    ASSERT_TRUE(waitUntil([&] { return research.notice().has_value(); }));
    EXPECT_EQ(research.notice(), "Tracking \u201CFitness Tracker\u201D for " + ownName +
                                     ". View its position and history in Tracking.");
    // The set is already up to date while the keyword still counts as in progress. The results do
    // not wait for the half second, just the busy state does.
    EXPECT_EQ(research.trackedSet(), QSet<QString>{"fitness tracker"});
    EXPECT_FALSE(research.trackingKeywords().isEmpty());
    clock->advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return research.trackingKeywords().isEmpty(); }));

    // "fitness tracker" is already watched and yet counts in the notice, which speaks of 2
    // keywords: the text follows the list passed in, not the number of new entries.
    finish(research.track({"fitness tracker", "step counter"}));
    EXPECT_EQ(research.notice(), "Tracking 2 keywords for " + ownName +
                                     ". View their positions and history in Tracking.");
    // Asks the engine itself. Three keywords were sent over the two calls, but two remain because
    // the repeated one did not become a second entry.
    const JSONValue watched = await(toolCall(app(), "watch_list", {}));
    EXPECT_EQ(watched["keywords"].count(), 2u) << watched.serialize().toStdString();

    research.setQuery("x");
    // Reloading replaces the local set with what the engine reports. That the two agree shows that
    // the set kept by track() was not just an assumption on the store's side.
    finish(research.loadTracked());
    EXPECT_EQ(research.trackedSet(), (QSet<QString>{"fitness tracker", "step counter"}));

    // Untracking matches without regard to case, posts no notice and has no minimum.
    research.untrack("FITNESS TRACKER");
    EXPECT_EQ(research.trackingKeywords(), QStringList{"FITNESS TRACKER"});
    // Every control showing the keyword reads "Removing…", whichever started the removal.
    EXPECT_EQ(research.untrackingKeyword(), QString("FITNESS TRACKER"));
    // The input is taken from the store during the removal, so it carries the keyword being
    // untracked. Suggestions and tracked set are then filled in by hand, which gives one row that
    // is being removed and one that is merely tracked.
    SuggestionsPanel::Input shown = SuggestionsPanel::Input::of(research);
    shown.suggestions = {"FITNESS TRACKER", "step counter"};
    shown.tracked = {"fitness tracker", "step counter"};
    const SuggestionsPanel::Content rows = SuggestionsPanel::content(shown);
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_TRUE(rows.rows[0].removing);
    EXPECT_FALSE(rows.rows[1].removing);
    // The clock is not advanced here, in contrast to tracking, so this wait would fail if removal
    // also held its busy state for half a second.
    ASSERT_TRUE(waitUntil([&] { return research.trackingKeywords().isEmpty(); }));
    EXPECT_EQ(research.untrackingKeyword(), std::nullopt);
    EXPECT_EQ(research.trackedSet(), QSet<QString>{"step counter"});
    EXPECT_EQ(research.notice(), std::nullopt);
    // Confirms the removal with the engine; the local set alone could be correct while the keyword
    // was still being watched.
    EXPECT_EQ(await(app().requests().trackedKeywordNames(ownApp)), QSet<QString>{"step counter"});

    // A refused keyword is the error, and the set stays.
    finish(research.track({" "}));
    EXPECT_TRUE(research.error());
    EXPECT_EQ(research.trackedSet(), QSet<QString>{"step counter"});

    // An idea goes to the engine as shown, with the app id as a number; added twice, it is
    // already watched the second time and still counts.
    for (int round = 0; round < 2; ++round) {
        // Ideas go through a different method from track(): it reports by toast and not by notice,
        // and ends without the clock being advanced.
        research.trackDiscoveredKeywords({"Sleep Sounds"});
        EXPECT_EQ(research.trackingKeywords(), QStringList{"Sleep Sounds"});
        ASSERT_TRUE(waitUntil([&] { return research.trackingKeywords().isEmpty(); }));
        EXPECT_EQ(toastKind(), ToastKind::Success);
        EXPECT_EQ(toastText(), "Tracking “Sleep Sounds”. Its position will appear after the next sync.");
        // Clears the first round's toast, otherwise the identical text would let the second round
        // pass without having shown one of its own.
        toasts.dismiss();
    }
    EXPECT_EQ(research.trackedSet(), (QSet<QString>{"step counter", "sleep sounds"}));
    EXPECT_EQ(await(app().requests().trackedKeywordNames(ownApp)), (QSet<QString>{"step counter", "sleep sounds"}));
}

// The tracked set is the part of one watch list that belongs to the selected app and storefront.
// It is read when the store is shown and when the storefront changes while shown, so counting
// "watch_list" calls shows both that it reads and that it stays quiet when hidden.
TEST_F(Research, TheTrackedSetFollowsTheStorefrontWhileShown)
{
    makeStandInApp([](const QString &tool, const JSONValue::Object &) {
        if (tool != "watch_list")
            return JSONValue::object({});
        // The entries vary in form on purpose. The app id may be text or a number, a missing
        // country counts as US, and "gb" matches GB. The last entry belongs to another app and
        // must appear in neither set.
        return JSONValue::parse(QByteArray(R"({"keywords": [
            {"app_id": "100000001", "country": "US", "keyword": "Habit Tracker"},
            {"app_id": 100000001, "keyword": "focus"},
            {"app_id": "100000001", "country": "gb", "keyword": "revision"},
            {"app_id": "5", "country": "US", "keyword": "someone else's"}]})"));
    });
    KeywordDiscoverStore &research = makeStore();
    research.start();
    ASSERT_TRUE(waitUntil([&] { return !research.trackedSet().isEmpty(); }));
    EXPECT_EQ(research.trackedSet(), (QSet<QString>{"habit tracker", "focus"}));

    // The change has to empty the set at once. If the US keywords stayed until the new answer, the
    // wait below could end immediately and the comparison would find them in place of "revision".
    app().navigation().setStorefront("GB");
    ASSERT_TRUE(waitUntil([&] { return !research.trackedSet().isEmpty(); }));
    EXPECT_EQ(research.trackedSet(), QSet<QString>{"revision"});
    EXPECT_EQ(callsOf("watch_list").size(), 2u);

    // Hidden, it reads nothing; shown again, it reads afresh.
    research.stop();
    app().navigation().setStorefront("US");
    settle();
    EXPECT_EQ(callsOf("watch_list").size(), 2u);
    research.start();
    // The third call is recorded without waiting, since start() issues the read before it returns.
    // The earlier result for US is not reused.
    EXPECT_EQ(callsOf("watch_list").size(), 3u);
}

// Each action that needs an app must return quietly when none is selected: no call, no error, no
// state left busy. The chat hand-over is the exception, as it can speak of the app in general
// words.
TEST_F(Research, WithoutASelectedAppNothingIsTrackedAndTheSetIsEmpty)
{
    // Emptied before the app is made, so that the app comes up with no app to select.
    standard()->set("myApps", JSONValue(JSONValue::Array{}));
    makeAnsweringApp();
    AppState &root = *m_root;
    ASSERT_EQ(root.selectedAppID(), std::nullopt);
    // The root state is passed explicitly, so the store works on the same state whose missing
    // selection was just checked.
    KeywordDiscoverStore &research = makeStore(&root);
    finish(research.track({"a"}));
    finish(research.untrack("a"));
    finish(research.trackDiscoveredKeywords({"a"}));
    finish(research.discoverCompetitorTerms());
    finish(research.loadTracked());
    // One check covers the five actions above. It would also catch a call made before the
    // selection was looked at.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(research.trackedSet().isEmpty());
    EXPECT_TRUE(research.trackingKeywords().isEmpty());
    EXPECT_FALSE(research.discovering());
    EXPECT_EQ(research.discoveryStatus(), std::nullopt);

    // The chat hand-over still works, for "my app".
    research.findCompetitorsInChat();
    ASSERT_TRUE(ChatStore::of(root)->pendingContext());
    EXPECT_EQ(ChatStore::of(root)->pendingContext()->label, "Competitors \u00B7 my app");
}

// MARK: Comparison

TEST_F(Research, AComparisonSendsTheQueryAndTwentyRelatedSearches)
{
    // The first entry differs from the normalised query by case alone, so it survives as a
    // suggestion. With "idea 1" to "idea 24" that makes 25, five more than a comparison may
    // include.
    QStringList related{"Habit Tracker"};
    for (int index = 1; index < 25; ++index)
        related.append(QString("idea %1").arg(index));
    std::optional<JSONValue> comparison;
    makeStandInApp([&](const QString &tool, const JSONValue::Object &arguments) {
        if (tool == "get_keyword_suggestions")
            return suggestionsOf(related);
        if (tool == "analyze_keywords_bulk")
            return comparison.value_or(JSONValue::object({{"keywords", rowsOf(15)}}));
        return JSONValue::object({{"keyword", arguments.contains("keyword") ? arguments.at("keyword") : JSONValue()}});
    });
    KeywordDiscoverStore &research = makeStore();
    research.setQuery("Habit Tracker ");
    finish(research.analyze());
    ASSERT_EQ(research.suggestions().size(), 25);
    // The limit applies to what is shown and compared; suggestions() still holds all 25.
    EXPECT_EQ(research.visibleSuggestions(), related.mid(0, 20));
    QStringList expected{"habit tracker"};
    expected.append(related.mid(0, 20));
    // The query comes first in its normalised form, then the twenty visible suggestions, 21 in
    // all. "habit tracker" and "Habit Tracker" are both in the list, so the limit of twenty does
    // not include the query.
    EXPECT_EQ(research.comparisonKeywords(), expected) << "no duplicate in other case is dropped";

    Async::detach(research.compareAll());
    EXPECT_TRUE(research.bulkLoading());
    EXPECT_EQ(research.bulkRequested(), 21);
    ASSERT_TRUE(waitUntil([&] { return !research.bulk().isEmpty(); }));
    EXPECT_TRUE(research.bulkLoading()) << "half a second at least";
    clock->advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return !research.bulkLoading(); }));

    ASSERT_EQ(callsOf("analyze_keywords_bulk").size(), 1u);
    const JSONValue sent(callsOf("analyze_keywords_bulk")[0].arguments);
    EXPECT_EQ(textsOf(sent["keywords"]), expected);
    EXPECT_EQ(sent["country"].string(), QString("US"));
    EXPECT_EQ(sent["top_n"].intValue(), 10);
    EXPECT_TRUE(sent["batch_id"].stringOr("").startsWith("keywords-"));
    EXPECT_EQ(research.bulk().size(), 15);
    // The answer has no error list, so the count is worked out from what is absent: 21 requested
    // minus 15 rows gives 6. The toast uses the same three numbers.
    EXPECT_EQ(research.bulkErrors(), 6);
    EXPECT_EQ(toastKind(), ToastKind::Warning);
    EXPECT_EQ(toastText(), "Comparison incomplete. Showing 15 of 21; 6 failed or unfinished. Run Compare all to retry.");

    // The field emptied after the analysis: the first keyword sent is empty.
    research.setQuery("");
    finish(research.compareAll());
    // Index 1 is the second batch. The fallback "?" keeps an empty or missing list from passing as
    // an empty first keyword.
    EXPECT_EQ(textsOf(JSONValue(callsOf("analyze_keywords_bulk")[1].arguments)["keywords"]).value(0, "?"), "");
}

TEST_F(Research, AComparisonsResultDecidesItsCountsAndWarning)
{
    struct Case {
        const char *name;
        std::optional<JSONValue> result; // none: the call fails
        qsizetype rows;
        bool cancelled;
        std::int64_t errors;
        QString toast;
    };
    const QString retry = " Run Compare all to retry.";
    // Each case requests 3 keywords. If the answer has an "errors" entry, its list length is the
    // count, and something that is not a list counts as 0; two rows with an empty error list
    // therefore give no warning. Without the entry the count is 3 minus the rows, not below zero:
    // 1 row gives 2, no rows give 3, and 5 rows give 0. A warning follows a cancelled batch or a
    // count above zero.
    const std::vector<Case> cases{
        {"all rows, an empty error list", JSONValue::object({{"keywords", rowsOf(3)}, {"errors", JSONValue::array({})}}), 3, false, 0, ""},
        {"fewer rows, an empty error list", JSONValue::object({{"keywords", rowsOf(2)}, {"errors", JSONValue::array({})}}), 2, false, 0, ""},
        {"cancelled without errors", JSONValue::object({{"keywords", rowsOf(1)}, {"cancelled", true}}), 1, true, 2,
         "Comparison cancelled. Showing 1 of 3; 2 failed or unfinished." + retry},
        {"cancelled with errors", JSONValue::object({{"keywords", rowsOf(1)}, {"cancelled", true}, {"errors", JSONValue::array({1})}}), 1, true, 1,
         "Comparison cancelled. Showing 1 of 3; 1 failed or unfinished." + retry},
        {"a cancelled flag that is no Boolean", JSONValue::object({{"keywords", rowsOf(3)}, {"cancelled", "true"}}), 3, false, 0, ""},
        {"errors that are no list", JSONValue::object({{"keywords", "x"}, {"errors", "y"}}), 0, false, 0, ""},
        {"nothing at all", JSONValue::object({}), 0, false, 3, "Comparison incomplete. Showing 0 of 3; 3 failed or unfinished." + retry},
        {"more rows than keywords", JSONValue::object({{"keywords", rowsOf(5)}}), 5, false, 0, ""},
        {"a failed call", std::nullopt, 0, false, 0, ""},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        makeStandInApp([&testCase](const QString &tool, const JSONValue::Object &) {
            if (tool == "get_keyword_suggestions")
                return suggestionsOf({"b", "c"});
            if (tool != "analyze_keywords_bulk")
                return JSONValue::object({});
            // The call fails as a whole here. That sets the research error and leaves the error
            // count at 0, so the failure is not reported a second time as an incomplete
            // comparison.
            if (!testCase.result)
                throw EngineError::tool("The batch broke.");
            return *testCase.result;
        });
        // Several cases expect no toast at all, which could not be checked with the previous
        // case's warning still showing.
        toasts.dismiss();
        KeywordDiscoverStore &research = makeStore();
        research.setQuery("a");
        finish(research.analyze());
        finish(research.compareAll());
        EXPECT_EQ(research.bulk().size(), testCase.rows);
        EXPECT_EQ(research.bulkCancelled(), testCase.cancelled);
        EXPECT_EQ(research.bulkErrors(), testCase.errors);
        EXPECT_EQ(research.bulkRequested(), 3);
        EXPECT_EQ(toastText(), testCase.toast);
        EXPECT_EQ(research.error(), testCase.result ? std::nullopt : std::optional<QString>("The batch broke."));
        // Any one of the three is enough to show the comparison. An empty answer with 3 missing
        // keywords is shown, while a failed call with no rows is not.
        EXPECT_EQ(research.showsComparison(), testCase.rows > 0 || testCase.cancelled || testCase.errors > 0);
        EXPECT_FALSE(research.bulkLoading());
    }
}

TEST_F(Research, ACancelledComparisonKeepsTheRowsThatArrived)
{
    // The delay stretches the batch so that there is time to cancel between its first row and its
    // last.
    makeEngineApp({{"ASO_STORE_FIXTURE_DELAY_MS", "300"}});
    KeywordDiscoverStore &research = makeStore();
    research.setQuery("fitness tracker");
    finish(research.analyze());
    ASSERT_EQ(research.comparisonKeywords().size(), 5);

    Async::detach(research.compareAll());
    // Waits for this batch's own progress, 5 keywords in total with at least one finished.
    // Cancelling before that could leave no rows to keep, so the checks on partial results would
    // have nothing to look at.
    ASSERT_TRUE(waitUntil([&] {
        const auto &progress = app().sync().batchProgress();
        const auto found = progress.find("keywords");
        return found != progress.end() && found->second.total == 5 && found->second.done >= 1;
    }));
    research.cancelComparison();
    ASSERT_TRUE(runUntil([&] { return !research.bulkLoading(); }));

    EXPECT_TRUE(research.bulkCancelled());
    const qsizetype rows = research.bulk().size();
    // How many rows arrive before the cancellation takes effect depends on timing, so a range of 1
    // to 4 is accepted and the remaining expectations are derived from the actual number.
    EXPECT_GE(rows, 1);
    EXPECT_LT(rows, 5);
    EXPECT_EQ(research.bulk().front().keyword, "fitness tracker");
    EXPECT_TRUE(research.bulk().front().difficulty);
    EXPECT_EQ(research.bulkErrors(), 5 - rows) << "the keywords not reached count as unfinished";
    EXPECT_EQ(toastKind(), ToastKind::Warning);
    EXPECT_EQ(toastText(), QString("Comparison cancelled. Showing %1 of 5; %2 failed or unfinished. Run Compare all to retry.")
                               .arg(rows)
                               .arg(5 - rows));
    // The end of a batch removes its progress entry, on cancellation too. The next comparison
    // under the same key would otherwise start with the old numbers.
    EXPECT_TRUE(app().sync().batchProgress().empty());

    // The empty keyword fails on its own; the others arrive.
    research.setQuery("");
    // The four related searches are still there from the analysis, so the batch has 5 keywords
    // with an empty one in front. One bad keyword costs its own row and not the batch: 4 rows and
    // 1 error.
    finish(research.compareAll());
    EXPECT_FALSE(research.bulkCancelled());
    EXPECT_EQ(research.bulk().size(), 4);
    EXPECT_EQ(research.bulkErrors(), 1);
    EXPECT_EQ(toastText(), "Comparison incomplete. Showing 4 of 5; 1 failed or unfinished. Run Compare all to retry.");
}

// MARK: Competitor keyword ideas

TEST_F(Research, DiscoveryAsksTheEngineWithTheStorefrontsCompetitors)
{
    makeEngineApp();
    // Added through the engine and awaited one by one, so the watch list is complete before
    // discovery reads it.
    for (std::int64_t competitor : {300000015, 300000016, 200000002})
        await(app().requests().addCompetitor(competitor));
    KeywordDiscoverStore &research = makeStore();
    Async::detach(research.discoverCompetitorTerms());
    EXPECT_TRUE(research.discovering());
    ASSERT_TRUE(waitUntil([&] { return !research.discovering(); }));
    EXPECT_EQ(research.discoveryError(), std::nullopt);
    EXPECT_EQ(research.discoveryStatus(), std::nullopt);
    const QList<DiscoveryRow> rows = research.discoveryRows();
    ASSERT_EQ(rows.size(), 12);
    // Starts at 1 because each row is compared with the one before it. Equal scores are allowed; a
    // rise is not.
    for (qsizetype index = 1; index < rows.size(); ++index)
        EXPECT_GE(rows[index - 1].score, rows[index].score) << "the engine's order, best first";
    const auto steps = std::find_if(rows.begin(), rows.end(), [](const DiscoveryRow &row) { return row.keyword == "step counter"; });
    // Has to stop the test when the keyword is missing, since the lines below dereference the
    // iterator.
    ASSERT_NE(steps, rows.end());
    EXPECT_EQ(steps->mentions, 2);
    EXPECT_EQ(steps->found, 3);
    EXPECT_EQ(steps->bestPosition, 2);
    // A search in which the own app was not found gives no position at all, so a caller cannot
    // mistake it for rank 0.
    EXPECT_EQ(steps->ownPosition, std::nullopt);

    // In another storefront the competitor is not tracked.
    app().navigation().setStorefront("DE");
    // The competitors were added while US was selected, so DE has none and the run ends with an
    // explanation. The twelve US rows must not show up under it.
    finish(research.discoverCompetitorTerms());
    EXPECT_EQ(research.discoveryStatus(), QString("No tracked competitor apps found for this storefront. Add "
                                                  "competitors in the Competitors section, then try again."));
    EXPECT_TRUE(research.discoveryRows().isEmpty());
}

TEST_F(Research, DiscoveryExplainsWhyItFoundNothing)
{
    const QString noListings = "No competitor listings were available for this storefront. Check the competitor app IDs and storefront.";
    const QString noCheck = "Couldn\u2019t check keyword ideas against App Store search right now. Try again shortly.";
    const QString noIdeas = "No keyword ideas were found. Try adding more competitors or another storefront.";
    const QString noCompetitor = "No tracked competitor apps found for this storefront. Add competitors in the Competitors section, then try again.";
    const JSONValue usCompetitor = JSONValue::object({{"apps", JSONValue::array({JSONValue::object({{"app_id", 200000002}, {"country", "US"}})})}});
    const JSONValue deCompetitor = JSONValue::object({{"apps", JSONValue::array({JSONValue::object({{"app_id", 200000002}, {"country", "DE"}})})}});
    // The row count defaults to 0, so the cases that end in an explanation leave it out and just
    // the one with ideas sets it.
    struct Case {
        const char *name;
        JSONValue watchList;
        JSONValue answer;
        std::optional<QString> status;
        qsizetype rows = 0;
    };
    // The explanations are tried in order. Without a competitor in this storefront the engine is
    // not asked. Then a missing or zero "competitors_used" means no listings, even with 40
    // candidates checked; a missing or zero "candidates_checked" means nothing could be checked;
    // otherwise no ideas were found. Entries whose keyword is not text do not count as ideas. One
    // readable idea removes the status, even when both counts are missing.
    const std::vector<Case> cases{
        {"competitors only elsewhere", deCompetitor, JSONValue::object({}), noCompetitor},
        {"only the own app", JSONValue::object({{"apps", JSONValue::array({JSONValue::object({{"app_id", 100000001}, {"country", "US"}})})}}),
         JSONValue::object({}), noCompetitor},
        {"no counts", usCompetitor, JSONValue::object({}), noListings},
        {"no competitor used", usCompetitor, JSONValue::object({{"competitors_used", 0}, {"candidates_checked", 40}}), noListings},
        {"nothing checked", usCompetitor, JSONValue::object({{"competitors_used", 3}, {"candidates_checked", 0}}), noCheck},
        {"no checked count", usCompetitor, JSONValue::object({{"competitors_used", 3}}), noCheck},
        {"checked, none found", usCompetitor,
         JSONValue::object({{"results", JSONValue::array({})}, {"competitors_used", 2}, {"candidates_checked", 40}}), noIdeas},
        {"only unreadable ideas", usCompetitor,
         JSONValue::object({{"results", JSONValue::array({JSONValue::object({{"keyword", 5}})})}, {"competitors_used", 2}, {"candidates_checked", 40}}), noIdeas},
        {"ideas", usCompetitor,
         JSONValue::object({{"results", JSONValue::array({JSONValue::object({{"keyword", "b"}}), JSONValue::object({{"keyword", "a"}})})}}),
         std::nullopt, 2},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The recorded calls go on across the cases, so they are cleared to let each case expect
        // exactly one request, or none.
        calls.clear();
        makeStandInApp([&testCase](const QString &tool, const JSONValue::Object &) {
            return tool == "watch_list" ? testCase.watchList : testCase.answer;
        });
        KeywordDiscoverStore &research = makeStore();
        finish(research.discoverCompetitorTerms());
        EXPECT_EQ(research.discoveryStatus(), testCase.status);
        EXPECT_EQ(research.discoveryRows().size(), testCase.rows);
        EXPECT_EQ(research.discoveryError(), std::nullopt);
        EXPECT_FALSE(research.discovering());
        const std::vector<Call> asked = callsOf("discover_competitor_keywords");
        if (testCase.status == noCompetitor) {
            // The watch list alone settles this case, so the discovery tool must not be called.
            EXPECT_TRUE(asked.empty());
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        const JSONValue sent(asked[0].arguments);
        EXPECT_EQ(sent["app_id"], JSONValue(100000001));
        EXPECT_EQ(sent["competitor_ids"], JSONValue::array({200000002}));
        EXPECT_EQ(sent["country"].string(), QString("US"));
        EXPECT_EQ(sent["limit"].intValue(), 25);
    }
}

TEST_F(Research, DiscoverySendsTheFirstTwentyCompetitorsTheEngineTakes)
{
    // The own app stands first in the list. If the store took the first twenty before removing it,
    // nineteen competitors would be sent and the comparison below would fail.
    JSONValue::Array watched{JSONValue::object({{"app_id", 100000001}, {"country", "US"}})};
    JSONValue::Array expected;
    for (int i = 0; i < 25; ++i) {
        watched.push_back(JSONValue::object({{"app_id", 200000000 + i}, {"country", "US"}}));
        if (i < 20)
            expected.push_back(JSONValue(200000000 + i));
    }
    // The list is captured by reference, so shortening it later changes the answer of the same app
    // and the same store can run again.
    makeStandInApp([&watched](const QString &tool, const JSONValue::Object &) {
        return tool == "watch_list" ? JSONValue::object({{"apps", JSONValue(watched)}})
                                    : JSONValue::object({{"results", JSONValue::array({JSONValue::object({{"keyword", "a"}})})}});
    });
    KeywordDiscoverStore &research = makeStore();
    finish(research.discoverCompetitorTerms());
    EXPECT_EQ(research.discoveryError(), std::nullopt);
    EXPECT_EQ(research.discoveryRows().size(), 1);
    const std::vector<Call> asked = callsOf("discover_competitor_keywords");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(JSONValue(asked[0].arguments)["competitor_ids"], JSONValue(expected)) << "the own app is no competitor";
    EXPECT_EQ(research.discoveryNote(), QString("Using the first 20 of your 25 competitors."));

    // Twenty are all of them: nothing to say.
    watched.resize(21);
    // The list now holds 21 entries, the own app and 20 competitors. That is exactly the limit, so
    // none is left out and the note of the earlier run has to disappear.
    finish(research.discoverCompetitorTerms());
    EXPECT_EQ(research.discoveryNote(), std::nullopt);
}

TEST_F(Research, AFailedDiscoveryIsItsError)
{
    for (const QString failing : {"watch_list", "discover_competitor_keywords"}) {
        SCOPED_TRACE(failing.toStdString());
        makeStandInApp([failing](const QString &tool, const JSONValue::Object &) {
            if (tool == failing)
                throw EngineError::tool("Could not read the store.");
            // The entry has no country and counts for the current storefront. Without a competitor
            // here the second round would end before the discovery tool is called, and its failure
            // would not be reached.
            return JSONValue::object({{"apps", JSONValue::array({JSONValue::object({{"app_id", 5}})})}});
        });
        KeywordDiscoverStore &research = makeStore();
        finish(research.discoverCompetitorTerms());
        EXPECT_EQ(research.discoveryError(), QString("Could not read the store."));
        EXPECT_EQ(research.discoveryStatus(), std::nullopt);
        EXPECT_TRUE(research.discoveryRows().isEmpty());
        EXPECT_FALSE(research.discovering());
    }
}

// Keywords are sent one at a time and each accepted one joins the tracked set straight away. The
// first refusal ends the loop, so earlier keywords stay tracked and later ones are not sent.
TEST_F(Research, AddingIdeasCountsWhatTheEngineWatchesAndStopsAtTheFirstRefusal)
{
    struct Case {
        const char *name;
        QStringList keywords;
        // The answer to each keyword's "watch_add"; none: the call fails.
        std::map<QString, std::optional<JSONValue>> answers;
        QSet<QString> tracked;
        qsizetype sent;
        ToastKind kind;
        QString toast;
    };
    const JSONValue added = JSONValue::object({{"added", true}});
    // An answer counts as a refusal when "added" is the Boolean false and the reason is not
    // "already watched"; a missing value or the text "no" counts as added. When "two" is refused,
    // "one" stays tracked and "three" is not sent, so 2 of 3 calls are made. The error shown is
    // the given reason, or a text naming the keyword if there is none.
    const std::vector<Case> cases{
        {"one, added", {"Habit Tracker"}, {{"Habit Tracker", added}}, {"habit tracker"}, 1, ToastKind::Success,
         "Tracking \u201CHabit Tracker\u201D. Its position will appear after the next sync."},
        {"one, already watched", {"a"}, {{"a", JSONValue::object({{"added", false}, {"reason", "already watched"}})}}, {"a"}, 1,
         ToastKind::Success, "Tracking \u201Ca\u201D. Its position will appear after the next sync."},
        {"answers without a Boolean count", {"a", "b", "c"},
         {{"a", added}, {"b", JSONValue::object({})}, {"c", JSONValue::object({{"added", "no"}})}}, {"a", "b", "c"}, 3,
         ToastKind::Success, "Tracking 3 keywords. Their positions will appear after the next sync."},
        {"the second refused with a reason", {"one", "two", "three"},
         {{"one", added}, {"two", JSONValue::object({{"added", false}, {"reason", "Limit reached."}})}, {"three", added}}, {"one"}, 2,
         ToastKind::Error, "Limit reached."},
        {"refused without a reason", {"one", "Two"}, {{"one", added}, {"Two", JSONValue::object({{"added", false}})}}, {"one"}, 2,
         ToastKind::Error, "Couldn\u2019t add \u2018Two\u2019 to tracking."},
        {"a failed call", {"one", "two"}, {{"one", added}, {"two", std::nullopt}}, {"one"}, 2, ToastKind::Error,
         "The watch list is locked."},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        calls.clear();
        makeStandInApp([&testCase](const QString &tool, const JSONValue::Object &arguments) {
            if (tool != "watch_add")
                return JSONValue::object({});
            // The map is keyed by the spelling in the list, such as "Two". If the store
            // lower-cased the keyword before sending, at() would throw here, so the lookup also
            // checks that ideas go out as shown.
            const std::optional<JSONValue> answer = testCase.answers.at(arguments.at("keyword").stringOr(""));
            if (!answer)
                throw EngineError::tool("The watch list is locked.");
            return *answer;
        });
        toasts.dismiss();
        KeywordDiscoverStore &research = makeStore();
        finish(research.trackDiscoveredKeywords(testCase.keywords));
        EXPECT_TRUE(research.trackingKeywords().isEmpty());

        EXPECT_EQ(research.trackedSet(), testCase.tracked);
        const std::vector<Call> sent = callsOf("watch_add");
        ASSERT_EQ(qsizetype(sent.size()), testCase.sent);
        EXPECT_EQ(JSONValue(sent[0].arguments),
                  JSONValue::object({{"kind", "keyword"}, {"keyword", testCase.keywords[0]}, {"app_id", 100000001}, {"country", "US"}}))
            << "the discovered keywords' app id goes as an integer";
        // Ideas are added with "watch_add". This guards against routing them through the tool call
        // behind ordinary tracking.
        EXPECT_TRUE(callsOf("track_keyword").empty());
        EXPECT_EQ(toastKind(), testCase.kind);
        // The raw text is checked apart from the displayed one, because an error is reworded for
        // reading and a success is shown unchanged.
        EXPECT_EQ(toastSource(), testCase.toast);
        // Tracking sends nothing to the store: no advice about a submitted change.
        EXPECT_EQ(toastText(), testCase.kind == ToastKind::Error
                                   ? UserFacingError::fromRaw(testCase.toast).forReading().message()
                                   : testCase.toast)
            << "an error in its plain-language form";
    }
}

TEST_F(Research, TheUntrackedIdeasAreThoseNotInTheTrackedSet)
{
    makeStandInApp([](const QString &tool, const JSONValue::Object &) {
        // App 5 is there so that discovery has a competitor to work with. The tracked "Beta" is
        // spelled differently from the idea "BETA" to show that the two are matched without regard
        // to case.
        if (tool == "watch_list")
            return JSONValue::object({{"apps", JSONValue::array({JSONValue::object({{"app_id", 5}})})},
                                      {"keywords", JSONValue::array({JSONValue::object({{"app_id", "100000001"}, {"keyword", "Beta"}})})}});
        return JSONValue::object({{"results", JSONValue::array({JSONValue::object({{"keyword", "alpha"}}),
                                                                JSONValue::object({{"keyword", "BETA"}}),
                                                                JSONValue::object({{"keyword", "Gamma"}})})}});
    });
    KeywordDiscoverStore &research = makeStore();
    finish(research.loadTracked());
    finish(research.discoverCompetitorTerms());
    // Case is ignored for the match alone: "Gamma" keeps its capital, and the order is that of the
    // engine's results.
    EXPECT_EQ(research.untrackedDiscoveryKeywords(), (QStringList{"alpha", "Gamma"}));
}

// The hand-over prepares the chat and moves the user there without sending anything. It leaves the
// open conversation, sets a context and a proposed message for the storefront, and does not touch
// text the user had begun to write.
TEST_F(Research, AskingTheChatHandsTheSearchToANewConversation)
{
    makeAnsweringApp();
    app().navigation().setStorefront("GB");
    KeywordDiscoverStore &research = makeStore();
    research.setDiscoveryPresented(true);
    ChatStore &chat = *ChatStore::of(app());
    // An open conversation is set up first, so that its absence afterwards proves that the
    // hand-over left it.
    chat.setCurrentID(QUuid::createUuid());
    chat.setDraft("half typed");

    research.findCompetitorsInChat();
    EXPECT_FALSE(research.discoveryPresented());
    EXPECT_EQ(app().navigation().route(), Route::Chat);
    EXPECT_EQ(chat.currentID(), std::nullopt);
    // The proposed message is kept apart from the draft, so the half-typed text is not
    // overwritten.
    EXPECT_EQ(chat.draft(), "half typed");
    const ChatStore::PendingContext context{
        "The user has no tracked competitors for GB. Find real competitors for " + ownName + " and offer to track them.",
        "Competitors \u00B7 " + ownName};
    EXPECT_EQ(chat.pendingContext(), context);
    const QString request = "@Competitors List the best competitors of " + ownName +
                            " in the GB App Store, say why each one competes with me, and track the strongest ones.";
    EXPECT_EQ(chat.composerPrefill(), request);
    EXPECT_TRUE(calls.empty()) << "nothing is sent";

    ASSERT_TRUE(chat.file());
    // Writes the chat state out now, so that the file read below holds the hand-over and would
    // restore it after a restart.
    chat.flush();
    QFile saved(*chat.file());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const JSONValue file = JSONValue::parse(saved.readAll());
    EXPECT_EQ(file["prefill"].string(), request);
    EXPECT_EQ(file["context"]["label"].string(), context.label);
    // With no conversation selected the key is left out altogether, so loading the file cannot
    // reopen the old one.
    EXPECT_FALSE(file.contains("selectedChat"));
}

} // namespace
