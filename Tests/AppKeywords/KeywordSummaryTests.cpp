// The analysis shown as text: the summary tiles, the ranking rows and the display label, as
// tables of engine answers and what the screen must say for them.
#include "Keywords/Discover/KeywordSummaryView.h"
#include "Keywords/Discover/RankingAppsView.h"
#include "Keywords/Discover/ResearchText.h"
#include "Support/Printers.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace Orvane {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// that encloses Tile. A failed comparison of tile vectors then lists each tile's four texts.
void PrintTo(const KeywordSummaryView::Tile &tile, std::ostream *out)
{
    *out << '{' << tile.title.toStdString() << " | " << tile.value.toStdString() << " | "
         << tile.detail.toStdString() << " | " << tile.tooltip.toStdString() << '}';
}

} // namespace Orvane

namespace {

using Tile = KeywordSummaryView::Tile;
// Stands wherever a value is missing; the expected texts below join it with the suffix that stays
// on screen.
const QString dash = QStringLiteral("\u2014");

TEST(ResearchText, DisplayLabelSpacesAndCapitalisesEachWord)
{
    // The label is optional because an empty label and a missing one differ: empty text stays
    // empty, while no label at all becomes the dash. Underscores turn into spaces and capitals
    // after a word's first letter are lowered, so "MEDIUM" reads "Medium".
    struct Case {
        std::optional<QString> label;
        QString shown;
    } cases[] = {
        {QStringLiteral("very_hard"), QStringLiteral("Very Hard")},
        {QStringLiteral("exact"), QStringLiteral("Exact")},
        {QStringLiteral("MEDIUM"), QStringLiteral("Medium")},
        {QStringLiteral("partial match_now"), QStringLiteral("Partial Match Now")},
        {QString(), QString()},
        {std::nullopt, dash},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResearchText::displayLabel(c.label), c.shown)
            << c.label.value_or("<missing>").toStdString();
}

// One engine answer as JSON text and the tiles it must give, in screen order; the name identifies
// the row when a comparison fails.
struct SummaryCase {
    const char *name;
    const char *analysis;
    std::vector<Tile> tiles;
};

// Every row takes the whole path from JSON text through the decoder to the tiles, so a change in
// either the decoding or the wording shows up here.
TEST(KeywordSummary, TilesFollowTheAnswersKeys)
{
    // With no data the four tiles still appear, each with its dash. The fixed part of the detail
    // remains, and a missing result count reads as 0.
    const Tile noDifficulty{"Difficulty", dash, dash + " \u00B7 heuristic estimate", {}};
    const Tile noDemand{"Demand", dash, dash + " \u00B7 proxy, not search volume", {}};
    const Tile noVolume{"Volume", dash, "No volume signals", {}};
    const Tile noCoverage{"Confidence", dash, "0 results analysed", {}};
    // The volume detail is the explanation's text after its first colon, trimmed, or the whole
    // explanation if it has none: "a: b:c " gives "b:c". The tooltip keeps the explanation
    // untrimmed and adds the score out of 100, with 0 for a missing score. A missing confidence
    // reads as low. Fallback keys count only when the first key is absent, so a present null gives
    // the empty tile. The band "very_high" becomes "Very high", unlike the labels, which
    // capitalise every word. Just the lower-case "unknown" turns into the dash.
    const SummaryCase cases[] = {
        {"no keys", "{}", {noDifficulty, noDemand, noVolume, noCoverage}},
        {"not an object", "[1,2]", {noDifficulty, noDemand, noVolume, noCoverage}},
        {"everything",
         R"({"difficulty_estimate":{"score":72,"label":"very_hard"},
             "demand_estimate":{"score":"41","label":"moderate"},
             "volume":{"band":"very_high","score":88,"confidence":"medium",
                       "explanation":"Estimated from search signals: moderate"},
             "analysis_summary":{"confidence":"high","results_analyzed":1234}})",
         {{"Difficulty", "72", "Very Hard \u00B7 heuristic estimate", {}},
          {"Demand", "41", "Moderate \u00B7 proxy, not search volume", {}},
          {"Volume", "Very high", "moderate \u00B7 medium confidence",
           "Estimated from search signals: moderate. Relative estimate (88/100), not a search "
           "count."},
          {"Confidence", "High", "1234 results analysed", {}}}},
        {"fallbacks when the first choices are missing",
         R"({"demand_signals":{"demand_proxy_estimate":{"score":12,"label":"low"}},
             "data_coverage":{"confidence":"low","results_analyzed":8}})",
         {noDifficulty,
          {"Demand", "12", "Low \u00B7 proxy, not search volume", {}},
          noVolume,
          {"Confidence", "Low", "8 results analysed", {}}}},
        {"present nulls do not fall back",
         R"({"demand_estimate":null,"demand_signals":{"demand_proxy_estimate":{"score":12,"label":"low"}},
             "analysis_summary":null,"data_coverage":{"confidence":"low","results_analyzed":8}})",
         {noDifficulty, noDemand, noVolume, noCoverage}},
        {"signals without a proxy",
         R"({"demand_signals":{}})",
         {noDifficulty, noDemand, noVolume, noCoverage}},
        {"volume without a text band",
         R"({"volume":{"band":null,"score":50,"explanation":"x"}})",
         {noDifficulty, noDemand, noVolume, noCoverage}},
        {"unknown band keeps detail and tooltip",
         R"({"volume":{"band":"unknown","volume_score":20,"confidence":"low","explanation":"No signal"}})",
         {noDifficulty,
          noDemand,
          {"Volume", dash, "No signal \u00B7 low confidence",
           "No signal. Relative estimate (20/100), not a search count."},
          noCoverage}},
        {"a capital U is a band like any other",
         R"({"volume":{"band":"Unknown","explanation":"x"}})",
         {noDifficulty,
          noDemand,
          {"Volume", "Unknown", "x \u00B7 low confidence",
           "x. Relative estimate (0/100), not a search count."},
          noCoverage}},
        {"only the first colon splits",
         R"({"volume":{"band":"low","explanation":"a: b:c ","confidence":"high"}})",
         {noDifficulty,
          noDemand,
          {"Volume", "Low", "b:c \u00B7 high confidence",
           "a: b:c . Relative estimate (0/100), not a search count."},
          noCoverage}},
        {"empty explanation, no confidence",
         R"({"volume":{"band":"high"}})",
         {noDifficulty,
          noDemand,
          {"Volume", "High", " \u00B7 low confidence",
           ". Relative estimate (0/100), not a search count."},
          noCoverage}},
        {"a colon alone",
         R"({"volume":{"band":"high","explanation":":"}})",
         {noDifficulty,
          noDemand,
          {"Volume", "High", " \u00B7 low confidence",
           ":. Relative estimate (0/100), not a search count."},
          noCoverage}},
        {"scores of the wrong type read as missing",
         R"({"difficulty_estimate":{"score":true,"label":7},"analysis_summary":{"confidence":"medium"}})",
         {{"Difficulty", dash, "7 \u00B7 heuristic estimate", {}},
          noDemand,
          noVolume,
          {"Confidence", "Medium", "0 results analysed", {}}}},
    };
    for (const SummaryCase &c : cases) {
        // The list is copied into a vector below so that both sides of the comparison have the
        // same type.
        const QList<Tile> tiles =
            KeywordSummaryView::content(KeywordsAPI::decodeKeywordAnalysis(JSONValue::parse(QByteArray(c.analysis))));
        EXPECT_EQ(std::vector<Tile>(tiles.begin(), tiles.end()), c.tiles) << c.name;
    }
}

TEST(RankingApps, RowsShowEachMemberOrItsDash)
{
    using Row = RankingAppsView::Row;
    // Numbers may arrive as text: position "3" and app id "42" are read, while "abc" leaves the id
    // unset. Ratings round to one decimal (4.66 gives 4.7) and the star stays even beside a dash.
    // Counts shorten from thousands on: 999 stays, 12345 becomes 12K and 2500000 becomes 2.5M. A
    // title match of "none" is an answer and shows "None"; a missing one shows the dash.
    struct Case {
        const char *app;
        Row row;
    } cases[] = {
        {R"({"position":3,"name":"Streaks","developer":"Crunchy","icon":"https://a/i.png","title_match":"exact",
             "rating":4.66,"rating_count":12345,"app_id":963034692})",
         {"3", "Streaks", "Crunchy", "https://a/i.png", "Exact", "4.7 \u2605", "12K", 963034692}},
        {R"({"position":"3","title_match":"partial","rating_count":999,"app_id":"42"})",
         {"3", dash, std::nullopt, std::nullopt, "Partial", dash + " \u2605", "999", 42}},
        {R"({"title_match":"none","rating":5,"rating_count":2500000,"app_id":"abc"})",
         {dash, dash, std::nullopt, std::nullopt, "None", "5.0 \u2605", "2.5M", std::nullopt}},
        {R"({})",
         {dash, dash, std::nullopt, std::nullopt, dash, dash + " \u2605", dash, std::nullopt}},
    };
    for (const Case &c : cases) {
        const Row row = RankingAppsView::row(KeywordsAPI::decodeRankedApp(JSONValue::parse(QByteArray(c.app))));
        // The message spells out five text columns; developer, icon and app id are not among them,
        // so a mismatch there has to be traced from the JSON.
        EXPECT_EQ(row, c.row) << c.app << "\n got " << row.position.toStdString() << " | "
                              << row.name.toStdString() << " | " << row.titleMatch.toStdString()
                              << " | " << row.rating.toStdString() << " | "
                              << row.ratingCount.toStdString();
    }
}

TEST(RankingApps, OnlyTheFirstFifteenAppsInTheEnginesOrder)
{
    // Positions run from 20 down to 1, so sorting by position would put 1 first and fail. Keeping
    // fifteen in the given order ends at 20 - 14 = 6.
    JSONValue::Array apps;
    for (int position = 20; position >= 1; --position)
        apps.push_back(JSONValue::object({{"position", position}}));
    const QList<RankingAppsView::Row> rows =
        RankingAppsView::rows(KeywordsAPI::decodeKeywordAnalysis(JSONValue::object({{"apps", JSONValue(std::move(apps))}})));
    // Fatal on purpose: front() and back() below need a list that is not empty.
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows.front().position, "20");
    EXPECT_EQ(rows.back().position, "6");

    // An object where the array belongs, or an answer that is null altogether, gives no rows.
    EXPECT_TRUE(
        RankingAppsView::rows(KeywordsAPI::decodeKeywordAnalysis(JSONValue::parse(QByteArray(R"({"apps":{"a":1}})")))).isEmpty());
    EXPECT_TRUE(RankingAppsView::rows(KeywordsAPI::decodeKeywordAnalysis(JSONValue::parse(QByteArray("null")))).isEmpty());
}

} // namespace
