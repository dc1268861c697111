// What the listing editor and listing history captures take from their fixtures: only text in
// the grid, every member the editor needs, and the comparison's two ends as the chosen versions.
#include "Shell/ScreenCaptures.h"
#include "Support/OrvaneError.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// These members follow the grid and have no outer braces, so the text is not JSON until
// editorFixture wraps it. The two statuses differ so that a test can tell the review batch from
// the results batch.
constexpr const char *batches = R"("review": {"batch": {"id": "b1", "status": "pending"}},
    "results": {"batch": {"id": "b1", "status": "partial"}})";

JSONValue editorFixture(const char *grid)
{
    // The grid is pasted in unquoted, so it must itself be valid JSON: "{}" gives {"grid": {},
    // "review": ..., "results": ...}. Starting from a QByteArray is what lets + join the text,
    // since two plain C strings cannot be added.
    return json(QByteArray("{\"grid\": ") + grid + ", " + batches + "}");
}

} // namespace

TEST(CaptureInputs, TheEditorGridKeepsOnlyTextAndARowWithoutEditsChangesNothing)
{
    const ScreenCaptures::BulkEditInputs inputs = ScreenCaptures::bulkEditInputs(editorFixture(R"({
        "columns": ["name", 3, "subtitle"],
        "rows": [
          {"app_id": "42", "app_name": "Pulse", "locale": "en-US",
           "current": {"name": "Pulse", "subtitle": "Steps", "rating": 4.5}, "edits": {"subtitle": "Steps and sleep", "name": null}},
          {"app_id": 42, "locale": "de-DE", "current": {"name": "Pulse"}}
        ],
        "selected": ["42|en-US", 7, "gone|xx"]})"));
    EXPECT_EQ(inputs.grid.columns, (QStringList{"name", "subtitle"}));
    ASSERT_EQ(inputs.grid.rows.size(), 2u);
    EXPECT_EQ(inputs.grid.rows[0].current, (BulkEdit::Values{{"name", "Pulse"}, {"subtitle", "Steps"}}));
    // The null edit for the name leaves no entry at all, not an entry with empty text.
    EXPECT_EQ(inputs.grid.rows[0].edits, (BulkEdit::Values{{"subtitle", "Steps and sleep"}}));
    EXPECT_EQ(inputs.grid.rows[1].appID, "") << "a number is not an app id here";
    EXPECT_EQ(inputs.grid.rows[1].appName, "");
    EXPECT_TRUE(inputs.grid.rows[1].edits.empty());
    // Only the first row's subtitle counts, "Steps" against "Steps and sleep". The second row has
    // no edits member and adds nothing.
    EXPECT_EQ(inputs.grid.changedCount(), 1);
    // The number 7 is dropped, but "gone|xx" stays although no row has that key: the selection is
    // not checked against the rows here.
    EXPECT_EQ(inputs.selection, (std::set<QString>{"42|en-US", "gone|xx"}));
    EXPECT_EQ(inputs.review.status, "pending");
    EXPECT_EQ(inputs.results.status, "partial");

    // An empty grid object is still a grid.
    EXPECT_TRUE(ScreenCaptures::bulkEditInputs(editorFixture("{}")).grid.rows.empty());
}

TEST(CaptureInputs, TheEditorFixtureNeedsAGridAndTwoBatches)
{
    // The first three lack the grid, the review and the results in turn while the other two
    // members are valid, so the missing one must be the cause. The last is valid JSON but not an
    // object.
    const char *cases[] = {
        R"({"review": {"batch": {"id": "b", "status": "pending"}}, "results": {"batch": {"id": "b", "status": "applied"}}})",
        R"({"grid": {}, "results": {"batch": {"id": "b", "status": "applied"}}})",
        R"({"grid": {}, "review": {"batch": {"id": "b", "status": "pending"}}})",
        // A batch without its status, and one not under "batch" as a tool gives it.
        R"({"grid": {}, "review": {"batch": {"id": "b"}}, "results": {"batch": {"id": "b", "status": "applied"}}})",
        R"({"grid": {}, "review": {"batch": {"id": "b", "status": "pending"}}, "results": {"id": "b", "status": "applied"}})",
        R"([1, 2])",
    };
    for (const char *fixture : cases) {
        try {
            ScreenCaptures::bulkEditInputs(json(fixture));
            // Reached only when nothing was thrown. It records a failure without leaving the test,
            // so the remaining fixtures still run.
            ADD_FAILURE() << "accepted: " << fixture;
        } catch (const OrvaneError &error) {
            EXPECT_EQ(error.description(), "fixture") << fixture;
        }
    }
}

TEST(CaptureInputs, TheHistoryComparesTheDiffsEndsAndNamesTheApp)
{
    // The selection is the ids of the diff's from and to, in that order, and an end without a
    // usable id is skipped: no "from" gives {2}. In the last case the id is text and "to" is
    // empty, so nothing is selected, yet the diff itself is still present.
    const struct {
        const char *fixture;
        QList<std::int64_t> selected;
        bool diff;
        QString appName;
    } cases[] = {
        {R"({"app_name": "Brightnote", "versions": [{"id": 1, "locale": "en-US"}, {"id": 2, "locale": "en-US"}, 3],
            "diff": {"from": {"id": 1}, "to": {"id": 2}, "fields": [{"label": "Subtitle", "changed": true}]}})",
         {1, 2}, true, "Brightnote"},
        {R"({"versions": [{"id": 2, "locale": "en-US"}], "diff": {"to": {"id": 2}}})", {2}, true, "Your app"},
        {R"({"versions": [{"id": 2, "locale": "en-US"}], "app_name": 12})", {}, false, "Your app"},
        {R"({"diff": {"from": {"id": "1"}, "to": {}}})", {}, true, "Your app"},
    };
    for (const auto &c : cases) {
        const ScreenCaptures::ListingHistoryInputs inputs = ScreenCaptures::listingHistoryInputs(json(c.fixture));
        EXPECT_EQ(inputs.content.selected, c.selected) << c.fixture;
        EXPECT_EQ(inputs.content.diff.has_value(), c.diff) << c.fixture;
        EXPECT_EQ(inputs.appName, c.appName) << c.fixture;
    }
    const ScreenCaptures::ListingHistoryInputs first = ScreenCaptures::listingHistoryInputs(json(cases[0].fixture));
    EXPECT_EQ(first.content.versions.size(), 2) << "only objects are versions";
    ASSERT_EQ(first.content.diff->fields.size(), 1);
    EXPECT_EQ(first.content.diff->fields[0].label, "Subtitle");
}
