/*
 * Exercises a draft of price changes, kept as one row per territory. Typing sets a row's text,
 * matching ties the row to a price point and decides whether it is a change, and selecting chooses
 * which changes are listed. A later edit undoes a match, so the order of calls matters. The last
 * tests take the draft through JSON and check the path reported for bad input.
 */
#include "Support/Printers.h"
#include "Support/TestSupport.h"
#include "Rules/PricingDraft.h"
#include "Support/StrictJSON.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvane;
using Row = PricingDraft::Row;

TEST(PricingDraft, EditDropsAnEarlierMatch)
{
    PricingDraft draft;
    draft.match("US", "p199", "1.99", "USD", QString("0.99"));
    ASSERT_TRUE(draft.rows["US"].selected);
    draft.edit("US", " 2,49 ");
    // An edit leaves a row with nothing but its text, exactly as typed, blanks and comma included.
    // The point, the currency and the selection of the earlier match are gone.
    EXPECT_EQ(draft.rows["US"], Row{" 2,49 "});
    EXPECT_TRUE(draft.hasUnmatchedEdits());
    EXPECT_TRUE(draft.changes().empty());
}

// One comparison of a territory's current price with the matched amount. No current price is a
// case of its own, and a row is selected exactly when it is not unchanged.
struct MatchCase {
    std::optional<QString> current;
    QString amount;
    bool unchanged;
};

TEST(PricingDraft, MatchComparesAmountsAsNumbers)
{
    // The results fit comparing two optional numbers. "0.99" and "0.990" are equal. "1,99" and "
    // 1.99" don't read as numbers, so they differ from 1.99. "1,99" and "€1.99" are both
    // unreadable and therefore count as unchanged, as do no price and "n/a".
    const std::vector<MatchCase> cases = {
        {QString("0.99"), "0.990", true},  {std::nullopt, "1.99", false},
        {QString("1,99"), "1.99", false},  {QString("1,99"), "€1.99", true},
        {std::nullopt, "n/a", true},       {QString(" 1.99"), "1.99", false},
        {QString("2"), "2.00", true},      {QString("1.99"), "2.99", false}};
    for (const MatchCase &c : cases) {
        PricingDraft draft;
        // Typed first to show that a match replaces the input with the matched amount.
        draft.edit("DE", "typed");
        draft.match("DE", "p1", c.amount, "EUR", c.current);
        EXPECT_EQ(draft.rows["DE"], (Row{c.amount, QString("p1"), c.amount, QString("EUR"),
                                         !c.unchanged, c.unchanged}))
            << c.current.value_or("(none)").toStdString() << " vs " << c.amount.toStdString();
    }
}

TEST(PricingDraft, SelectOnlyTouchesMatchedChangedRows)
{
    PricingDraft draft;
    draft.match("US", "p1", "0.99", "USD", QString("0.99")); // unchanged
    draft.edit("GB", "1.49");                                 // unmatched
    draft.match("FR", "p2", "1.99", "EUR", std::nullopt);     // changed
    const PricingDraft before = draft;

    // None of the three may take effect: the first row is unchanged, the second has no match and
    // the third doesn't exist.
    draft.select("US", true);
    draft.select("GB", true);
    draft.select("JP", true);
    EXPECT_EQ(draft, before);
    // Counts instead of indexing, since indexing a map would create the row it looks for.
    EXPECT_EQ(draft.rows.count("JP"), 0u);

    draft.select("FR", false);
    EXPECT_FALSE(draft.rows["FR"].selected);
    draft.select("FR", true);
    EXPECT_TRUE(draft.rows["FR"].selected);
}

TEST(PricingDraft, UnmatchedEditsIgnoreBlankInputOnly)
{
    PricingDraft draft;
    EXPECT_FALSE(draft.hasUnmatchedEdits());
    // Space, tab, no-break space and em space are blank. A line feed is not, so the next edit
    // counts as unmatched until the match below settles it.
    draft.edit("US", QString::fromUtf8(" \t\u00a0\u2003"));
    EXPECT_FALSE(draft.hasUnmatchedEdits());
    draft.edit("GB", "\n");
    EXPECT_TRUE(draft.hasUnmatchedEdits());
    draft.match("GB", "p1", "1.99", "GBP", std::nullopt);
    EXPECT_FALSE(draft.hasUnmatchedEdits());
}

TEST(PricingDraft, ChangesListSelectedChangedTerritoriesInOrder)
{
    PricingDraft draft;
    // Entered out of order, because the list has to come out sorted by territory. MX is then
    // deselected and JP matched again at its current price, which leaves BR, ES and US.
    for (const char *territory : {"US", "ES", "BR", "MX", "JP"})
        draft.match(territory, QString("p-") + territory, "4.99", "USD", QString("3.99"));
    draft.select("MX", false);
    draft.match("JP", "p-JP", "3.99", "JPY", QString("3.99"));
    const std::vector<JSONValue> expected = {
        JSONValue::object({{"territory", "BR"}, {"point_id", "p-BR"}}),
        JSONValue::object({{"territory", "ES"}, {"point_id", "p-ES"}}),
        JSONValue::object({{"territory", "US"}, {"point_id", "p-US"}})};
    EXPECT_EQ(draft.changes(), expected);
    EXPECT_TRUE(PricingDraft().changes().empty());
}

TEST(PricingDraft, JSONRoundTripLeavesAbsentFieldsOut)
{
    PricingDraft draft;
    draft.edit("GB", "1.49");
    draft.match("US", "p1", "1.99", "USD", QString("0.99"));
    const JSONValue json = draft.toJSON();
    // A row that was only typed writes three keys. Its missing point and currency are left out,
    // not written as null.
    EXPECT_EQ(json["rows"]["GB"],
              JSONValue::object({{"input", "1.49"}, {"selected", false}, {"unchanged", false}}));
    EXPECT_EQ(PricingDraft::decode(JSONValue::parse(json.serialize())), draft);

    // Reading is more lenient than writing: null means absent, and an unknown key is skipped.
    const PricingDraft read = PricingDraft::decode(Testing::json(
        R"({"rows": {"US": {"input": "2", "pointID": null, "currency": null, "selected": false,
                            "unchanged": false, "note": "ignored"}}})"));
    EXPECT_EQ(read.rows.at("US"), Row{"2"});
}

TEST(PricingDraft, DecodeRejectsIncompleteDrafts)
{
    // A missing field and one of the wrong type report the same path, which names the field down
    // to its territory. When the row itself is no object, the path ends at the territory.
    const std::vector<std::pair<const char *, QString>> cases = {
        {R"({})", "rows"},
        {R"({"rows": []})", "rows"},
        {R"({"rows": {"US": {"selected": false, "unchanged": false}}})", "rows.US.input"},
        {R"({"rows": {"US": {"input": "1", "unchanged": false}}})", "rows.US.selected"},
        {R"({"rows": {"US": {"input": "1", "selected": false}}})", "rows.US.unchanged"},
        {R"({"rows": {"US": {"input": 1, "selected": false, "unchanged": false}}})",
         "rows.US.input"},
        {R"({"rows": {"US": {"input": "1", "selected": "no", "unchanged": false}}})",
         "rows.US.selected"},
        {R"({"rows": {"US": {"input": "1", "pointID": 7, "selected": false, "unchanged": false}}})",
         "rows.US.pointID"},
        {R"({"rows": {"US": "1.99"}})", "rows.US"}};
    for (const auto &[text, path] : cases) {
        try {
            PricingDraft::decode(Testing::json(text));
            ADD_FAILURE() << "decoded " << text;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.path(), path) << text;
        }
    }
}

} // namespace
