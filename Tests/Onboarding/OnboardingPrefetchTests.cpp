// The first-run prefetch over a scripted engine: the calls and their arguments, the cards as
// answers arrive, time-outs, and abandoned stories whose late answers must change nothing.
#include "EngineOnboarding/OnboardingParsers.h"
#include "OnboardingStory/OnboardingPrefetch.h"
#include "EngineOnboarding/OnboardingSample.h"
#include "ScriptedEngine.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Orvane;
using namespace Orvane::Testing;
using Reply = ScriptedEngine::Reply;

namespace {

// Runs OnboardingPrefetch against a scripted engine that answers, fails or holds each call, then
// checks the calls made, the snapshots published and how a story ends. A typical test builds the
// engine, puts the prefetch over it, starts a story and waits on the event loop, because calls go
// out only after start() returns. storyAnswer is the common script, used live and also to resolve
// held calls by hand later. The engine is held by shared_ptr, so its call records can still be
// read after the prefetch has cancelled or been destroyed.
const OnboardingApp pulse(100, "Pulse", "Beat Labs", std::nullopt, "gb", false);

// Collects every snapshot a listener is handed.
struct Listener {
    // Ties the subscription to this object's lifetime: destroying the Listener destroys the
    // context. The callback captures this, so a Listener must stay where it was built; the QObject
    // member already makes it impossible to copy or move.
    QObject context;
    std::vector<OnboardingSnapshot> seen;
    explicit Listener(OnboardingPrefetch &prefetch)
    {
        prefetch.listen(&context, [this](const OnboardingSnapshot &s) { seen.push_back(s); });
    }
};

// A whole story's answers about app 100 and its rivals 1 to 6.
Reply storyAnswer(const QString &tool, const JSONValue &arguments)
{
    if (tool == "get_app_details")
        return Reply::with(json(R"({"app": {"name": "Pulse - Heart Rate", "subtitle": "Cardio log",
            "developer": "Beat Labs", "rating": 4.5, "languages": ["en-GB", "ja"]}})"));
    if (tool == "search_apps") {
        // The app shows up for "heart rate" only, 7th.
        if (arguments["keyword"] == JSONValue("heart rate"))
            return Reply::with(json(R"({"results": [{"app_id": 1}, {"app_id": 100, "position": 7}]})"));
        return Reply::with(json(R"({"results": [{"app_id": 1}]})"));
    }
    if (tool == "lint_listing")
        return Reply::with(json(R"({"score": 60, "findings": [{"rule": "r", "level": "warning",
            "field": "subtitle", "impact": 5, "message": "Short subtitle."}]})"));
    if (tool == "get_app_reviews") {
        // The two review calls differ by their rating filter. Low ratings give two reviews and a
        // theme count, any other filter gives one review, so a full story has read 2 + 1 = 3
        // reviews.
        if (arguments["rating_filter"] == JSONValue::array({1, 2}))
            return Reply::with(json(R"({"reviews": [{"text": "crash"}, {"text": "crash"}],
                "summary": {"theme_counts_heuristic": {"bugs_crashes": 2}}})"));
        return Reply::with(json(R"({"reviews": [{"text": "fine"}]})"));
    }
    // The app itself comes first among its own similar apps and has to be dropped, which leaves
    // six rivals from seven entries.
    if (tool == "get_similar_apps")
        return Reply::with(json(R"({"competitor_recommendations": [{"id": 100, "name": "Own"},
            {"id": 1, "name": "One"}, {"id": 2, "name": "Two"}, {"id": 3, "name": "Three"},
            {"id": 4, "name": "Four"}, {"id": 5, "name": "Five"}, {"id": 6, "name": "Six"}]})"));
    // Only rival 2 has a pair, so one competitor ends up with a shared word count and the other
    // five have none.
    if (tool == "compare_keyword_overlap")
        return Reply::with(json(R"({"pairs": [{"a": 100, "b": 2, "shared": ["x", "y"]}]})"));
    // Feeds two cards at once. Entries with own_position go to the ranks, while "cardio", which
    // has none, becomes the gap.
    if (tool == "discover_competitor_keywords")
        return Reply::with(json(R"({"results": [
            {"keyword": "Heart Rate", "own_position": 3}, {"keyword": "bpm", "own_position": 1},
            {"keyword": "cardio", "competitors_found": 3, "score": 60}]})"));
    if (tool == "suggest_metadata")
        return Reply::with(json(R"({"rewrite": {"status": "ready", "text": "Cardio log & BPM",
            "adds_terms": ["bpm"]}, "current": {"subtitle": "Cardio log"}})"));
    // A tool with no script fails instead of hanging, so a new call added to the prefetch ends in
    // a fallback here and not in a long wait.
    return Reply::fail();
}

TEST(OnboardingPrefetch, AWholeStoryCallByCall)
{
    auto engine = std::make_shared<ScriptedEngine>([](const QString &tool, const JSONValue &args) {
        // Discovery waits, so the ranks card is seen from the searches alone first.
        return tool == "discover_competitor_keywords" ? Reply::hold() : storyAnswer(tool, args);
    });
    OnboardingPrefetch prefetch(engine, 20);
    Listener listener(prefetch);
    prefetch.start(pulse);
    // Nothing is asked before start() has returned.
    EXPECT_TRUE(engine->calls().empty());
    // Two snapshots so far: the one handed over on listening and the reset that start() publishes
    // before it returns.
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_EQ(listener.seen[1], OnboardingSnapshot());

    // With discovery held, the ranks and the rewrite must still arrive. Waiting for the discovery
    // call to exist also makes front() below valid.
    ASSERT_TRUE(waitUntil([&] {
        return !engine->callsTo("discover_competitor_keywords").empty()
               && prefetch.snapshot().ranks.isReady() && prefetch.snapshot().rewrite.isSettled();
    }));
    // This 7 is provisional: it comes from the search alone and becomes 3 once discovery answers.
    EXPECT_EQ(prefetch.snapshot().ranks.value()->items, (std::vector<RankStory::Item>{{"heart rate", 7}}));
    EXPECT_TRUE(prefetch.snapshot().gaps.isLoading());
    EXPECT_TRUE(prefetch.isRunning());

    // Answers the held call by hand. The empty arguments do no harm, because the script for this
    // tool never looks at them.
    engine->callsTo("discover_competitor_keywords").front()->reply.resolve(
        storyAnswer("discover_competitor_keywords", {}).answer);
    await(prefetch.waitUntilSettled());
    EXPECT_FALSE(prefetch.isRunning());

    const OnboardingSnapshot &s = prefetch.snapshot();
    EXPECT_TRUE(s.isComplete());
    // The name from the store answer, not the "Pulse" the story was started with.
    EXPECT_EQ(s.profile.value()->name, "Pulse - Heart Rate");
    // Both sources found "heart rate": the better place, spelled as first seen; six at most.
    EXPECT_EQ(s.ranks.value()->items, (std::vector<RankStory::Item>{{"bpm", 1}, {"heart rate", 3}}));
    ASSERT_TRUE(s.competitors.value());
    const auto &competitors = s.competitors.value()->competitors;
    ASSERT_EQ(competitors.size(), 6u);
    // Index 1 is rival 2, the one with the words "x" and "y" in common. A rival without a pair
    // keeps nullopt, which is distinct from a count of zero.
    EXPECT_EQ(competitors[1].sharedWords, 2);
    EXPECT_EQ(competitors[0].sharedWords, std::nullopt);
    // "One" is the name of the first rival, not a number.
    EXPECT_EQ(s.watching.value()->alert, "One changed their subtitle");
    EXPECT_EQ(s.gaps.value()->gaps.front().keyword, "cardio");
    EXPECT_EQ(s.rewrite.value()->after, "Cardio log & BPM");
    EXPECT_TRUE(s.rewriteReason);
    // The label is made from the theme key bugs_crashes in the low-rating answer.
    EXPECT_EQ(s.reviews.value()->complaints.front().label, "Bugs and crashes");
    EXPECT_EQ(s.reviews.value()->reviewsRead, 3);
    // The listing is in English and Japanese; the home storefront GB is not offered.
    EXPECT_EQ(s.markets.value()->markets.front().country, "DE");

    // What went over the wire, and the log in issue order.
    const QString seedsFromProfile = OnboardingParsers::rankSeeds("Pulse - Heart Rate", "Cardio log").join(",");
    QStringList searched;
    for (const auto &call : engine->callsTo("search_apps")) {
        searched.append(*call->arguments["keyword"].string());
        // The keyword is compared with itself, so this line pins everything else: the country in
        // upper case although the app was built with "gb", the limit, and the absence of further
        // arguments. The keywords are checked after the loop, by order and number.
        EXPECT_EQ(call->arguments, JSONValue::object({{"keyword", call->arguments["keyword"]},
                                                      {"country", "GB"}, {"limit", 25}}));
    }
    EXPECT_EQ(searched.join(","), seedsFromProfile);
    // Five ids although the card shows six rivals: the follow-up calls leave out rival 6.
    const JSONValue ids = JSONValue::array({"1", "2", "3", "4", "5"});
    // One expected call per tool. Discovery is the odd one: its ids are written as JSON numbers,
    // while the other tools that name an app get them as text.
    const std::vector<std::pair<QString, JSONValue>> expected{
        {"get_app_details", JSONValue::object({{"app", "100"}, {"country", "GB"}, {"include_page_data", true}})},
        {"lint_listing", JSONValue::object({{"app_id", "100"}, {"locale", "en-GB"}})},
        {"get_app_reviews", JSONValue::object({{"app_id", "100"}, {"country", "GB"}, {"limit", 100},
                                               {"rating_filter", JSONValue::array({1, 2})}, {"max_pages", 3}})},
        {"get_similar_apps", JSONValue::object({{"app", "100"}, {"country", "GB"}, {"include_inferred", true},
                                                {"max_inferred", 10}})},
        {"compare_keyword_overlap", JSONValue::object({{"app_ids", ids},
                                                       {"country", "GB"}, {"target_app_id", "100"}})},
        {"discover_competitor_keywords",
         JSONValue::object({{"app_id", 100}, {"competitor_ids", JSONValue::array({1, 2, 3, 4, 5})},
                            {"country", "GB"}, {"limit", 12},
                            {"confirmed_only", true}, {"include_results", true}})},
        {"suggest_metadata", JSONValue::object({{"app_id", "100"}, {"competitor_ids", ids}, {"country", "GB"}})},
    };
    for (const auto &[tool, arguments] : expected) {
        const auto calls = engine->callsTo(tool);
        // Stops the test before front() is used on an empty list. Only the first call to each tool
        // is compared, so the second ones are covered separately below.
        ASSERT_FALSE(calls.empty()) << tool.toStdString();
        // Every app id as decimal text, whatever the tool.
        EXPECT_EQ(calls.front()->arguments, arguments) << tool.toStdString();
    }
    EXPECT_EQ(engine->callsTo("get_app_details").size(), 2u);
    EXPECT_EQ(engine->callsTo("get_app_reviews").size(), 2u);
    // Issue order matters here: the low ratings are asked for first, the high ones second.
    EXPECT_EQ(engine->callsTo("get_app_reviews")[1]->arguments["rating_filter"], JSONValue::array({4, 5}));
    QStringList issued;
    for (const auto &call : engine->calls())
        issued.append(call->tool);
    EXPECT_EQ(prefetch.callLog(), issued);
    // Every snapshot after the reset differs from the one before only by what arrived.
    EXPECT_EQ(listener.seen.back(), s);
}

TEST(OnboardingPrefetch, EveryCallFailingSettlesAllFallbackAtOnce)
{
    auto engine = std::make_shared<OfflineOnboardingEngine>();
    // The wait below is given 10 against a time-out of 20, so failures have to settle the cards by
    // themselves; a story that sat out its time-outs would be too late.
    OnboardingPrefetch prefetch(engine, 20);
    const OnboardingApp app(7, "Habit Tracker: Daily Goals", "", std::nullopt, "US", false);
    prefetch.start(app);
    await(prefetch.waitUntilSettled(), 10);
    const OnboardingSnapshot &s = prefetch.snapshot();
    EXPECT_EQ(s, OnboardingSnapshot::allFallback());
    // Sorted on a copy because the order of the calls is not what this test pins, only which ones
    // are made and how often.
    QStringList log = prefetch.callLog();
    log.sort();
    // The searches use the app's own name; nothing that needs a competitor is asked.
    EXPECT_EQ(log, QStringList({"get_app_details", "get_app_details", "get_app_reviews", "get_app_reviews",
                                "get_similar_apps", "lint_listing", "search_apps", "search_apps"}));
}

TEST(OnboardingPrefetch, SilentCallsTimeOutAndSlowOnesGetFourTimesAsLong)
{
    // The similar apps must be answered, or the calls that need competitors would never be made
    // and their longer time-out could not be seen.
    auto engine = std::make_shared<ScriptedEngine>([](const QString &tool, const JSONValue &args) {
        return tool == "get_similar_apps" ? storyAnswer(tool, args) : Reply::hold();
    });
    OnboardingPrefetch prefetch(engine, 0.4);
    prefetch.start(pulse);
    // The quick calls time out one by one, each a time-out after it was made: on a busy
    // machine they are made some way apart.
    ASSERT_TRUE(waitUntil([&] {
        const OnboardingSnapshot &now = prefetch.snapshot();
        return now.listing.isSettled() && now.profile.isSettled() && now.reviews.isSettled();
    }));
    // A copy, so that it stays as it was at this moment while the prefetch goes on to settle the
    // remaining cards.
    const OnboardingSnapshot early = prefetch.snapshot();
    EXPECT_TRUE(early.listing.isFallback());
    EXPECT_TRUE(early.profile.isFallback());
    EXPECT_TRUE(early.reviews.isFallback());
    // The competitors card does not depend on the overlap call, which is never answered in this
    // test.
    EXPECT_TRUE(early.competitors.isReady());
    // The slow calls still have three time-outs to go.
    EXPECT_TRUE(early.gaps.isLoading());
    EXPECT_TRUE(early.rewrite.isLoading());

    await(prefetch.waitUntilSettled());
    const OnboardingSnapshot &s = prefetch.snapshot();
    EXPECT_TRUE(s.isComplete());
    EXPECT_TRUE(s.gaps.isFallback());
    EXPECT_TRUE(s.rewrite.isFallback());
    // Neither source of ranks answered, neither the searches nor discovery, so there is nothing to
    // show.
    EXPECT_TRUE(s.ranks.isFallback());
    EXPECT_FALSE(s.rewriteReason);
    // The overlap answer never came: the competitors stay as they were.
    EXPECT_EQ(s.competitors, early.competitors);
    // Every call that timed out was withdrawn from the engine.
    for (const auto &call : engine->calls()) {
        // The similar apps call is left out because it was answered and had nothing to withdraw.
        if (call->tool != "get_similar_apps") {
            EXPECT_TRUE(call->cancelled) << call->tool.toStdString();
        }
    }
}

TEST(OnboardingPrefetch, AnAbandonedStorysLateAnswersChangeNothing)
{
    const OnboardingApp first(1, "First", "", std::nullopt, "US", false);
    const OnboardingApp second(2, "Second", "", std::nullopt, "US", false);
    auto engine = std::make_shared<ScriptedEngine>([](const QString &, const JSONValue &args) {
        // The first app's calls hang on past their withdrawal; the second's fail at once.
        const bool ofFirst = args["app"] == JSONValue("1") || args["app_id"] == JSONValue("1")
                             || args["app_id"] == JSONValue(1);
        // The app id travels as "app" text, "app_id" text or an "app_id" number depending on the
        // tool, hence the three comparisons. A search carries no app id and would fail for either
        // story, but the first story makes none while its profile calls are held.
        return ofFirst ? Reply::hold() : Reply::fail();
    });
    // Without this the second start() would end the first story's calls, and there would be
    // nothing left to answer late.
    engine->ignoresCancellation = true;
    OnboardingPrefetch prefetch(engine, 20);
    Listener listener(prefetch);
    prefetch.start(first);
    ASSERT_TRUE(waitUntil([&] { return engine->callsTo("get_similar_apps").size() == 1; }));
    // Taken before the second start(), so it holds calls of the first story alone. The shared
    // pointers keep them usable after the prefetch has moved on.
    const std::vector<std::shared_ptr<ScriptedEngine::Call>> held = engine->calls();

    prefetch.start(second);
    EXPECT_EQ(listener.seen.back(), OnboardingSnapshot());
    EXPECT_EQ(prefetch.app(), second);
    await(prefetch.waitUntilSettled(), 10);
    const OnboardingSnapshot settled = prefetch.snapshot();
    EXPECT_EQ(settled, OnboardingSnapshot::allFallback());
    // The mark for the late answers: a snapshot published after this point would raise the count,
    // even one equal to the last.
    const std::size_t published = listener.seen.size();

    // Now the first story's answers arrive, all of them good.
    for (const auto &call : held)
        call->reply.resolve(storyAnswer(call->tool, call->arguments).answer);
    ASSERT_TRUE(waitUntil([&] { return engine->allEnded(); }));
    // Ended calls may still have work queued on the event loop. This gives it time to run, so that
    // a wrong publication would show up in the checks below.
    spinEventLoop(50);
    EXPECT_EQ(prefetch.snapshot(), settled);
    EXPECT_EQ(listener.seen.size(), published);
    // The second story's similar apps call failed, so it has no reason to compare keywords. Such a
    // call could only stem from the first story's good answer.
    for (const QString &tool : prefetch.callLog())
        EXPECT_NE(tool, "compare_keyword_overlap") << "nothing of the first story was followed up";
    // start() begins a new log: the two calls are the second story's own, with none left over from
    // the first.
    EXPECT_EQ(prefetch.callLog().count("get_app_details"), 2);
}

TEST(OnboardingPrefetch, CancelWithdrawsTheCallsAndPublishesNothing)
{
    auto engine = std::make_shared<ScriptedEngine>([](const QString &, const JSONValue &) { return Reply::hold(); });
    OnboardingPrefetch prefetch(engine, 20);
    Listener listener(prefetch);
    prefetch.start(pulse);
    // Six calls go out without waiting for another answer: two for details, two for reviews, one
    // lint and one for similar apps. With all of them held, no further call follows.
    ASSERT_TRUE(waitUntil([&] { return engine->calls().size() >= 6; }));
    const std::size_t published = listener.seen.size();
    const std::int64_t generation = prefetch.generation();
    prefetch.cancel();
    EXPECT_EQ(prefetch.generation(), generation + 1);
    EXPECT_FALSE(prefetch.isRunning());
    // Waiting must end after a cancel even though the cards never settled; otherwise a caller
    // would hang on a story that nobody is running.
    await(prefetch.waitUntilSettled(), 1);
    ASSERT_TRUE(waitUntil([&] { return engine->allEnded(); }));
    spinEventLoop(20);
    for (const auto &call : engine->calls())
        EXPECT_TRUE(call->cancelled) << call->tool.toStdString();
    EXPECT_EQ(listener.seen.size(), published);
    // The cards are still loading: cancelling does not turn them into fallbacks.
    EXPECT_EQ(prefetch.snapshot(), OnboardingSnapshot());
}

TEST(OnboardingPrefetch, GoingAwayMidStoryWithdrawsItsCalls)
{
    auto engine = std::make_shared<ScriptedEngine>([](const QString &, const JSONValue &) { return Reply::hold(); });
    auto prefetch = std::make_unique<OnboardingPrefetch>(engine, 20);
    prefetch->start(pulse);
    ASSERT_TRUE(waitUntil([&] { return engine->calls().size() >= 6; }));
    // Destroys the prefetch with all its calls pending. The test's own pointer keeps the engine
    // alive to witness the withdrawal.
    prefetch.reset();
    ASSERT_TRUE(waitUntil([&] { return engine->allEnded(); }));
    spinEventLoop(20);
    for (const auto &call : engine->calls())
        EXPECT_TRUE(call->cancelled);
}

TEST(OnboardingPrefetch, TheSampleAndTheListeners)
{
    auto engine = std::make_shared<ScriptedEngine>([](const QString &, const JSONValue &) { return Reply::fail(); });
    OnboardingPrefetch prefetch(engine, 20);
    // With no story started there is nothing to wait for, so this has to return straight away.
    await(prefetch.waitUntilSettled(), 1);
    auto early = std::make_unique<Listener>(prefetch);
    Listener other(prefetch);
    ASSERT_EQ(early->seen, std::vector<OnboardingSnapshot>{OnboardingSnapshot()});

    prefetch.start(OnboardingSample::app());
    // The snapshot on listening, the reset, then the finished sample. All three are there as soon
    // as start() returns, with no turn of the event loop and no engine call.
    const std::vector<OnboardingSnapshot> expected{OnboardingSnapshot(), OnboardingSnapshot(),
                                                   OnboardingSample::snapshot()};
    EXPECT_EQ(early->seen, expected);
    EXPECT_EQ(other.seen, expected);
    EXPECT_TRUE(engine->calls().empty());
    EXPECT_TRUE(prefetch.callLog().empty());
    EXPECT_FALSE(prefetch.isRunning());

    // A late listener gets the settled story once; a listener that went away gets nothing more.
    Listener late(prefetch);
    EXPECT_EQ(late.seen, std::vector<OnboardingSnapshot>{OnboardingSample::snapshot()});
    early.reset();
    prefetch.start(OnboardingSample::app());
    // Each sample story publishes two snapshots, the reset and the result: 3 + 2 = 5 here, and 1 +
    // 2 = 3 for the late listener.
    EXPECT_EQ(other.seen.size(), 5u);
    EXPECT_EQ(late.seen.size(), 3u);
}

TEST(OnboardingPrefetch, AListenerStartingAStoryDoesNotHideTheSnapshotFromTheOthers)
{
    auto engine = std::make_shared<ScriptedEngine>([](const QString &, const JSONValue &) { return Reply::fail(); });
    OnboardingPrefetch prefetch(engine, 20);
    QObject context;
    bool restarted = false;
    prefetch.listen(&context, [&](const OnboardingSnapshot &s) {
        // The flag is needed because the second story also completes, by falling back, and would
        // otherwise start another one each time.
        if (s.isComplete() && !restarted) {
            restarted = true;
            prefetch.start(pulse);
        }
    });
    Listener other(prefetch);
    prefetch.start(OnboardingSample::app());
    // The restart publishes its own reset while the sample is still being handed round. The other
    // listener must get both, the sample first and the reset after it.
    const std::vector<OnboardingSnapshot> expected{OnboardingSnapshot(), OnboardingSnapshot(),
                                                   OnboardingSample::snapshot(), OnboardingSnapshot()};
    EXPECT_EQ(other.seen, expected);
    await(prefetch.waitUntilSettled(), 10);
    EXPECT_EQ(prefetch.app(), pulse);
}

TEST(OnboardingPrefetch, TimeOutsAreClamped)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Finite values from zero up pass unchanged, negative ones become 0 and positive infinity
    // becomes the maximum. NaN compares false with everything, so a plain range check would not
    // catch it; it takes the default.
    const struct {
        double given;
        double used;
    } cases[] = {{2.5, 2.5},
                 {0, 0},
                 {-3, 0},
                 {-infinity, 0},
                 {infinity, OnboardingPrefetch::maxTimeout},
                 {std::nan(""), OnboardingPrefetch::defaultTimeout}};
    for (const auto &c : cases) {
        OnboardingPrefetch prefetch(std::make_shared<OfflineOnboardingEngine>(), c.given);
        EXPECT_EQ(prefetch.timeout(), c.used) << c.given;
    }
    // A negative time-out still lets a story settle, every call timing out at once.
    auto engine = std::make_shared<ScriptedEngine>([](const QString &, const JSONValue &) { return Reply::hold(); });
    // The -5 is used as 0, so the held calls end although the engine never answers them.
    OnboardingPrefetch prefetch(engine, -5);
    prefetch.start(pulse);
    await(prefetch.waitUntilSettled(), 10);
    EXPECT_TRUE(prefetch.snapshot().isComplete());
}

} // namespace
