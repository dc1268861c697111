// The keyword overlap tab: the compared apps, the priority list with and without the demand
// check, the load key that spares repeated loads, and loads overtaken by a storefront change.
#include "CompetitorsFixture.h"
#include "KeywordOverlap/KeywordOverlap.h"
#include "Competitors/KeywordOverlapStore.h"
#include "Engine/EngineError.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

QList<std::int64_t> idsOf(const QList<AppTerms> &apps)
{
    QList<std::int64_t> ids;
    for (const AppTerms &app : apps)
        ids.append(app.id);
    return ids;
}

// The tests either take the fixture's states or, where they need exact words, scores or failures,
// answer the engine's tools themselves through scripted().
class Overlap : public CompetitorsTest {
protected:
    // Waits on both flags, because the demand check is a stage of its own that changes the list's
    // scores and order. A test that went on after loading() alone could read the list half done.
    bool load(AppState &state, KeywordOverlapStore &store)
    {
        return loadEnds(state, [&] { store.start(); }, [&] { return !store.loading() && !store.analyzing(); });
    }

    // No own app; three tracked apps; the overlap and the demand check as given.
    AppState::Demo scripted(std::function<JSONValue()> bulk, bool overlapFails = false)
    {
        // bulk runs at each call of the demand check, so it can answer or throw. The function
        // captures this to fill m_calls, so a state made with it must not outlive the test.
        return [this, bulk, overlapFails](const QString &tool, const JSONValue::Object &) -> JSONValue {
            m_calls.append(tool);
            // App 3 is the one entry of another country, and the answers below hold nothing for
            // it.
            if (tool == "watch_list")
                return json(R"({"apps": [{"app_id": 1, "country": "US"}, {"app_id": 2}, {"app_id": 3, "country": "gb"}, {"app_id": 4, "country": "us"}]})");
            if (tool == "compare_apps")
                return json(R"({"apps": [{"app_id": 1, "name": "One", "icon": "https://x/1.png"}, {"app_id": 2, "name": "Two"}, {"app_id": 4, "name": "Four"}]})");
            if (tool == "compare_keyword_overlap") {
                if (overlapFails)
                    throw EngineError::toolFailure("RATE_LIMITED", "The App Store is busy.");
                // App 2 has no name here, though compare_apps gives it one. The gap list is empty,
                // so the priorities can come only from shared_by_most, whose order is not by the
                // number of apps: noise has 3 and stands last.
                return json(R"({"per_app": [{"id": 1, "name": "One", "terms": ["sleep", "sounds"]},
                                            {"id": 2, "terms": ["sleep", "rain"]}, {"id": 4, "name": "Four", "terms": ["rain"]}],
                                "gap_terms_for_target": [],
                                "shared_by_most": [{"term": "sleep", "apps": 2}, {"term": "rain", "apps": 2}, {"term": "noise", "apps": 3}]})");
            }
            if (tool == "analyze_keywords_bulk")
                return bulk();
            return JSONValue(JSONValue::Object{});
        };
    }
    // Tool names in call order, from every scripted state a test makes. It is not cleared in
    // between, so a second state adds to the same counts.
    QStringList m_calls;
};

TEST_F(Overlap, TheOwnAppAgainstItsComparisonSetWithTheDemandCheck)
{
    AppState *app = ownAppState({500000011, 500000012});
    KeywordOverlapStore store(*app);
    ASSERT_TRUE(load(*app, store));
    EXPECT_EQ(store.error(), std::nullopt);
    ASSERT_TRUE(store.comparison().has_value());
    EXPECT_EQ(store.comparison()->basis, ComparisonSet::Basis::Watched);
    EXPECT_EQ(store.comparisonHeadline(), "2 tracked competitors in Health & Fitness");
    EXPECT_EQ(idsOf(store.apps()), (QList<std::int64_t>{ownApp.id, 500000011, 500000012})) << "the target first";
    EXPECT_TRUE(store.apps().first().terms.contains("dozy"));

    const QList<PriorityTerm> priorities = store.priorities();
    ASSERT_FALSE(priorities.isEmpty());
    EXPECT_TRUE(priorities.first().missing);
    EXPECT_TRUE(priorities.first().demand.has_value()) << "the demand check scored the words";
    // A word the target already uses must not be marked missing; the loop asks nothing of the
    // other words.
    for (const PriorityTerm &term : priorities)
        EXPECT_FALSE(store.apps().first().terms.contains(term.term) && term.missing) << term.term.toStdString();
    EXPECT_FALSE(store.loadedKey().isEmpty());
    EXPECT_EQ(watchMood(*app), BotMood::Done);

    // Back on the tab with nothing changed: no load at all.
    const std::int64_t moods = watchMoods(*app);
    // A new store on the same state, as when the tab is opened again. It has the first store's
    // priorities without a load, so the result is held outside the store. A load would raise the
    // mood count, and the spin gives one time to start.
    KeywordOverlapStore again(*app);
    again.start();
    spinEventLoop(300);
    EXPECT_EQ(watchMoods(*app), moods);
    EXPECT_EQ(again.priorities(), priorities);

    // Another competitor changes the key: loads again.
    await(app->requests().addCompetitor(500000013));
    KeywordOverlapStore changed(*app);
    ASSERT_TRUE(load(*app, changed));
    EXPECT_EQ(changed.apps().size(), 4);
}

TEST_F(Overlap, WithoutTheDemandCheckTheListKeepsItsOrder)
{
    // Only the demand check throws. The overlap itself succeeds, so the words still show and the
    // failure becomes a note.
    const auto root = makeRoot(false, std::nullopt, scripted([]() -> JSONValue {
        throw EngineError::toolFailure("RATE_LIMITED", "The App Store is busy.");
    }));
    KeywordOverlapStore store(*root);
    ASSERT_TRUE(load(*root, store));
    EXPECT_EQ(idsOf(store.apps()), (QList<std::int64_t>{1, 2, 4}));
    // The icon can only have come from compare_apps, while app 2, unnamed in the overlap answer,
    // is named after its id.
    EXPECT_EQ(store.apps()[0].icon, "https://x/1.png");
    EXPECT_EQ(store.apps()[1].name, "App 2");
    QStringList terms;
    for (const PriorityTerm &term : store.priorities()) {
        terms.append(term.term);
        EXPECT_FALSE(term.demand.has_value());
    }
    EXPECT_EQ(terms, (QStringList{"sleep", "rain", "noise"}));
    EXPECT_EQ(store.analysisNote(), KeywordOverlap::analysisFailedNote());
    EXPECT_EQ(store.comparison(), std::nullopt);
    // Counted before the second state is made, which writes to the same m_calls. A failed demand
    // check does not ask for the overlap again.
    EXPECT_EQ(m_calls.filter("compare_keyword_overlap").size(), 1);

    // With the check, ordered by its opportunity; an unscored word is counted in the note.
    const auto scored = makeRoot(false, std::nullopt, scripted([] {
        // Opportunity 75 puts rain before noise with 30; sleep, listed under errors, has no score,
        // goes last and is the 1 in the note. RAIN is matched to rain despite its case, and its
        // volume score of 80 becomes the demand.
        return json(R"({"keywords": [{"keyword": "noise", "volume": {"score": 20}, "estimated_difficulty": 10, "opportunity_heuristic": 30},
                                     {"keyword": "RAIN", "volume": {"score": 80}, "estimated_difficulty": 20, "opportunity_heuristic": 75}],
                        "errors": [{"keyword": "sleep"}]})");
    }));
    KeywordOverlapStore enriched(*scored);
    ASSERT_TRUE(load(*scored, enriched));
    terms.clear();
    for (const PriorityTerm &term : enriched.priorities())
        terms.append(term.term);
    EXPECT_EQ(terms, (QStringList{"rain", "noise", "sleep"}));
    EXPECT_EQ(enriched.priorities().first().demand, 80);
    EXPECT_EQ(enriched.analysisNote(), KeywordOverlap::analysisNote(1));
}

TEST_F(Overlap, AFailedOverlapIsReportedAndRetried)
{
    const auto root = makeRoot(false, std::nullopt, scripted([] { return json("{}"); }, true));
    KeywordOverlapStore store(*root);
    ASSERT_TRUE(load(*root, store));
    ASSERT_TRUE(store.error().has_value());
    EXPECT_TRUE(store.priorities().isEmpty());
    // The key stays empty after a failure, so the failed load does not pass for one that can be
    // reused.
    EXPECT_TRUE(store.loadedKey().isEmpty());
    EXPECT_EQ(watchMood(*root), BotMood::Idle);
    ASSERT_TRUE(loadEnds(*root, [&] { store.reload(); }, [&] { return !store.loading(); }));
    EXPECT_EQ(m_calls.filter("compare_keyword_overlap").size(), 2) << "the retry loads again";
}

TEST_F(Overlap, TooFewAppsToCompare)
{
    AppState *root = rootState({500000011});
    KeywordOverlapStore store(*root);
    ASSERT_TRUE(load(*root, store));
    EXPECT_TRUE(store.needsMore());
    EXPECT_EQ(store.content(), KeywordOverlapStore::Content::NeedsMore);
    EXPECT_EQ(watchMood(*root), BotMood::Confused);
}

TEST_F(Overlap, ALoadOvertakenByAStorefrontChangeWritesNothing)
{
    AppState *app = ownAppState({500000011, 500000012}, 150);
    KeywordOverlapStore store(*app);
    store.start();
    // The storefront must change while the load is running, or nothing would be overtaken and the
    // test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return store.loading(); }));
    ASSERT_TRUE(loadEnds(
        *app, [&] { app->navigation().setStorefront("GB"); },
        [&] { return !store.loading() && !store.analyzing(); }));
    // GB tracks nothing: the store's similar apps, never the US competitors.
    const QList<std::int64_t> gb{ownApp.id, 500000013, 500000016, 500000017};
    EXPECT_EQ(idsOf(store.apps()), gb);
    EXPECT_EQ(store.comparison()->basis, ComparisonSet::Basis::AppleSimilar);

    ASSERT_TRUE(loadEnds(
        *app, [&] { app->navigation().setStorefront("US"); },
        [&] { return !store.loading() && !store.analyzing(); }));
    EXPECT_EQ(idsOf(store.apps()), (QList<std::int64_t>{ownApp.id, 500000011, 500000012}));
    // GB was loaded above, so this only spins briefly and expects the same list back. A US answer
    // kept under GB would show here.
    app->navigation().setStorefront("GB");
    spinEventLoop(200);
    EXPECT_EQ(idsOf(store.apps()), gb);
    EXPECT_EQ(store.comparison()->basis, ComparisonSet::Basis::AppleSimilar);
}

} // namespace
