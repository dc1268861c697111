/*
 * Exercises the bulk-edit grid: building its rows, editing and reverting cells, counting changes,
 * and moving data through CSV and JSON. Most tests start from one small shared grid, change it
 * through the public calls or by writing straight into its rows, then compare edits, counts or
 * whole grids. A row holds current values apart from pending edits, and the two are compared
 * trimmed when a change is counted but exactly when a CSV is read. Failed imports are run as a
 * table of texts with the expected error and message.
 */
#include "Support/Printers.h"
#include "Rules/BulkEditGrid.h"

#include <gtest/gtest.h>

namespace {

namespace BulkEdit = Orvane::BulkEdit;
using BulkEdit::Grid;
using Orvane::JSONValue;
using ImportError = Grid::ImportError;

// Two apps in two locales, with current values for the first app's rows.
Grid sampleGrid()
{
    // Rows come out as 1|en-US, 1|de-DE, 2|en-US, 2|de-DE, so the tests below can index rows 0 to
    // 3 directly. Rows 2 and 3 have no current values, which means that non-blank text set there
    // counts as a change.
    Grid grid({{"1", "Habit"}, {"2", "Focus"}}, {"en-US", "de-DE"}, {"name", "subtitle"});
    grid.rows[0].current = {{"name", "Habit Tracker"}, {"subtitle", "Daily goals"}};
    grid.rows[1].current = {{"name", "Gewohnheiten"}};
    return grid;
}

QStringList ids(const Grid &grid)
{
    QStringList result;
    for (const auto &row : grid.rows)
        result.append(row.id());
    return result;
}

// All locales of the first app come before any locale of the second; fillDown and the CSV output
// depend on row order.
TEST(BulkEditGrid, RowsAreAppMajor)
{
    const Grid grid({{"1", "A"}, {"2", "B"}}, {"en-US", "de-DE", "ja"}, {"name"});
    EXPECT_EQ(ids(grid), (QStringList{"1|en-US", "1|de-DE", "1|ja", "2|en-US", "2|de-DE", "2|ja"}));
}

TEST(BulkEditGrid, SetComparesTrimmedAndStoresUntrimmed)
{
    // An edit that matches the current value after trimming isn't stored, and it also removes an
    // earlier edit of that cell. Text that does differ keeps its outer spaces, so " Habits " is
    // read back exactly as typed.
    Grid grid = sampleGrid();
    grid.set("1|en-US", "name", "Habit Tracker ");
    EXPECT_FALSE(grid.rows[0].edits.count("name"));
    grid.set("1|en-US", "name", " Habits ");
    EXPECT_EQ(grid.rows[0].edits.at("name"), " Habits ");
    EXPECT_EQ(grid.rows[0].value("name"), " Habits ");
    grid.set("1|en-US", "name", "Habit Tracker");
    EXPECT_FALSE(grid.rows[0].edits.count("name"));
    // Canonically equal texts are the same value.
    grid.rows[1].current["subtitle"] = QString::fromUtf8("Café");
    grid.set("1|de-DE", "subtitle", QString::fromUtf8("Cafe\u0301"));
    EXPECT_TRUE(grid.rows[1].edits.empty());
    // An id with no matching row is ignored without an error, and reverting a cell that has no
    // edit does nothing. The whole-grid comparison below would show any stray row or edit left by
    // either call.
    grid.set("9|xx", "name", "ignored");
    grid.revert("1|en-US", "name");
    EXPECT_EQ(grid, [] {
        Grid expected = sampleGrid();
        expected.rows[1].current["subtitle"] = QString::fromUtf8("Café");
        return expected;
    }());
}

TEST(BulkEditGrid, FillDownAndApplyToAll)
{
    Grid grid({{"1", "A"}}, {"a", "b", "c"}, {"name"});
    grid.rows[0].current["name"] = "Same";
    // Nothing lies below the last row, so this call changes nothing.
    grid.fillDown("1|c", "name");
    EXPECT_TRUE(grid.rows[2].edits.empty());
    // The value copied down is the one the source row shows, here its current text because it has
    // no edit. The source row itself gets no edit.
    grid.fillDown("1|a", "name");
    EXPECT_EQ(grid.rows[1].edits.at("name"), "Same");
    EXPECT_EQ(grid.rows[2].edits.at("name"), "Same");
    EXPECT_TRUE(grid.rows[0].edits.empty());

    // Only the listed rows are touched, and the field doesn't have to be one of the grid's
    // columns.
    grid.applyToAll("subtitle", "S", {"1|a", "1|c"});
    EXPECT_EQ(grid.rows[0].edits.count("subtitle"), 1u);
    EXPECT_EQ(grid.rows[1].edits.count("subtitle"), 0u);
    EXPECT_EQ(grid.rows[2].edits.count("subtitle"), 1u);
    // An empty id list means every row, not none. Rows that already hold "S" are overwritten.
    grid.applyToAll("subtitle", "T", {});
    for (const auto &row : grid.rows)
        EXPECT_EQ(row.edits.at("subtitle"), "T");
}

TEST(BulkEditGrid, CountsIssuesAndProposalItems)
{
    Grid grid = sampleGrid();
    EXPECT_TRUE(grid.proposalItems().empty());
    grid.set("1|en-US", "subtitle", "   "); // clears a non-empty current value
    grid.set("1|en-US", "name", "X");       // too short: an error
    grid.set("2|en-US", "name", "  Focus Timer  ");
    // Written straight into the row because set would drop an edit equal to the current value.
    // Counting has to cope with such edits as well as with fields that aren't columns.
    grid.rows[3].edits["keywords"] = "not a column";
    grid.rows[3].current["name"] = "x"; // an edit equal to the current value is not a change
    grid.rows[3].edits["name"] = "x";

    // The three are the name and the cleared subtitle of row 0 and the name of row 2. Neither edit
    // of row 3 counts.
    EXPECT_EQ(grid.changedCount(), 3);
    EXPECT_EQ(grid.errorCount(), 1);
    EXPECT_EQ(grid.issues(grid.rows[0], "name"),
              (std::vector<BulkEdit::Issue>{{BulkEdit::Issue::Level::Error,
                                             "App name needs at least 2 characters (has 1)."}}));
    EXPECT_TRUE(grid.issues(grid.rows[1], "name").empty());

    // Only rows with changes produce an item. Values are trimmed on the way out, and a value that
    // is blank after trimming becomes null, which is how clearing a field is expressed.
    const JSONValue items(grid.proposalItems());
    EXPECT_EQ(items, JSONValue::parse(QByteArray(R"([
        {"app_id": "1", "locale": "en-US", "fields": {"name": "X", "subtitle": null}},
        {"app_id": "2", "locale": "en-US", "fields": {"name": "Focus Timer"}}])")));
}

TEST(BulkEditGrid, KeywordOverlapUsesTheEditedName)
{
    // The overlap check reads the name as edited: "photo" matches only the old name "Photo Lab",
    // so just "sketch" is reported.
    Grid grid({{"1", "A"}}, {"en-US"}, {"name", "keywords"});
    grid.rows[0].current = {{"name", "Photo Lab"}, {"keywords", "old"}};
    grid.set("1|en-US", "name", "Sketch Pad");
    grid.set("1|en-US", "keywords", "sketch,photo");
    EXPECT_EQ(grid.issues(grid.rows[0], "keywords").at(0).message,
              "Already in the name or subtitle: sketch.");
}

TEST(BulkEditGrid, CSVExportThenImportOfUnchangedGridChangesNothing)
{
    Grid grid = sampleGrid();
    // The comma, quotes and line break force the cell to be quoted, so the round trip fails if
    // either writing or reading mishandles them.
    grid.set("1|en-US", "subtitle", "Goals, \"daily\"\nand more");
    grid.set("2|de-DE", "name", "=Fokus");
    const QString text = grid.csv();
    EXPECT_TRUE(text.startsWith("app_id,app_name,locale,name,subtitle\n"));
    // Text starting with = is written with a leading apostrophe, which keeps a spreadsheet from
    // running it as a formula. Import takes the apostrophe off again, otherwise the copy below
    // would gain a changed name. The empty last cell is the missing subtitle.
    EXPECT_TRUE(text.contains("2,Focus,de-DE,'=Fokus,\n"));

    Grid copy = grid;
    EXPECT_EQ(copy.importCSV(text), 0);
    EXPECT_EQ(copy, grid);
    EXPECT_EQ(Grid({}, {}, {"name"}).csv(), "app_id,app_name,locale,name\n");
}

TEST(BulkEditGrid, ImportKeepsDifferentEditsAndDropsOnesEqualToCurrent)
{
    Grid grid = sampleGrid();
    // Header cells are trimmed, the locale matches in any letter case, and lines that are blank or
    // hold only empty cells are skipped. Field cells keep their spaces.
    const int changed = grid.importCSV("app_id, locale ,\tkeywords ,name,name\n"
                                       "1,EN-us,\"a,b\",Habit Tracker,ignored\n"
                                       "\n"
                                       ",,,,\n"
                                       "2,de-DE,  x  ,Fokus\n"
                                       "1,de-DE\n");
    // keywords added to the columns; the repeated name header reads its first occurrence.
    EXPECT_EQ(grid.columns, (QStringList{"name", "subtitle", "keywords"}));
    EXPECT_EQ(grid.rows[0].edits, (BulkEdit::Values{{"keywords", "a,b"}}));
    EXPECT_EQ(grid.rows[3].edits, (BulkEdit::Values{{"keywords", "  x  "}, {"name", "Fokus"}}));
    // A line cut short leaves the fields it lacks as they were, current text included.
    EXPECT_TRUE(grid.rows[1].edits.empty());
    // Two keywords cells and the name "Fokus" changed; "Habit Tracker" equals the current name and
    // adds nothing.
    EXPECT_EQ(changed, 3);
}

TEST(BulkEditGrid, ImportCountComparesExactly)
{
    Grid grid = sampleGrid();
    // Unlike set, import compares without trimming, so the padded name is stored and counted as 1.
    // isChanged and changedCount trim, so the same edit isn't a change for them.
    EXPECT_EQ(grid.importCSV("app_id,locale,name\n1,en-US, Habit Tracker \n"), 1);
    EXPECT_EQ(grid.rows[0].edits.at("name"), " Habit Tracker ");
    EXPECT_FALSE(grid.rows[0].isChanged("name"));
    EXPECT_EQ(grid.changedCount(), 0);
}

TEST(BulkEditGrid, ImportOfEmptyTextOrHeaderOnly)
{
    Grid grid = sampleGrid();
    EXPECT_EQ(grid.importCSV(""), 0);
    EXPECT_EQ(grid, sampleGrid());
    // The header alone is enough to add a new column, even though no row is read and the count is
    // 0.
    EXPECT_EQ(grid.importCSV("app_id,locale,description\n"), 0);
    EXPECT_EQ(grid.columns, (QStringList{"name", "subtitle", "description"}));
}

struct BadImport {
    const char *name;
    QString text;
    ImportError error;
    const char *message;
};

class BulkEditGridBadImport : public testing::TestWithParam<BadImport> {};

// The last check needs the import to be all or nothing: a good line ahead of a bad one must not
// leave its edit behind.
TEST_P(BulkEditGridBadImport, FailsWithItsMessageAndLeavesTheGridAlone)
{
    Grid grid = sampleGrid();
    try {
        grid.importCSV(GetParam().text);
        // FAIL returns from the test, so the final comparison runs only after the expected error
        // was caught.
        FAIL() << "no error";
    } catch (const ImportError &error) {
        EXPECT_EQ(error, GetParam().error);
        EXPECT_EQ(error.description(), QString::fromUtf8(GetParam().message));
    }
    EXPECT_EQ(grid, sampleGrid());
}

// Header names are matched with their letter case, so both App_ID and Keywords are rejected.
// Missing columns are reported ahead of unknown ones, and an unknown row is named as the file
// spelled it. In UnknownRowAfterGoodOnes the first line is valid, which tests that nothing is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, BulkEditGridBadImport,
    testing::Values(
        BadImport{"OtherLetterCase", "App_ID,locale,name\n1,en-US,x\n",
                  ImportError::missingColumns({"app_id"}), "The CSV needs the columns app_id."},
        BadImport{"BothMissing", "name\nx\n", ImportError::missingColumns({"app_id", "locale"}),
                  "The CSV needs the columns app_id, locale."},
        BadImport{"UnknownField", "app_id,locale,name,Keywords\n",
                  ImportError::unknownField("Keywords"), "Unknown field column \"Keywords\"."},
        BadImport{"MissingBeforeUnknown", "locale,bogus\n", ImportError::missingColumns({"app_id"}),
                  "The CSV needs the columns app_id."},
        BadImport{"UnknownRowAfterGoodOnes", "app_id,locale,name\n1,en-US,Changed\n3,FR-fr,x\n",
                  ImportError::unknownRow("3|FR-fr"),
                  "Row 3|FR-fr isn't in the grid. Pick that app and language first."},
        // A byte-order mark stays part of the first header cell, so app_id is not found.
        BadImport{"ByteOrderMark", QString(QChar(0xFEFF)) + "app_id,locale\n1,en-US\n",
                  ImportError::missingColumns({"app_id"}), "The CSV needs the columns app_id."}),
    [](const testing::TestParamInfo<BadImport> &info) { return info.param.name; });

TEST(BulkEditGrid, JSONRoundTripAndStrictDecoding)
{
    Grid grid = sampleGrid();
    // The emoji lies outside the 16-bit range, so the round trip also covers a surrogate pair.
    grid.set("2|de-DE", "subtitle", QString::fromUtf8("Konzentration 🎯"));
    EXPECT_EQ(Grid::decode(JSONValue::parse(grid.toJSON().serialize())), grid);

    // Decoding fills in no defaults and converts no types: missing rows, a row without edits and a
    // numeric appID each throw.
    EXPECT_THROW(Grid::decode(JSONValue::parse(QByteArray(R"({"columns": []})"))),
                 BulkEdit::GridDecodingError);
    EXPECT_THROW(Grid::decode(JSONValue::parse(QByteArray(
                     R"({"columns": [], "rows": [{"appID": "1", "appName": "A", "locale": "x",
                         "current": {}}]})"))),
                 BulkEdit::GridDecodingError);
    EXPECT_THROW(Grid::decode(JSONValue::parse(QByteArray(
                     R"({"columns": [], "rows": [{"appID": 1, "appName": "A", "locale": "x",
                         "current": {}, "edits": {}}]})"))),
                 BulkEdit::GridDecodingError);
}

} // namespace
