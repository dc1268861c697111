/*
 * Checks how a listing is judged from two sources: the findings of a ListingLint and the local
 * field rules. issues merges both into one sorted list, checks gives one status per field for
 * display, strengthSignals names fields with room for improvement, and FieldAccess reads which
 * fields may be edited. All of them work on the values passed in, where a key that is missing
 * means something other than an empty text.
 */
#include "Support/Printers.h"
#include "Rules/ListingOptimization.h"
#include "Support/JSONValue.h"

#include <gtest/gtest.h>

namespace {

namespace Opt = Orvane::ListingOptimization;
using Orvane::JSONValue;
using Orvane::ListingLint;
using Status = Opt::CheckStatus;

// Each tuple is rule, field and message. Everything else stays neutral, as these tests depend on
// those three.
ListingLint lintOf(std::vector<std::tuple<const char *, const char *, const char *>> findings)
{
    ListingLint lint;
    for (const auto &[rule, field, message] : findings)
        lint.findings.push_back(
            {rule, ListingLint::Level::Warning, "", field, 0, message, "", {}, {}});
    return lint;
}

// One character over the subtitle's limit of 30, so the local rule reports it.
const QString longSubtitle = QString(31, 's');

TEST(ListingOptimization, MergesEngineFindingsWithLocalErrors)
{
    const Orvane::BulkEdit::Values current{
        {"name", "Photo Lab"},
        {"subtitle", longSubtitle},
        {"keywords", "photo,photo," + QString(100, 'k')},
        {"description", "A fine photo editor."},
        {"marketing_url", "http://x.com"},
    };
    // The first message repeats the local error word for word, so the two must merge. "ratings" is
    // no listing field, and promotional_text has no value in current, so neither may appear in the
    // result.
    const ListingLint lint = lintOf({
        {"subtitle_long", "subtitle", "Subtitle is 31 characters; the limit is 30."},
        {"subtitle_style", "subtitle", "Reads like a list."},
        {"title_brand", "title", "Brand only."},
        {"keywords_unused", "keywords", "Fill it."},
        {"ratings_low", "ratings", "Few ratings."},
        {"promo_style", "promotional_text", "Not in current."},
        {"desc_opening", "description", "Weak opening."},
    });
    const auto issues = Opt::issues(current, lint, {});
    // Fields are in alphabetical order, and the linter's "title" has become "name". The keywords
    // count is 12 bytes for "photo,photo," plus 100, and the linter's "Fill it." is gone for this
    // field, which is already too long.
    EXPECT_EQ(issues, (std::vector<Opt::Issue>{
                          {"description", "Weak opening."},
                          {"keywords", "Keywords is 112 bytes; the limit is 100."},
                          {"marketing_url", "Marketing URL must start with https://."},
                          {"name", "Brand only."},
                          {"subtitle", "Subtitle is 31 characters; the limit is 30."},
                          {"subtitle", "Reads like a list."},
                      }));
    EXPECT_EQ(issues[0].id(), "description:Weak opening.");

    // Problems in read-only fields are left out, whether the linter or a local rule found them.
    const auto readOnly = Opt::issues(current, lint, {"subtitle", "keywords"});
    for (const auto &issue : readOnly) {
        EXPECT_NE(issue.field, "subtitle");
        EXPECT_NE(issue.field, "keywords");
    }
}

// Merging compares the message text, not its meaning. Within a field the linter's message comes
// before the local one.
TEST(ListingOptimization, DifferentWordingIsListedTwice)
{
    const Orvane::BulkEdit::Values current{{"subtitle", longSubtitle}};
    const auto issues = Opt::issues(current, lintOf({{"r", "subtitle", "Too long."}}), {});
    EXPECT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].message, "Too long.");
}

TEST(ListingOptimization, ChecksPerField)
{
    const Orvane::BulkEdit::Values current{{"name", ""},
                                           {"marketing_url", " "},
                                           {"subtitle", "Daily goals"},
                                           {"description", "Ten chars and more."}};
    // The last argument tells whether the check has run. A field missing from current is
    // Unavailable even before that, while one that is present waits as NotChecked.
    const auto pending = Opt::checks(current, std::nullopt, false);
    // Every field of the table gets a row, whether or not current has it, so the indices used
    // below are stable.
    ASSERT_EQ(pending.size(), 9u);
    EXPECT_EQ(pending[0].status, Status::NotChecked);
    EXPECT_EQ(pending[2].status, Status::Unavailable);

    const auto done = Opt::checks(current, std::nullopt, true);
    EXPECT_EQ(done[0].field, "name");
    EXPECT_EQ(done[0].title, "App name");
    EXPECT_EQ(done[0].method,
              QString::fromUtf8("Required text, 2–30 characters, and brand-only wording."));
    // The name is required, so an empty one needs attention.
    EXPECT_EQ(done[0].status, Status::Attention);
    EXPECT_EQ(done[0].findings, QStringList{"App name can't be empty."});
    EXPECT_EQ(done[1].status, Status::Passed);
    EXPECT_EQ(done[4].status, Status::Passed);
    EXPECT_EQ(done[7].field, "marketing_url");
    // A single blank counts as empty, and for an optional field that is no problem.
    EXPECT_EQ(done[7].status, Status::EmptyOptional);
    EXPECT_EQ(done[8].status, Status::Unavailable);
    EXPECT_EQ(Opt::rawValue(Status::EmptyOptional), "emptyOptional");
}

// Keywords give a signal while bytes are unused: 99 of 100 does, and 50 two-byte letters do not,
// as they fill the field.
TEST(ListingOptimization, StrengthSignals)
{
    EXPECT_EQ(Opt::strengthSignals({{"keywords", QString(100, 'k')}}), QStringList{});
    EXPECT_EQ(Opt::strengthSignals({{"keywords", QString(99, 'k')}}), QStringList{"keywords"});
    EXPECT_EQ(Opt::strengthSignals({{"keywords", QString::fromUtf8("é").repeated(50)}}),
              QStringList{});
    // Blanks alone count as an empty subtitle.
    EXPECT_EQ(Opt::strengthSignals({{"subtitle", "   "}}), QStringList{"subtitle"});
    EXPECT_EQ(Opt::strengthSignals({{"name", "Habit Tracker"}, {"subtitle", "Daily goals"}}),
              QStringList{});
    // The subtitle is named because it repeats "habit" from the name; in the case above the two
    // share no word. The result is in alphabetical order.
    EXPECT_EQ(Opt::strengthSignals(
                  {{"name", "Habit Tracker"}, {"subtitle", "Best habit app"}, {"keywords", "a"}}),
              (QStringList{"keywords", "subtitle"}));
    // A field that is missing gives no signal, unlike one that is empty.
    EXPECT_TRUE(Opt::strengthSignals({}).isEmpty());
}

TEST(ListingOptimization, FieldAccess)
{
    const auto access = Opt::FieldAccess::decode(JSONValue::parse(QByteArray(R"({"field_access": {
        "promotional_text": {"can_update": true, "goes_live": "now"},
        "subtitle": {"can_update": true, "requires_new_version": true, "goes_live": "Now",
                     "reason": "Needs a new version"},
        "name": {"can_update": false, "requires_new_version": true},
        "keywords": {"can_update": false, "requires_new_version": "yes", "reason": 4},
        "description": {"can_update": "true"}, "whats_new": {"can_update": 1},
        "support_url": {}, "marketing_url": null}})")));
    // An entry counts only if can_update is a real JSON boolean. The text "true", the number 1, an
    // empty object and null drop the other four.
    ASSERT_EQ(access.size(), 4u);
    EXPECT_EQ(access.at("promotional_text").label(),
              QString::fromUtf8("Can edit here · Goes live immediately"));
    // Only the exact value "now" means live at once; "Now" does not, and the label then speaks of
    // App Review.
    EXPECT_FALSE(access.at("subtitle").goesLiveNow);
    EXPECT_EQ(access.at("subtitle").label(), QString::fromUtf8("Can edit here · Needs App Review"));
    EXPECT_EQ(access.at("subtitle").reason, QString("Needs a new version"));
    EXPECT_EQ(access.at("name").label(), "Create a new version before updating here");
    // "yes" is not a boolean and counts as false, so no new version is offered as a way out,
    // unlike for the name above.
    EXPECT_EQ(access.at("keywords").label(),
              "Cannot update here with the current access or version");
    EXPECT_EQ(access.at("keywords").reason, QString("4"));
    EXPECT_TRUE(
        Opt::FieldAccess::decode(JSONValue::parse(QByteArray(R"({"field_access": []})"))).empty());
}

} // namespace
