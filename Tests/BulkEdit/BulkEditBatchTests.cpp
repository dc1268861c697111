/*
 * Checks how a bulk edit batch is decoded from JSON and what is then derived from it: field
 * statuses and errors, allowed actions, display groups, CSV results and status labels. Tests feed
 * JSON text through Batch::decode and query the resulting batch and its children. Decoding is
 * lenient about details, dropping or defaulting malformed parts, but fails without a usable id and
 * status. The derived answers mostly come from the children and their per-field results, while the
 * status of the batch itself matters when a stopped step leaves children pending.
 */
#include "Support/Printers.h"
#include "Support/TestSupport.h"
#include "Rules/BulkEditBatch.h"
#include "Rules/CSV.h"

#include <gtest/gtest.h>

namespace {

namespace BulkEdit = Orvane::BulkEdit;
using BulkEdit::Batch;
using BulkEdit::Child;
using Orvane::JSONValue;

using Orvane::Testing::json;

// Falls back to an empty batch when decoding fails, so the test reports the failure and goes on
// without dereferencing an empty optional. Tests that index into the changes rely on the decode
// having worked.
Batch batch(const char *text)
{
    const auto decoded = Batch::decode(json(text));
    EXPECT_TRUE(decoded);
    return decoded.value_or(Batch{});
}

TEST(BulkEditBatch, DecodesTheWholeRecord)
{
    // Mixes well-formed values with wrong types and incomplete entries, so one record shows what
    // is converted, what is defaulted and what is dropped.
    const Batch b = batch(R"({
        "id": 42, "status": "partial", "created_at": "2026-12-01T10:00:00Z", "summary": "Why",
        "item_count": "3", "counts": {"applied": 2, "failed": "1", "odd": true, "big": 1e300},
        "field_counts": [1], "next_step": "Retry the failed fields.",
        "changes": [
            {"id": "c1", "status": "applied", "revision": 7, "app_id": 123, "app_name": "Habit",
             "locale": "en-US",
             "rows": [{"field": "subtitle", "before": "Old", "after": "New", "goes_live": "now",
                       "where": "Live page"}, {"label": "no field"}],
             "result": {"fields": {"subtitle": {"status": "applied", "error": null},
                                   "bad": {"error": "x"}, "empty": {}},
                        "error": "E", "undo_error": "U", "retry_error": 3,
                        "conflicts": [{"field": "keywords"}, {"field": null}, {}, "name"]}},
            {"status": "pending"},
            {"id": "c3", "status": "pending"}
        ],
        "rejected": [{"app_id": "9", "error": "Needs a version", "needs_version": true},
                     {"app_id": "8", "error": "x", "needs_version": "true", "locale": "de-DE"},
                     {"app_id": "7"}, {}]
    })");
    // Numeric ids become text, as the app id 123 and the revision 7 do further down.
    EXPECT_EQ(b.id, "42");
    EXPECT_EQ(b.createdAt, "2026-12-01T10:00:00Z");
    EXPECT_EQ(b.summary, QString("Why"));
    EXPECT_EQ(b.itemCount, 3);
    // Numeric text is accepted, so "1" counts as 1. The boolean is dropped, and so is 1e300, which
    // does not fit in 64 bits.
    EXPECT_EQ(b.counts, (std::map<QString, std::int64_t>{{"applied", 2}, {"failed", 1}}));
    // An array where an object is expected gives an empty map and does not fail the batch.
    EXPECT_TRUE(b.fieldCounts.empty());
    EXPECT_EQ(b.nextStep, "Retry the failed fields.");
    // Three changes came in. The second has no id and is dropped, so index 1 below is "c3".
    ASSERT_EQ(b.changes.size(), 2u);
    const Child &c = b.changes[0];
    EXPECT_EQ(c.revision, QString("7"));
    EXPECT_EQ(c.appID, "123");
    // The row that has a label but no field is dropped.
    ASSERT_EQ(c.rows.size(), 1u);
    // Without a label in the JSON, the field name is used for it, which is why "subtitle" appears
    // twice.
    EXPECT_EQ(c.rows[0], (BulkEdit::ChangeRow{"subtitle", "subtitle", QString("Old"),
                                              QString("New"), "now", "Live page"}));
    // Field results without a status are dropped, so "bad" and "empty" are missing. A null error
    // decodes as no error.
    EXPECT_EQ(c.fields, (std::map<QString, BulkEdit::FieldResult>{{"subtitle", {"applied", {}}}}));
    EXPECT_EQ(c.error, QString("E"));
    EXPECT_EQ(c.undoError, QString("U"));
    EXPECT_EQ(c.retryError, QString("3"));
    // Only the entry with a text field name survives; the null, the empty object and the bare
    // string are skipped.
    EXPECT_EQ(c.conflicts, QStringList{"keywords"});
    const Child &bare = b.changes[1];
    EXPECT_TRUE(bare.rows.empty() && bare.fields.empty() && bare.conflicts.empty());
    EXPECT_EQ(bare.appID, "");
    EXPECT_FALSE(bare.error);
    // Entries need both an app id and an error, so "7" and the empty object are left out.
    ASSERT_EQ(b.rejected.size(), 2u);
    EXPECT_TRUE(b.rejected[0].needsVersion);
    // The text "true" does not count as the boolean, so the flag stays false.
    EXPECT_FALSE(b.rejected[1].needsVersion);
    EXPECT_EQ(b.rejected[1].locale, QString("de-DE"));
}

TEST(BulkEditBatch, RejectsWithoutIdOrStatus)
{
    EXPECT_FALSE(Batch::decode(json(R"({"id": "b"})")));
    // Unlike a number, a boolean is not converted to text, so this status counts as missing.
    EXPECT_FALSE(Batch::decode(json(R"({"id": "b", "status": true})")));
    EXPECT_FALSE(Batch::decode(json(R"(["id", "status"])")));
    // An item count of the wrong type falls back to 0 and does not fail the decode.
    const Batch minimal = batch(R"({"id": "b", "status": "pending", "item_count": [2]})");
    EXPECT_EQ(minimal.itemCount, 0);
    EXPECT_EQ(minimal.createdAt, "");
    EXPECT_FALSE(minimal.summary);

    // A tool result wraps the record in "batch". A missing wrapper and an invalid record inside it
    // both give no value.
    EXPECT_TRUE(Batch::fromToolResult(json(R"({"batch": {"id": "b", "status": "pending"}})")));
    EXPECT_FALSE(Batch::fromToolResult(json(R"({})")));
    EXPECT_FALSE(Batch::fromToolResult(json(R"({"other": 1})")));
    EXPECT_FALSE(Batch::fromToolResult(json(R"({"batch": {"id": "b"}})")));
}

struct FieldStatusCase {
    const char *childStatus;
    const char *status;
};

// Runs the test below once for each pair of child status and expected field status.
class BulkEditChildStatus : public testing::TestWithParam<FieldStatusCase> {};

TEST_P(BulkEditChildStatus, WithoutResultFollowsTheChild)
{
    // The child has no result, so the field status is derived from the child's status alone.
    Child child;
    child.id = "c";
    child.status = GetParam().childStatus;
    EXPECT_EQ(child.statusOf("name"), GetParam().status);
}

// Most statuses pass through unchanged. A conflict becomes "skipped" for the field, while
// "partial" and "unverified" become "failed", since nothing recorded says that this field went
// through.
INSTANTIATE_TEST_SUITE_P(
    Statuses, BulkEditChildStatus,
    testing::Values(FieldStatusCase{"applied", "applied"}, FieldStatusCase{"conflict", "skipped"},
                    FieldStatusCase{"failed", "failed"}, FieldStatusCase{"partial", "failed"},
                    FieldStatusCase{"unverified", "failed"}, FieldStatusCase{"pending", "pending"},
                    FieldStatusCase{"applying", "applying"},
                    FieldStatusCase{"reverting", "reverting"},
                    FieldStatusCase{"reverted", "reverted"},
                    FieldStatusCase{"discarded", "discarded"},
                    FieldStatusCase{"expired", "expired"}));

TEST(BulkEditBatch, FieldStatusAndErrorPrecedence)
{
    // The three children separate the sources of a field's status: its own result, the conflict
    // list and the child's status.
    const Batch b = batch(R"({"id": "b", "status": "applied", "changes": [
        {"id": "c", "status": "applied",
         "result": {"fields": {"keywords": {"status": "unverified", "error": "Not read back"}},
                    "error": "ignored", "conflicts": [{"field": "keywords"}, {"field": "name"}]}},
        {"id": "f", "status": "failed", "result": {"error": "Apple said no",
         "fields": {"name": {"status": "failed"}, "subtitle": {"status": "failed", "error": "Own"}}}},
        {"id": "p", "status": "pending", "result": {"fields": {"name": {"status": "applied"}}}}]})");
    const Child &applied = b.changes[0];
    // "keywords" is also listed as a conflict, but its recorded result takes precedence.
    EXPECT_EQ(applied.statusOf("keywords"), "unverified");
    EXPECT_EQ(applied.statusOf("name"), "conflict");
    // With neither a result nor a conflict, the field takes the child's status.
    EXPECT_EQ(applied.statusOf("subtitle"), "applied");
    EXPECT_EQ(applied.errorOf("keywords"), QString("Not read back"));
    // The child's own error is not passed on to a field that is merely in conflict.
    EXPECT_FALSE(applied.errorOf("name"));
    const Child &failed = b.changes[1];
    // A failed field without its own message takes the child's error, while "subtitle" keeps its
    // own.
    EXPECT_EQ(failed.errorOf("name"), QString("Apple said no"));
    EXPECT_EQ(failed.errorOf("subtitle"), QString("Own"));
    // A pending child reports "pending" even though a result says the field was applied.
    EXPECT_EQ(b.changes[2].statusOf("name"), "pending");
}

struct ActionCase {
    // Becomes part of the generated test name, so it must be unique and made of characters valid
    // in an identifier.
    const char *name;
    // JSON text of the changes array, inserted as it is into the batch.
    const char *changes;
    bool apply, retry, undo;
};

class BulkEditBatchActions : public testing::TestWithParam<ActionCase> {};

TEST_P(BulkEditBatchActions, FollowTheChildren)
{
    // The batch status is the meaningless "x", which shows that these answers come from the
    // children.
    const QByteArray text =
        QByteArray(R"({"id": "b", "status": "x", "changes": )") + GetParam().changes + "}";
    // Dereferenced without a check, so the changes text of a new case must form valid JSON.
    const Batch b = *Batch::decode(JSONValue::parse(text));
    EXPECT_EQ(b.canApply(), GetParam().apply);
    EXPECT_EQ(b.canRetry(), GetParam().retry);
    EXPECT_EQ(b.canUndo(), GetParam().undo);
}

// A pending child allows applying. Partial or failed children allow a retry, and so does an
// applied child with an unverified or skipped field. Partial and applied children allow an undo. A
// conflict alone allows nothing, and a reverted child stays closed to a retry even when one of its
// fields had failed.
INSTANTIATE_TEST_SUITE_P(
    Batches, BulkEditBatchActions,
    testing::Values(
        ActionCase{"Empty", "[]", false, false, false},
        ActionCase{"Pending", R"([{"id": "a", "status": "pending"}])", true, false, false},
        ActionCase{"AllConflict",
                   R"([{"id": "a", "status": "conflict"}, {"id": "b", "status": "conflict"}])",
                   false, false, false},
        ActionCase{"Partial", R"([{"id": "a", "status": "partial"}])", false, true, true},
        ActionCase{"Failed", R"([{"id": "a", "status": "failed"}])", false, true, false},
        ActionCase{"AppliedClean",
                   R"([{"id": "a", "status": "applied",
                        "result": {"fields": {"name": {"status": "applied"}}}}])",
                   false, false, true},
        ActionCase{"AppliedUnverified",
                   R"([{"id": "a", "status": "applied",
                        "result": {"fields": {"name": {"status": "unverified"}}}}])",
                   false, true, true},
        ActionCase{"AppliedSkipped",
                   R"([{"id": "a", "status": "applied",
                        "result": {"fields": {"name": {"status": "skipped"}}}}])",
                   false, true, true},
        ActionCase{"RevertedWithFailedField",
                   R"([{"id": "a", "status": "reverted",
                        "result": {"fields": {"name": {"status": "failed"}}}}])",
                   false, false, false}),
    [](const testing::TestParamInfo<ActionCase> &info) { return info.param.name; });

TEST(BulkEditBatch, ReviewGroupsByAppPlaceAndTiming)
{
    // Child 1 has two rows for one place but with different timing, so it feeds two groups. Child
    // 3 is no longer pending and child 4 has no rows, so neither contributes.
    const Batch b = batch(R"({"id": "b", "status": "pending", "changes": [
        {"id": "1", "status": "pending", "app_id": "1", "app_name": "Habit", "locale": "en-US",
         "rows": [{"field": "subtitle", "where": "Next version"},
                  {"field": "promotional_text", "goes_live": "now", "where": "Next version"}]},
        {"id": "2", "status": "pending", "app_id": "1", "app_name": "Habit", "locale": "de-DE",
         "rows": [{"field": "subtitle", "where": "Next version, new language"}]},
        {"id": "3", "status": "applied", "app_id": "1", "rows": [{"field": "name"}]},
        {"id": "4", "status": "pending", "app_id": "2", "rows": []},
        {"id": "5", "status": "pending", "app_id": "2", "rows": [{"field": "name"}]}]})");
    const auto groups = b.reviewGroups();
    ASSERT_EQ(groups.size(), 3u);
    // The id joins app, place and whether the change goes live now.
    EXPECT_EQ(groups[0].id(), "Habit|Next version|false");
    ASSERT_EQ(groups[0].lines.size(), 2u);
    EXPECT_EQ(groups[0].lines[0].locale, "en-US");
    EXPECT_EQ(groups[0].lines[1].locale, "de-DE");
    // "Next version, new language" is grouped under "Next version", yet the line keeps its full
    // text.
    EXPECT_EQ(groups[0].lines[1].row.location, "Next version, new language");
    EXPECT_EQ(groups[1].id(), "Habit|Next version|true");
    // Without an app name the app id stands in, and a missing place leaves the middle part empty.
    EXPECT_EQ(groups[2].id(), "2||false");
    EXPECT_EQ(groups[2].lines[0].locale, "");

    // Equality ignores the locales of the lines.
    Batch::ReviewGroup renamed = groups[0];
    renamed.lines[0].locale = "fr-FR";
    EXPECT_EQ(renamed, groups[0]);
    // The number of lines still counts for equality.
    renamed.lines.pop_back();
    EXPECT_FALSE(renamed == groups[0]);
}

TEST(BulkEditBatch, ResultsCSVListsEveryRowWithItsOutcome)
{
    // The \n inside the raw string is a JSON escape, so the decoded value holds a real line break.
    const Batch b = batch(R"({"id": "b", "status": "partial", "changes": [
        {"id": "1", "status": "failed", "app_id": "1", "app_name": "Habit, Pro", "locale": "en-US",
         "result": {"error": "Apple refused"},
         "rows": [{"field": "name", "before": "Old", "after": "=New"},
                  {"field": "subtitle", "after": "Line\nbreak"}]},
        {"id": "2", "status": "applied", "app_id": "2",
         "rows": [{"field": "keywords", "before": "a", "after": "b"}]},
        {"id": "3", "status": "pending", "app_id": "3"}]})");
    // A value with a comma or a line break is quoted, and "=New" gets a leading apostrophe so a
    // spreadsheet reads it as text and not as a formula. Both rows of the failed child repeat its
    // error. Child 3 has no rows and adds no line.
    EXPECT_EQ(b.resultsCSV(),
              "app_id,app_name,locale,field,before,after,status,error\n"
              "1,\"Habit, Pro\",en-US,name,Old,'=New,failed,Apple refused\n"
              "1,\"Habit, Pro\",en-US,subtitle,,\"Line\nbreak\",failed,Apple refused\n"
              "2,,,keywords,a,b,applied,\n");
    // A batch without changes still produces the header.
    EXPECT_EQ(batch(R"({"id": "b", "status": "x"})").resultsCSV(),
              "app_id,app_name,locale,field,before,after,status,error\n");
}

TEST(BulkEditBatch, StatusLabels)
{
    // The two revert statuses have wording of their own. Other statuses are capitalized word by
    // word with the rest in lower case, so "APPLIED" gives "Applied".
    EXPECT_EQ(BulkEdit::statusLabel("reverting"), "Undoing");
    EXPECT_EQ(BulkEdit::statusLabel("reverted"), "Undone");
    EXPECT_EQ(BulkEdit::statusLabel("applied"), "Applied");
    EXPECT_EQ(BulkEdit::statusLabel("partial"), "Partial");
    EXPECT_EQ(BulkEdit::statusLabel("Applied"), "Applied");
    EXPECT_EQ(BulkEdit::statusLabel("APPLIED"), "Applied");
    EXPECT_EQ(BulkEdit::statusLabel("in progress now"), "In Progress Now");
    EXPECT_EQ(BulkEdit::statusLabel(""), "");
}

} // namespace

namespace {

TEST(BulkEditBatchStopped, AStoppedStepLeavesItsUnreachedChildrenToRetry)
{
    // Hides the file's batch() helper inside this test. The first child is fixed as applied, so
    // the results depend on the batch status and the second child.
    const auto batch = [](const char *status, const char *child) {
        return *Orvane::BulkEdit::Batch::decode(JSONValue::parse(
            QByteArray(R"({"id": "b", "status": ")") + status + R"(", "changes": [{"id": "a", "status": "applied"},
                {"id": "c", "status": ")" + child + R"("}]})"));
    };
    // A pending child normally waits to be applied, but in a cancelled batch it is one the stopped
    // step did not reach, so it can be retried.
    EXPECT_TRUE(batch("cancelled", "pending").canRetry());
    EXPECT_FALSE(batch("cancelled", "applied").canRetry()) << "nothing was left behind";
    EXPECT_FALSE(batch("applied", "pending").canRetry()) << "only a stopped batch";
}

} // namespace
