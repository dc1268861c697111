// The staged-change record: its one decoding rule, the directions into App Store Connect and
// the tool-name sets that keep approving away from the AI model.
#include "StagedChanges/ChangeTools.h"
#include "StagedChanges/StagedChange.h"

#include "Support/Mutation.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Orvane::JSONValue;
using Orvane::StagedChange;
using Orvane::Testing::json;
using Orvane::Testing::Mutation;
using Orvane::Testing::mutated;

// A change as the engine answers it, with every member present.
const char *fixture = R"json({
    "id": "chg_1", "revision": "r3", "kind": "listing", "status": "partial",
    "app_id": "100000001", "app_name": "Pulse", "locale": "en-US", "locale_name": "English (U.S.)",
    "summary": "Sharper keywords",
    "rows": [
        {"field": "keywords", "label": "Keywords", "before": "a,b", "after": "a,c", "max": 100,
         "goes_live": "after_review", "where": "Version 2.4 (Prepare for Submission)"},
        {"field": "subtitle", "label": "Subtitle", "before": null, "after": "Run more",
         "max": null, "goes_live": "after_review", "where": "App Information"}
    ],
    "warnings": ["Over the limit."],
    "review": {"id": "rv1", "rating": 4, "title": "Nice", "body": "Good app", "author": "Kim"},
    "applied_at": "2026-03-02T10:00:00.000Z",
    "result": {"error": "Refused.", "undo_error": null, "verified": false,
               "conflicts": [{"field": "keywords", "label": "Keywords", "expected": "a,b", "actual": "x"}],
               "reverted_at": null, "fields": {"keywords": {"status": "failed"}}},
    "next_step": "Retry.", "created_at": "2026-03-01", "expires_at": "2026-03-15"
})json";

// Reads the fixture once and checks a selection of members at each level: the change itself, its
// rows, the review and the result with its conflicts.
TEST(StagedChange, DecodesEveryMemberWithSnakeCaseKeys)
{
    const auto change = StagedChange::decode(json(fixture));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->id, "chg_1");
    EXPECT_EQ(change->revision, QString("r3"));
    EXPECT_EQ(change->appId, "100000001");
    EXPECT_EQ(change->localeName, QString("English (U.S.)"));
    // Has to be an ASSERT, since the next lines index into the rows and would read past the end of
    // a shorter list.
    ASSERT_EQ(change->rows.size(), 2u);
    EXPECT_EQ(change->rows[0].max, 100);
    EXPECT_EQ(change->rows[0].goesLive, "after_review");
    // A JSON null and a missing member both end up as an absent optional; this row has null for
    // "before" and for "max".
    EXPECT_FALSE(change->rows[1].before);
    EXPECT_FALSE(change->rows[1].max);
    EXPECT_EQ(change->warnings, QStringList{"Over the limit."});
    ASSERT_TRUE(change->review);
    EXPECT_EQ(change->review->rating, 4);
    ASSERT_TRUE(change->result);
    EXPECT_EQ(change->result->error, QString("Refused."));
    EXPECT_FALSE(change->result->undoError);
    // Compared with false on purpose: the member is optional, and EXPECT_FALSE would also pass if
    // it were absent.
    EXPECT_EQ(change->result->verified, false);
    ASSERT_TRUE(change->result->conflicts);
    EXPECT_EQ(change->result->conflicts->at(0).actual, QString("x"));
    EXPECT_EQ(change->nextStep, "Retry.");
    // The same object decodes the same way every time; equality is memberwise.
    EXPECT_EQ(*change, *StagedChange::decode(json(fixture)));
}

TEST(StagedChange, CamelCaseKeysDecodeAsWell)
{
    auto object = json(fixture).objectValue();
    // The snake_case key has to go first, so that the value 42 can only have come from the
    // camelCase key.
    object.erase("app_id");
    object.insert_or_assign("appId", JSONValue("42"));
    const auto change = StagedChange::decode(JSONValue(object));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->appId, "42");
    // Each underscore is dropped and the letter after it is capitalised, so next_step_text gives
    // nextStepText; a key without an underscore stays as it is.
    EXPECT_EQ(StagedChange::camelCase("undo_error"), "undoError");
    EXPECT_EQ(StagedChange::camelCase("next_step_text"), "nextStepText");
    EXPECT_EQ(StagedChange::camelCase("status"), "status");
}

// The parameter pairs one change to the fixture, given as a path and the JSON text to put there,
// with the expected outcome. A nullptr in place of the text takes the member away, which is a
// different case from the text "null".
class StagedChangeMutation : public testing::TestWithParam<std::pair<Mutation, bool>> {};

// Each mutation of the valid fixture, and whether the change still decodes.
TEST_P(StagedChangeMutation, DecodesOnlyWithEveryRequiredMemberOfItsType)
{
    const auto &[mutation, decodes] = GetParam();
    EXPECT_EQ(StagedChange::decode(mutated(fixture, mutation)).has_value(), decodes);
}

// The table draws the line between required and optional members. Rows and warnings must be
// present but may be empty, while max, revision and review may be absent or null. An optional
// member that is present must still have its type: a max of 100.5 or "100" refuses the change. A
// fault deep inside, such as a row without goes_live or a conflict without its field, refuses the
// whole change and not just that part. Members the decoder does not know are ignored.
INSTANTIATE_TEST_SUITE_P(
    Members, StagedChangeMutation,
    testing::Values(
        std::pair{Mutation{"/rows", nullptr, ""}, false},
        std::pair{Mutation{"/warnings", nullptr, ""}, false},
        std::pair{Mutation{"/rows", "[]", ""}, true},
        std::pair{Mutation{"/rows/0/goes_live", nullptr, ""}, false},
        std::pair{Mutation{"/rows/1/where", nullptr, ""}, false},
        std::pair{Mutation{"/rows/0/max", nullptr, ""}, true},
        std::pair{Mutation{"/rows/0/max", "100.5", ""}, false},
        std::pair{Mutation{"/rows/0/max", "\"100\"", ""}, false},
        std::pair{Mutation{"/rows/0/after", "12", ""}, false},
        std::pair{Mutation{"/id", nullptr, ""}, false},
        std::pair{Mutation{"/id", "7", ""}, false},
        std::pair{Mutation{"/status", nullptr, ""}, false},
        std::pair{Mutation{"/next_step", nullptr, ""}, false},
        std::pair{Mutation{"/revision", "null", ""}, true},
        std::pair{Mutation{"/warnings/0", "1", ""}, false},
        std::pair{Mutation{"/review", "null", ""}, true},
        std::pair{Mutation{"/review", "\"x\"", ""}, false},
        std::pair{Mutation{"/review/rating", "4.5", ""}, false},
        std::pair{Mutation{"/result", "{\"undo_error\": \"Left alone.\"}", ""}, true},
        std::pair{Mutation{"/result/verified", "\"yes\"", ""}, false},
        std::pair{Mutation{"/result/conflicts/0/field", nullptr, ""}, false},
        std::pair{Mutation{"/unknown_member", "{\"a\": 1}", ""}, true}));

TEST(StagedChange, OnlyObjectsDecode)
{
    // The text is streamed into the failure message because the loop would otherwise not tell
    // which value decoded.
    for (const char *text : {"null", "[]", "\"chg\"", "3"})
        EXPECT_FALSE(StagedChange::decode(json(text))) << text;
    // A single change is looked for under "change"; a null there, or only a "changes" list, gives
    // no change instead of an empty one.
    EXPECT_FALSE(StagedChange::fromAnswer(json(R"({"change": null})")));
    EXPECT_FALSE(StagedChange::fromAnswer(json(R"({"changes": []})")));
    EXPECT_TRUE(StagedChange::fromAnswer(JSONValue::object({{"change", json(fixture)}})));
}

TEST(StagedChange, OutcomeWithOnlyAnUndoErrorLeavesTheRestAbsent)
{
    // Replaces the whole result object, so none of the fixture's other outcome members are left to
    // be read.
    const auto change = StagedChange::decode(
        mutated(fixture, Mutation{"/result", R"({"undo_error": "Left alone."})", ""}));
    ASSERT_TRUE(change && change->result);
    // The comparison covers every member at once, so a default such as false or an empty list in
    // place of an absent value would fail here.
    EXPECT_EQ(*change->result, (StagedChange::Outcome{std::nullopt, QString("Left alone."),
                                                      std::nullopt, std::nullopt, std::nullopt}));
}

TEST(StagedChange, ListKeepsTheElementsThatDecode)
{
    // Of the three elements only the first is a full change; null and the object with nothing but
    // an id are skipped. A list is thus more lenient than a change, where one bad row refuses the
    // whole.
    const JSONValue answer = JSONValue::object(
        {{"changes", JSONValue::array({json(fixture), JSONValue(nullptr), json(R"({"id": "x"})")})}});
    const auto list = StagedChange::listFromAnswer(answer);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "chg_1");
}

// Builds a row in the member order of StagedChange::Row: field, label, before, after, max,
// goes-live and where. The field comes last among the parameters so that rows whose field does not
// matter can leave it out.
StagedChange::Row row(const char *label, const char *where, const char *field = "description")
{
    return {field, label, std::nullopt, QString("x"), std::nullopt, "after_review", where};
}

// Covers how the rows' places are merged, named and ordered, which language is named, and when
// there are no directions at all.
TEST(StagedChange, DirectionsGroupRowsByPlaceInRowOrder)
{
    StagedChange change;
    change.kind = "listing";
    change.localeName = "English (U.S.)";
    change.locale = "en-US";
    // Both version texts are cut down to "Version 1.4", so Description and Keywords form one group
    // although the Subtitle row stands between them. A group takes the position of its first row.
    change.rows = {row("Description", "Version 1.4 (Prepare for Submission)"),
                   row("Subtitle", "App Information"),
                   row("Keywords", "Version 1.4, iOS App", "keywords")};
    EXPECT_EQ(change.ascDirections(),
              QString("To find it: in App Store Connect, open Version 1.4 (Description, Keywords) · "
                      "General → App Information (Subtitle), then pick English (U.S.) in the "
                      "language menu (top right)."));

    // Without a locale name the code stands in, without either "your language".
    change.localeName.reset();
    // The field decides for the privacy policy: its row says App Information, yet it is sent to
    // App Privacy. The Marketing row has a place that is not known, so it is left out while the
    // others still give directions.
    change.rows = {row("Privacy Policy URL", "App Information", "privacy_policy_url"),
                   row("Description", "Version 2.0"),
                   row("What's New", "Version 2.0 (Prepare for Submission)"),
                   row("Marketing", "Somewhere else")};
    EXPECT_EQ(change.ascDirections(),
              QString("To find it: in App Store Connect, open App Privacy (left sidebar) "
                      "(Privacy Policy URL) · Version 2.0 (Description, What's New), then pick "
                      "en-US in the language menu (top right)."));
    // With neither a name nor a code for the locale, the sentence falls back to "your language".
    change.locale.reset();
    EXPECT_TRUE(change.ascDirections()->contains("then pick your language in"));

    // When no row has a known place there is nothing to point to, so the result is absent and not
    // a sentence with a gap.
    change.rows = {row("Marketing", "Somewhere else")};
    EXPECT_FALSE(change.ascDirections());
    change.kind = "review_reply";
    // The place is a known one here, so it is the kind alone that rules out directions for a
    // review reply.
    change.rows = {row("Reply", "App Information")};
    EXPECT_FALSE(change.ascDirections());
}

TEST(StagedChange, WebAddressOfTheAppInAppStoreConnect)
{
    StagedChange change;
    change.appId = "100000001";
    const QUrl url = change.ascURL();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "appstoreconnect.apple.com");
    EXPECT_EQ(url.path(), "/apps/100000001/distribution");
    EXPECT_TRUE(url.query().isEmpty());
    // The id becomes part of the path. One with slashes and dots could lead out of /apps/, so it
    // gives an invalid URL, and callers have to check for that before they open it.
    change.appId = "12/../x";
    EXPECT_FALSE(change.ascURL().isValid());
}

TEST(ChangeTools, ProposingAndApprovingAreSeparateSets)
{
    using namespace Orvane::ChangeTools;
    EXPECT_TRUE(approval().contains("apply_change"));
    EXPECT_FALSE(propose().contains("apply_change"));
    EXPECT_TRUE(propose().contains("propose_review_reply"));
    EXPECT_FALSE(approval().contains("propose_review_reply"));
    // The exact sizes are pinned so that a tool added to either set fails here until someone has
    // decided which set it belongs to and changed the number.
    EXPECT_EQ(approval().size(), 15);
    EXPECT_EQ(propose().size(), 2);
    for (const QString &name : approval())
        EXPECT_FALSE(propose().contains(name)) << name.toStdString();
}

} // namespace
