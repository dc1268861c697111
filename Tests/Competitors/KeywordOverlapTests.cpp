// The keyword overlap's rules: candidates from the overlap answer, the demand check's
// enrichment and order, levels, badges and advice.
#include "KeywordOverlap/KeywordOverlap.h"
#include "EngineAPI/KeywordsAPI.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Keeps the order of the list, so one comparison against a QStringList checks which words are
// there, how often, and where they stand.
QStringList termsOf(const QList<PriorityTerm> &list)
{
    QStringList terms;
    for (const PriorityTerm &entry : list)
        terms.append(entry.term);
    return terms;
}

TEST(KeywordOverlap, AppsAndCandidatesFromTheOverlapAnswer)
{
    // Good and malformed entries are mixed on purpose: the number 7 among the terms, an app
    // without an id and the term 5 must each be left out without losing their neighbours.
    const JSONValue answer = json(R"({
        "per_app": [{"id": 1, "name": "Dozy", "terms": ["sleep", 7, "sounds"]},
                    {"name": "no id", "terms": ["x"]},
                    {"id": "22", "terms": ["rain"]}],
        "gap_terms_for_target": [{"term": "tracker", "used_by_others": 3}, {"term": 5}, {"term": "noise"}],
        "shared_by_most": [{"term": "tracker", "apps": 4}, {"term": "Tracker", "apps": 2}, {"term": "sleep", "apps": 5}]})");
    const QList<AppTerms> apps = KeywordOverlap::apps(answer);
    ASSERT_EQ(apps.size(), 2) << "an entry without an integer id is dropped";
    EXPECT_EQ(apps[0], (AppTerms{1, "Dozy", std::nullopt, {"sleep", "sounds"}}));
    // The id "22" arrives as text and is still read as an integer. This app has no name, so one is
    // made from the id.
    EXPECT_EQ(apps[1].name, "App 22");

    const QList<PriorityTerm> list = KeywordOverlap::candidates(answer);
    // Spelled exactly like a missing word: once, as missing; another letter case: twice.
    EXPECT_EQ(termsOf(list), (QStringList{"tracker", "noise", "Tracker", "sleep"}));
    // The count comes from "used_by_others" of the missing word, not from the 4 apps that the
    // shared list gives for the same spelling.
    EXPECT_EQ(list[0].usedBy, 3);
    EXPECT_TRUE(list[0].missing);
    // "noise" has no "used_by_others", which reads as 0 and does not drop the word.
    EXPECT_EQ(list[1].usedBy, 0);
    EXPECT_FALSE(list[2].missing);
    EXPECT_EQ(list[3].usedBy, 5);
    EXPECT_TRUE(KeywordOverlap::candidates(json("{}")).isEmpty());
}

TEST(KeywordOverlap, TheDemandCheckEnrichesAndOrdersTheList)
{
    QList<PriorityTerm> list;
    // Usage falls from 20 for the first word to 1 for w19, so the list starts out in usage order
    // and any later change of place comes from the scores.
    for (int i = 0; i < 20; ++i)
        list.append(PriorityTerm{QString("w%1").arg(i, 2, 10, QChar('0')), 20 - i, true});
    list[0].term = "Budget";
    // Only the first 16 of the 20 words go to the demand check, so w16 to w19 can never get a
    // score and must still survive the enrichment.
    EXPECT_EQ(KeywordOverlap::analysisWords(list).size(), 16);
    EXPECT_EQ(KeywordOverlap::analysisWords(list).last(), "w15");

    // The answer covers the uneven cases: "budget" in another letter case than the list, w05
    // without a difficulty, a keyword that is no text, and w07 reported as an error.
    const JSONValue bulk = json(R"({"keywords": [
        {"keyword": "budget", "volume": {"score": 72}, "estimated_difficulty": 35, "opportunity_heuristic": 60},
        {"keyword": "w03", "volume": {"score": 30}, "estimated_difficulty": 20, "opportunity_heuristic": 80},
        {"keyword": "w05", "volume": {"score": 50}, "opportunity_heuristic": 60},
        {"keyword": 9}], "errors": [{"keyword": "w07"}]})");
    const KeywordsAPI::BulkAnalysis decoded = KeywordsAPI::decodeBulkAnalysis(bulk);
    const QList<PriorityTerm> enriched = KeywordOverlap::enrich(list, KeywordsAPI::demandEstimates(decoded));
    // Matched in any case; equal opportunity falls back to usage; unscored words sink, by usage.
    EXPECT_EQ(termsOf(enriched).mid(0, 4), (QStringList{"w03", "Budget", "w05", "w01"}));
    // w03 leads with opportunity 80. Budget and w05 both have 60, so usage decides: 20 against 15.
    // Behind them w01 has the highest usage, 19, among the words without scores.
    EXPECT_EQ(enriched[1].demand, 72);
    EXPECT_EQ(enriched[1].competition, 35);
    // A difficulty missing from the answer stays unknown; a 0 here would read as very low
    // competition.
    EXPECT_EQ(enriched[2].competition, std::nullopt);
    EXPECT_EQ(enriched.last().term, "w19");
    EXPECT_EQ(enriched.size(), 20);
    // The error count is optional, and an absent one is taken as 0, for which there is no note at
    // all.
    EXPECT_EQ(KeywordOverlap::analysisNote(decoded.errors.value_or(0)),
              "Demand and competition were unavailable for 1 word; those sit at the bottom, ordered by competitor usage.");
    EXPECT_EQ(KeywordOverlap::analysisNote(3),
              "Demand and competition were unavailable for 3 words; those sit at the bottom, ordered by competitor usage.");
    EXPECT_EQ(KeywordOverlap::analysisNote(0), std::nullopt);

    // Equal opportunity and usage: plain text order.
    QList<PriorityTerm> tie{{"zeta", 2, true, 1, 1, 50}, {"alpha", 2, true, 1, 1, 50}, {"mid", 3, false}};
    // "mid" has the higher usage, 3 against 2, but no opportunity, so it still ends up behind both
    // scored words.
    KeywordOverlap::order(tie);
    EXPECT_EQ(termsOf(tie), (QStringList{"alpha", "zeta", "mid"}));
}

TEST(KeywordOverlap, LevelsBadgesAndAdvice)
{
    using Level = KeywordOverlap::Level;
    // The values sit on both sides of each limit: 39 is the last low one, 40 to 69 are medium, and
    // 70 is the first high one.
    const std::pair<int, Level> levels[] = {{39, Level::Low}, {40, Level::Medium}, {69, Level::Medium}, {70, Level::High}};
    for (const auto &[value, level] : levels)
        EXPECT_EQ(KeywordOverlap::level(value), level) << value;

    // The last argument tells whether a high value is good. With true, demand 72 gets the Good
    // tone; with false, competition 75 gets Bad, and a low 35 is described as good for you.
    const KeywordOverlap::Badge demand = KeywordOverlap::metric("Demand", 72, true);
    EXPECT_EQ(demand.help, "Demand 72/100: high. Shoppers search this a lot. Estimate, not a search count.");
    EXPECT_EQ(demand.tone, KeywordOverlap::Tone::Good);
    EXPECT_EQ(demand.symbol, "arrow.up");
    const KeywordOverlap::Badge competition = KeywordOverlap::metric("Competition", 35, false);
    EXPECT_EQ(competition.accessibility, "Competition 35 out of 100, low, good for you");
    EXPECT_EQ(KeywordOverlap::metric("Competition", 75, false).tone, KeywordOverlap::Tone::Bad);

    struct Case {
        std::optional<std::int64_t> demand, competition;
        bool missing;
        std::optional<QString> text;
    };
    // Demand 72 with competition 35 is worth adding, and with 70 it calls for care. At demand 30
    // the low demand decides, although competition is only 20. A word that is not missing, or
    // whose competition is unknown, gets no advice.
    const Case cases[] = {
        {72, 35, true, "Worth adding"}, {72, 70, true, "Add carefully"}, {30, 20, true, "Low demand"},
        {50, 50, true, "Test first"}, {72, 35, false, std::nullopt}, {72, std::nullopt, true, std::nullopt},
    };
    for (const Case &c : cases) {
        PriorityTerm term{"w", 1, c.missing, c.demand, c.competition};
        const auto advice = KeywordOverlap::advice(term);
        // Both sides are optionals, so a case without advice is compared as nullopt and the empty
        // advice is never dereferenced.
        EXPECT_EQ(advice ? std::optional(advice->text) : std::nullopt, c.text)
            << c.demand.value_or(-1) << "/" << c.competition.value_or(-1);
    }
}

TEST(KeywordOverlap, TheLoadKeyFollowsIdsAndSync)
{
    EXPECT_EQ(KeywordOverlap::loadKey({1, 2}, 10), KeywordOverlap::loadKey({1, 2}, 10));
    EXPECT_NE(KeywordOverlap::loadKey({1, 2}, 10), KeywordOverlap::loadKey({2, 1}, 10));
    EXPECT_NE(KeywordOverlap::loadKey({1, 2}, 10), KeywordOverlap::loadKey({1, 2}, 11));
    // Ids run together without a separator would give "12" for both lists, so the key has to keep
    // the borders between ids.
    EXPECT_NE(KeywordOverlap::loadKey({12}, 0), KeywordOverlap::loadKey({1, 2}, 0));
}

} // namespace
