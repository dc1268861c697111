// The keyword calls: what goes on the wire, how the answers are read, and the engine's limits
// on how many keywords and competitors one call may carry.
#include "EngineAPI/KeywordsAPI.h"
#include "EngineAPI/RecordingEngine.h"

#include "Engine/EngineError.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Discards the answer but still awaits the call, so calls with different answer types fit the one
// std::function signature of the table below. An exception thrown by the call still reaches the
// test.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await task;
}

// Gives distinct, ordered names: numbered(3) is kw0, kw1, kw2. Since the number equals the index,
// a test can tell from a keyword alone where in the list it stood.
QStringList numbered(int count, const QString &prefix = QStringLiteral("kw"))
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(prefix + QString::number(i));
    return out;
}

TEST(KeywordsAPI, EachRequestGoesOutInItsOneEncoding)
{
    // Sets the optional fields that the other bulk request leaves alone, so the two bulk rows show
    // both sides: set options appear as sort_by, check_autocomplete and include_chart_presence,
    // unset ones add no key.
    KeywordsAPI::BulkAnalysisRequest demand{{"sleep", "noise"}, "US", 5};
    demand.sortBy = QStringLiteral("opportunity");
    demand.checkAutocomplete = true;
    demand.includeChartPresence = true;
    // No count of top results is given here, and the expected arguments still carry "top_n": 10,
    // so the default is sent and not left to the engine.
    KeywordsAPI::BulkAnalysisRequest batch{{"a"}, "GB"};
    batch.batchKey = QStringLiteral("tracking-difficulty");

    struct Case {
        const char *name;
        std::function<QCoro::Task<void>(EngineCaller)> call;
        const char *tool;
        const char *arguments;
        // Kept apart from the arguments because the batch key travels beside the tool's JSON: the
        // batch row expects a key here and none in its arguments. std::nullopt demands that no key
        // was passed.
        std::optional<QString> batchKey;
    } cases[] = {
        {"analysis", [](EngineCaller e) { return drop(KeywordsAPI::analyzeKeyword(e, {"habit tracker", "US", 15})); },
         "analyze_keyword", R"({"keyword": "habit tracker", "country": "US", "top_n": 15})", std::nullopt},
        {"suggestions, at most ten seeds",
         [](EngineCaller e) { return drop(KeywordsAPI::keywordSuggestions(e, {numbered(12, "s"), "US", 30})); },
         "get_keyword_suggestions",
         R"({"seeds": ["s0","s1","s2","s3","s4","s5","s6","s7","s8","s9"], "country": "US", "limit": 30})", std::nullopt},
        {"demand check", [demand](EngineCaller e) { return drop(KeywordsAPI::analyzeKeywordsBulk(e, demand)); },
         "analyze_keywords_bulk",
         R"({"keywords": ["sleep", "noise"], "country": "US", "top_n": 5, "sort_by": "opportunity",
             "check_autocomplete": true, "include_chart_presence": true})", std::nullopt},
        {"a batch", [batch](EngineCaller e) { return drop(KeywordsAPI::analyzeKeywordsBulk(e, batch)); },
         "analyze_keywords_bulk", R"({"keywords": ["a"], "country": "GB", "top_n": 10})",
         QString("tracking-difficulty")},
        {"discovery: ids as integers, the app itself and repeats left out",
         [](EngineCaller e) { return drop(KeywordsAPI::discoverCompetitorKeywords(e, {9, {9, 3, 4, 3}, "US", 25})); },
         "discover_competitor_keywords", R"({"app_id": 9, "competitor_ids": [3, 4], "country": "US", "limit": 25})",
         std::nullopt},
    };
    for (const Case &c : cases) {
        // A new engine for each case keeps its record down to that case's calls, which the count
        // of one and the index 0 below depend on.
        RecordingEngine engine;
        await(c.call(engine.caller()));
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        // Both sides are parsed values, so the line breaks and spacing in the raw strings play no
        // part in the comparison.
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
        EXPECT_EQ(engine.sent()[0].batchKey, c.batchKey) << c.name;
    }
}

TEST(KeywordsAPI, AnAnalysisIsReadWithItsFallbacks)
{
    // Mixes numbers and numeric text on purpose: the score "12" and the app id "42" must read as
    // 12 and 42. The unknown key something_new must not disturb the rest.
    const KeywordsAPI::KeywordAnalysis full = KeywordsAPI::decodeKeywordAnalysis(json(R"({
        "keyword": "habit", "country": "US", "something_new": {"a": 1},
        "difficulty_estimate": {"score": 38, "label": "moderate"},
        "demand_signals": {"demand_proxy_estimate": {"score": "12", "label": "low"}},
        "volume": {"band": "high", "score": 70},
        "data_coverage": {"confidence": "medium", "results_analyzed": 15},
        "apps": [{"position": "1", "name": "Streaks", "app_id": "42", "rating": 4.5}, 7]})"));
    EXPECT_EQ(full.keyword, QString("habit"));
    EXPECT_EQ(full.difficulty, (KeywordsAPI::Estimate{38, QString("moderate")}));
    EXPECT_EQ(full.demand, (KeywordsAPI::Estimate{12, QString("low")})) << "the proxy when no demand estimate";
    EXPECT_EQ(full.coverage, (KeywordsAPI::Coverage{QString("medium"), 15})) << "the coverage when no summary";
    // Stops the test before the dereference below if no volume was read.
    ASSERT_TRUE(full.volume);
    EXPECT_EQ(full.volume->band, "high");
    ASSERT_EQ(full.apps.size(), 2) << "every element is a row";
    EXPECT_EQ(full.apps[0].appID, 42);
    // The bare 7 in the list becomes a default row instead of being dropped, so a row's index
    // still matches its place in the answer.
    EXPECT_EQ(full.apps[1], KeywordsAPI::RankedApp{});

    // Here the preferred keys exist but hold null, or values of the wrong type. A fallback depends
    // on the key being absent, so the 12 and the 8 in the older places must not show up.
    const KeywordsAPI::KeywordAnalysis nulls = KeywordsAPI::decodeKeywordAnalysis(json(R"({
        "demand_estimate": null, "demand_signals": {"demand_proxy_estimate": {"score": 12}},
        "analysis_summary": null, "data_coverage": {"results_analyzed": 8},
        "difficulty_estimate": {"score": true, "label": 7}, "apps": {"a": 1}, "keyword": 5})"));
    EXPECT_EQ(nulls.demand, KeywordsAPI::Estimate{}) << "a present null does not fall back";
    EXPECT_EQ(nulls.coverage, KeywordsAPI::Coverage{});
    // The two halves are read separately: true is not a number and gives no score, while the label
    // 7 is turned into text.
    EXPECT_EQ(nulls.difficulty, (KeywordsAPI::Estimate{std::nullopt, QString("7")}));
    EXPECT_TRUE(nulls.apps.isEmpty());
    // Unlike the label, the keyword must be JSON text; the number 5 is not converted.
    EXPECT_EQ(nulls.keyword, std::nullopt);
    EXPECT_EQ(KeywordsAPI::decodeKeywordAnalysis(json("[1]")), KeywordsAPI::KeywordAnalysis{});

    // The call is stricter than the decoder. decodeKeywordAnalysis turns an array into an empty
    // analysis, but analyzeKeyword throws when the engine answers with plain text.
    RecordingEngine engine;
    engine.answerAll(json("\"no object\""));
    EXPECT_THROW(await(KeywordsAPI::analyzeKeyword(engine.caller(), {"x", "US", 15})), EngineError);
}

TEST(KeywordsAPI, SuggestionsBulkRowsAndIdeasAreReadElementByElement)
{
    const KeywordsAPI::KeywordSuggestions suggestions = KeywordsAPI::decodeKeywordSuggestions(
        json(R"({"suggestions": [{"keyword": "Step"}, {"term": "x"}, {"keyword": 12}, "y"], "extra": true})"));
    // Of four elements two remain. The one without "keyword" and the bare "y" are dropped; the
    // number 12 stays as "12", with false marking that it was not text.
    EXPECT_EQ(suggestions.suggestions,
              (QList<KeywordsAPI::Suggestion>{{"Step", true}, {"12", false}}));
    EXPECT_TRUE(KeywordsAPI::decodeKeywordSuggestions(json(R"({"suggestions": "none"})")).suggestions.isEmpty());

    const KeywordsAPI::BulkAnalysis bulk = KeywordsAPI::decodeBulkAnalysis(json(R"({"keywords": [
        {"keyword": "a", "estimated_difficulty": "41", "opportunity_heuristic": 70, "confidence": "medium", "new": 1},
        {"keyword": 5}, "plain"], "cancelled": "yes", "errors": {}})"));
    // Bulk rows are not filtered as suggestions are: the bare "plain" still takes up a row, so
    // three elements give three rows.
    ASSERT_EQ(bulk.keywords.size(), 3);
    EXPECT_EQ(bulk.keywords[0].difficulty, 41.0) << "numeric text reads as a number";
    EXPECT_EQ(bulk.keywords[1].keyword, QString("5"));
    // The number was converted to "5" above, and this flag is what keeps it distinguishable from a
    // real text "5".
    EXPECT_FALSE(bulk.keywords[1].keywordIsText);
    EXPECT_EQ(bulk.keywords[2], KeywordsAPI::BulkKeyword{});
    EXPECT_FALSE(bulk.cancelled) << "only a JSON true";
    EXPECT_EQ(bulk.errors, 0) << "a list that is not one counts none";
    // A missing list gives no count, while a present one of the wrong shape gives 0. Code that
    // joins runs needs the two kept apart.
    EXPECT_EQ(KeywordsAPI::decodeBulkAnalysis(json("{}")).errors, std::nullopt);

    const KeywordsAPI::CompetitorKeywords ideas = KeywordsAPI::decodeCompetitorKeywords(json(R"({
        "results": [{"keyword": "white noise", "score": 80}, {"keyword": 3}], "competitors_used": 2})"));
    // Here a numeric keyword drops the whole element, in contrast to the suggestions and the bulk
    // rows.
    ASSERT_EQ(ideas.results.size(), 1);
    EXPECT_EQ(ideas.results[0].score, 80);
    EXPECT_EQ(ideas.competitorsUsed, 2);
    EXPECT_EQ(ideas.candidatesChecked, std::nullopt);
}

// Plays the engine's part for bulk calls: one row for each keyword received, in the same order,
// plus an empty errors list. Rows can therefore be traced back to the run that asked for them.
JSONValue rowsOf(const JSONValue::Object &arguments)
{
    JSONValue::Array rows;
    for (const JSONValue &keyword : arguments.at("keywords").arrayValue())
        rows.push_back(JSONValue::object({{"keyword", keyword}, {"estimated_difficulty", 30}}));
    return JSONValue::object({{"keywords", JSONValue(rows)}, {"errors", JSONValue::Array{}}});
}

TEST(KeywordsAPI, ABulkListLongerThanTheEngineTakesGoesOutInRunsJoinedInOrder)
{
    // The answer is built from each call's own arguments, so a wrongly cut or repeated run would
    // show in the joined rows.
    RecordingEngine engine([](const QString &, const JSONValue::Object &arguments) { return rowsOf(arguments); });
    KeywordsAPI::BulkAnalysisRequest request{numbered(450), "US"};
    request.batchKey = QStringLiteral("tracking-difficulty");
    const KeywordsAPI::BulkAnalysis joined = await(KeywordsAPI::analyzeKeywordsBulk(engine.caller(), request));

    ASSERT_EQ(engine.sent().size(), 3u);
    // 450 keywords at 200 a call make two full runs and a rest of 50.
    const std::size_t sizes[] = {200, 200, 50};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(engine.sent()[i].arguments["keywords"].count(), sizes[i]);
        EXPECT_EQ(engine.sent()[i].batchKey, QString("tracking-difficulty")) << "each run shows its progress";
    }
    // The first run took kw0 to kw199, so the second must start at kw200 with no gap or overlap.
    EXPECT_EQ(engine.sent()[1].arguments["keywords"][0].string(), QString("kw200"));
    ASSERT_EQ(joined.keywords.size(), 450);
    // Asserts instead of expecting, so one shift in the order does not print hundreds of failures.
    for (int i = 0; i < 450; ++i)
        ASSERT_EQ(joined.keywords[i].keyword, "kw" + QString::number(i));
    // Each of the three runs sent an empty errors list, so a known count of 0 is expected, not an
    // absent one.
    EXPECT_EQ(joined.errors, 0);
    EXPECT_FALSE(joined.cancelled);
}

TEST(KeywordsAPI, ACancelledRunEndsTheBulkAndWhatWasNotSentCountsAsFailed)
{
    RecordingEngine engine([](const QString &, const JSONValue::Object &arguments) {
        // The first run stops after its first 10 keywords.
        JSONValue::Array rows = rowsOf(arguments)["keywords"].arrayValue();
        // 190 of the 200 keywords sent come back without a row, yet the errors list is empty. They
        // must not be counted as errors.
        rows.resize(10);
        return JSONValue::object({{"keywords", JSONValue(rows)}, {"cancelled", true}, {"errors", JSONValue::Array{}}});
    });
    const KeywordsAPI::BulkAnalysis stopped =
        await(KeywordsAPI::analyzeKeywordsBulk(engine.caller(), {numbered(450), "US"}));
    EXPECT_EQ(engine.sent().size(), 1u);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.keywords.size(), 10);
    // 450 asked minus the 200 of the only run sent leaves 250.
    EXPECT_EQ(stopped.errors, 250) << "the 250 never sent";

    // Runs without an "errors" list count the keywords that came back without a row.
    RecordingEngine unlisted([](const QString &, const JSONValue::Object &arguments) {
        // Drops the last row of every run and sends no errors list, so the gap shows only in the
        // number of rows.
        JSONValue::Array rows = rowsOf(arguments)["keywords"].arrayValue();
        rows.pop_back();
        return JSONValue::object({{"keywords", JSONValue(rows)}});
    });
    EXPECT_EQ(await(KeywordsAPI::analyzeKeywordsBulk(unlisted.caller(), {numbered(201), "US"})).errors, std::nullopt)
        << "left to the caller, as for one call";
    // 201 keywords go out as runs of 200 and 1. Each loses one row, so 199 and 0 rows are joined.
    EXPECT_EQ(await(KeywordsAPI::analyzeKeywordsBulk(unlisted.caller(), {numbered(201), "US"})).keywords.size(), 199);
}

TEST(KeywordsAPI, DiscoverySendsAtMostTwentyCompetitorsAndNoneIsNoCall)
{
    RecordingEngine engine;
    QList<std::int64_t> competitors;
    // Thirty ids, 100 to 129, are ten more than one call carries; the first twenty end at 119.
    for (std::int64_t id = 100; id < 130; ++id)
        competitors.append(id);
    await(KeywordsAPI::discoverCompetitorKeywords(engine.caller(), {1, competitors, "US", 25}));
    ASSERT_EQ(engine.sent().size(), 1u);
    const JSONValue sent = engine.sent()[0].arguments["competitor_ids"];
    ASSERT_EQ(sent.count(), 20u);
    EXPECT_EQ(sent[0].intValue(), 100);
    EXPECT_EQ(sent[19].intValue(), 119) << "the first ones, in watch-list order";

    // Forgets the call above, so the empty record below speaks for the second request alone.
    engine.clear();
    EXPECT_TRUE(KeywordsAPI::sentCompetitors({1, {1}, "US", 25}).isEmpty());
    const KeywordsAPI::CompetitorKeywords none =
        await(KeywordsAPI::discoverCompetitorKeywords(engine.caller(), {1, {1}, "US", 25}));
    EXPECT_TRUE(engine.sent().empty()) << "only the app itself: nothing to ask";
    // With no call made, the caller still gets a usable answer: a default one, not an exception.
    EXPECT_EQ(none, KeywordsAPI::CompetitorKeywords{});
}

} // namespace
