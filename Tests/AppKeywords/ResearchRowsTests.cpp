// The rows of the comparison and of the competitor keyword ideas: how each is read from the
// engine's answer, and the comparison table's sort order.
#include "EngineAPI/DiscoveryRow.h"
#include "Keywords/Discover/BulkRow.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

using Key = BulkSort::Key;

// A row with the fields the sort keys read. An omitted number stays nullopt, and without a volume
// number the whole volume stays empty, so row("b") has no value under the numeric keys.
BulkRow row(QString keyword, std::optional<double> opportunity = std::nullopt,
            std::optional<double> difficulty = std::nullopt, std::optional<std::int64_t> volume = std::nullopt,
            QString confidence = {})
{
    BulkRow made;
    made.keyword = std::move(keyword);
    made.opportunity = opportunity;
    made.difficulty = difficulty;
    if (volume)
        made.volume = KeywordVolume{volume, "medium", "low", ""};
    made.confidence = std::move(confidence);
    return made;
}

// Reduces rows to their keywords, so an expected order can be written as a short list and a
// failure shows names.
QStringList keywordsOf(const QList<BulkRow> &rows)
{
    QStringList keywords;
    for (const BulkRow &each : rows)
        keywords.append(each.keyword);
    return keywords;
}

TEST(BulkRows, ReadEveryElementWithTheAccessorsRules)
{
    const BulkRow full = BulkRow::decode(JSONValue::parse(QByteArray(R"({
        "keyword": "habit tracker", "estimated_difficulty": "42.5", "demand_proxy_estimate": 61,
        "volume": {"band": "high", "volume_score": 80}, "opportunity_heuristic": 77, "confidence": "very_low"})")));
    EXPECT_EQ(full.keyword, "habit tracker");
    EXPECT_EQ(full.difficulty, 42.5) << "numeric text reads as a number";
    EXPECT_EQ(full.demand, 61);
    ASSERT_TRUE(full.volume);
    EXPECT_EQ(full.volume->score, 80);
    EXPECT_EQ(full.opportunity, 77);
    EXPECT_EQ(full.confidence, "very_low");

    // Numbers in text fields become text, so 12 reads as "12", but a boolean or a null is no
    // number and leaves its field empty. The volume has a score and no band, so it is dropped as a
    // whole.
    const BulkRow numbered = BulkRow::decode(JSONValue::parse(QByteArray(R"({"keyword": 12, "confidence": 3,
        "estimated_difficulty": true, "volume": {"score": 5}, "opportunity_heuristic": null})")));
    EXPECT_EQ(numbered.keyword, "12");
    EXPECT_EQ(numbered.confidence, "3");
    EXPECT_EQ(numbered.difficulty, std::nullopt);
    EXPECT_EQ(numbered.volume, std::nullopt) << "a volume needs a band";
    EXPECT_EQ(numbered.opportunity, std::nullopt);

    // An element that is not an object, or has no fields, gives a default row instead of a
    // failure.
    for (const JSONValue &element : {JSONValue("text"), JSONValue(4), JSONValue::object({})})
        EXPECT_EQ(BulkRow::decode(element), BulkRow{}) << element.serialize().toStdString();
}

TEST(BulkRows, SortKeysPutMissingValuesLastInTheUsualDirection)
{
    // a and d tie at opportunity 40, b has no numbers, and d lacks just its difficulty. The ties
    // and the gaps are what the cases below turn on.
    const QList<BulkRow> rows{row("a", 40, 10, 30), row("b"), row("c", 90, 70, 60), row("d", 40, std::nullopt, 50)};
    struct Case {
        const char *name;
        QList<BulkSort> order;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"initial: best opportunity first, ties in engine order", {{Key::Opportunity, false}}, {"c", "a", "d", "b"}},
        {"opportunity ascending", {{Key::Opportunity, true}}, {"b", "a", "d", "c"}},
        {"difficulty ascending", {{Key::Difficulty, true}}, {"a", "c", "b", "d"}},
        {"volume descending", {{Key::Volume, false}}, {"c", "d", "a", "b"}},
        {"a second key breaks ties", {{Key::Opportunity, false}, {Key::Volume, false}}, {"c", "d", "a", "b"}},
        {"no order", {}, {"a", "b", "c", "d"}},
    };
    // A missing opportunity or volume ranks lowest: descending gives 90, 40, 40, none (c, a, d, b)
    // and ascending starts with b. A missing difficulty ranks highest, so ascending gives 10, 70
    // and then b and d. Equal rows keep their input order in both directions, a before d, unless a
    // second key decides: volume 50 against 30 puts d first.
    for (const Case &testCase : cases)
        EXPECT_EQ(keywordsOf(BulkSort::sorted(rows, testCase.order)), testCase.expected) << testCase.name;
}

TEST(BulkRows, KeywordsCompareWithoutCaseAndNumbersInOrderConfidencesAsPlainText)
{
    const QList<BulkRow> rows{row("app 10"), row("App 9"), row("beta"), row("Alpha")};
    // 9 sorts before 10 because digits compare as a number. Compared as text without case, "app
    // 10" would come first, since "1" is below "9".
    EXPECT_EQ(keywordsOf(BulkSort::sorted(rows, {{Key::Keyword, true}})),
              (QStringList{"Alpha", "App 9", "app 10", "beta"}));

    const QList<BulkRow> rated{row("1", {}, {}, {}, "low"), row("2", {}, {}, {}, "High"), row("3", {}, {}, {}, ""),
                               row("4", {}, {}, {}, "high")};
    // Here case counts: the empty text comes first, then "High", because capitals sort before
    // small letters, then "high" and "low".
    EXPECT_EQ(keywordsOf(BulkSort::sorted(rated, {{Key::Confidence, true}})), (QStringList{"3", "2", "4", "1"}));
}

TEST(BulkRows, AHeaderClickPutsItsKeyFirstAndReversesItWhenAlreadyFirst)
{
    const QList<BulkSort> initial{{Key::Opportunity, false}};
    const QList<BulkSort> byDifficulty = BulkSort::clicked(initial, Key::Difficulty);
    // A newly clicked key goes to the front ascending, and the earlier order stays behind it as
    // the tie breaker.
    EXPECT_EQ(byDifficulty, (QList<BulkSort>{{Key::Difficulty, true}, {Key::Opportunity, false}}));
    EXPECT_EQ(BulkSort::clicked(byDifficulty, Key::Difficulty),
              (QList<BulkSort>{{Key::Difficulty, false}, {Key::Opportunity, false}}));
    // Opportunity moves from second place to the front and is ascending there, while Difficulty
    // keeps its direction behind it.
    EXPECT_EQ(BulkSort::clicked(byDifficulty, Key::Opportunity),
              (QList<BulkSort>{{Key::Opportunity, true}, {Key::Difficulty, true}}))
        << "no key twice";
}

TEST(DiscoveryRows, ReadIdeasInTheEnginesOrderSkippingThoseWithoutATextKeyword)
{
    // Five elements, two of them usable. Unlike the comparison rows, a numeric keyword is not
    // turned into text here: the idea with 42 is skipped, as are the one without a keyword and the
    // plain string.
    const JSONValue answer = JSONValue::parse(QByteArray(R"({"results": [
        {"keyword": "sleep sounds", "score": 71, "competitor_mentions": 5, "competitors_found": 2,
         "best_competitor_position": 3, "own_position": "12"},
        {"keyword": 42, "score": 99},
        {"score": 98},
        "plain",
        {"keyword": "white noise", "score": "high", "best_competitor_position": null}]})"));
    const QList<DiscoveryRow> rows = DiscoveryRow::decodeAll(answer);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (DiscoveryRow{"sleep sounds", 71, 5, 2, 3, 12}));
    // The unreadable score "high" and the missing counts become 0, but missing positions stay
    // nullopt, so an unknown rank is not mistaken for a number.
    EXPECT_EQ(rows[1], (DiscoveryRow{"white noise", 0, 0, 0, std::nullopt, std::nullopt}));
    EXPECT_TRUE(DiscoveryRow::decodeAll(JSONValue::object({{"results", "none"}})).isEmpty());
}

} // namespace
