/*
 * Checks the rules for single fields: the table of field definitions, how a value's length is
 * measured, which issues a value raises, which words two texts share, and how current values are
 * picked from a store listing. Measuring and issue checks run as parameter tables, each with a
 * struct for input and expected result, a fixture and a list of cases. The remaining tests call
 * the functions directly and compare complete results, so an extra or missing entry fails too.
 */
#include "Support/Printers.h"
#include "Rules/BulkEdit.h"
#include "Support/JSONValue.h"

#include <gtest/gtest.h>

namespace {

namespace BulkEdit = Orvane::BulkEdit;
using Orvane::JSONValue;
using Level = BulkEdit::Issue::Level;

TEST(BulkEditFields, TableRowsAndHints)
{
    const auto &fields = BulkEdit::fields();
    ASSERT_EQ(fields.size(), 9u);
    QStringList keys;
    for (const auto &field : fields)
        keys.append(field.key);
    // Order is compared as well as content, so moving a row in the field table fails here.
    EXPECT_EQ(keys,
              (QStringList{"name", "subtitle", "keywords", "promotional_text", "description",
                           "whats_new", "support_url", "marketing_url", "privacy_policy_url"}));
    const auto name = BulkEdit::field("name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->min, 2);
    EXPECT_TRUE(name->required);
    EXPECT_FALSE(name->multiline());
    // Keys are matched with their letter case.
    EXPECT_FALSE(BulkEdit::field("Name"));
    EXPECT_TRUE(BulkEdit::field("description")->multiline());
    EXPECT_FALSE(BulkEdit::field("support_url")->multiline());
    EXPECT_TRUE(BulkEdit::field("promotional_text")->goesLiveNow);
    EXPECT_FALSE(BulkEdit::field("privacy_policy_url")->required);
    EXPECT_EQ(BulkEdit::field("promotional_text")->hint(),
              QString::fromUtf8("Top of your page. Change it anytime — no review needed."));
    // One hint for each of the nine fields.
    EXPECT_EQ(BulkEdit::hints().size(), 9u);
}

struct MeasureCase {
    const char *key;
    QString value;
    qsizetype size;
};

class BulkEditMeasure : public testing::TestWithParam<MeasureCase> {};

TEST_P(BulkEditMeasure, CountsAsTheStoreDoes)
{
    EXPECT_EQ(BulkEdit::measure(GetParam().key, GetParam().value), GetParam().size);
}

// Keywords are measured in UTF-8 bytes, other keys, unknown ones included, in Unicode scalars. The
// flag is two scalars of four bytes each, giving 2 or 8. The family emoji is three people and two
// joiners, giving 5. Text isn't normalised first: é written as e plus U+0301 is 2 scalars, or 3
// bytes, against 1 and 2 for the single character.
INSTANTIATE_TEST_SUITE_P(
    Values, BulkEditMeasure,
    testing::Values(MeasureCase{"keywords", QString::fromUtf8("é"), 2},
                    MeasureCase{"name", QString::fromUtf8("é"), 1},
                    MeasureCase{"name", QString::fromUtf8("e\u0301"), 2},
                    MeasureCase{"keywords", QString::fromUtf8("e\u0301"), 3},
                    MeasureCase{"name", QString::fromUtf8("🇯🇵"), 2},
                    MeasureCase{"keywords", QString::fromUtf8("🇯🇵"), 8},
                    MeasureCase{"name", QString::fromUtf8("写真アプリ"), 5},
                    MeasureCase{"keywords", QString::fromUtf8("写真アプリ"), 15},
                    MeasureCase{"name", QString::fromUtf8("👨‍👩‍👧"), 5},
                    MeasureCase{"unknown_key", QString::fromUtf8("é"), 1}));

struct IssueCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and hold only
    // characters GoogleTest accepts there.
    const char *name;
    const char *field;
    QString value;
    // Context for the overlap check on keywords. Left empty, there is no name to compare with and
    // no overlap can be found.
    std::optional<QString> appName;
    std::optional<QString> subtitle;
    // Expected issues in the order they are reported; an empty list means the value passes without
    // even a warning.
    std::vector<BulkEdit::Issue> issues;
};

class BulkEditIssues : public testing::TestWithParam<IssueCase> {};

TEST_P(BulkEditIssues, ChecksOneValue)
{
    const IssueCase &c = GetParam();
    const auto issues = BulkEdit::issues(c.field, c.value, c.appName, c.subtitle);
    // Stops the test on a different count, since the loop would otherwise index past the end of
    // the shorter list.
    ASSERT_EQ(issues.size(), c.issues.size());
    for (size_t i = 0; i < issues.size(); ++i) {
        EXPECT_EQ(issues[i].message, c.issues[i].message);
        EXPECT_EQ(issues[i].level, c.issues[i].level);
    }
}

BulkEdit::Issue error(const char *message)
{
    // Messages can hold text outside ASCII, so the bytes are decoded as UTF-8 explicitly.
    return {Level::Error, QString::fromUtf8(message)};
}

BulkEdit::Issue warning(const char *message)
{
    return {Level::Warning, QString::fromUtf8(message)};
}

// Exactly the 30-character limit of a name, so one more letter gives the 31 reported by
// NameOverLimit.
const QString thirty = QString(30, QLatin1Char('a'));

// Length is checked on trimmed text, so 30 letters with spaces around them pass. The byte limit of
// keywords falls between 50 é (100 bytes) and 34 写 (102 bytes). Repeats list each later occurrence
// as typed, while overlaps are lower-cased, distinct and sorted, and ignore one-letter words. A
// URL that can't be parsed or has no host gets the same message as one with the wrong scheme.
// StepOrder adds up to 6 + 100 + 6 = 112 bytes and fixes the order: length, repeats, overlap.
INSTANTIATE_TEST_SUITE_P(
    Values, BulkEditIssues,
    testing::Values(
        IssueCase{"UnknownField", "Name", "x", {}, {}, {error("Unknown field Name.")}},
        IssueCase{"SpacesOnlyDescription",
                  "description",
                  "   \n ",
                  {},
                  {},
                  {error("Description can't be empty.")}},
        IssueCase{"SpacesOnlySubtitle", "subtitle", "   ", {}, {}, {}},
        IssueCase{"NameAtLimitWithSpaces", "name", "  " + thirty + " \n", {}, {}, {}},
        IssueCase{"NameOverLimit",
                  "name",
                  thirty + "b",
                  {},
                  {},
                  {error("App name is 31 characters; the limit is 30.")}},
        IssueCase{"OneLetterName",
                  "name",
                  "x",
                  {},
                  {},
                  {error("App name needs at least 2 characters (has 1).")}},
        IssueCase{"OneLetterSubtitle", "subtitle", "x", {}, {}, {}},
        IssueCase{
            "JapaneseNameAtLimit", "name", QString::fromUtf8("写真").repeated(15), {}, {}, {}},
        IssueCase{"EmojiNameCountsScalars",
                  "name",
                  QString::fromUtf8("👨‍👩‍👧").repeated(7),
                  {},
                  {},
                  {error("App name is 35 characters; the limit is 30.")}},
        IssueCase{"CombiningMarksCount",
                  "subtitle",
                  QString::fromUtf8("e\u0301").repeated(16),
                  {},
                  {},
                  {error("Subtitle is 32 characters; the limit is 30.")}},
        IssueCase{"KeywordsInBytes",
                  "keywords",
                  QString::fromUtf8("写").repeated(34),
                  {},
                  {},
                  {error("Keywords is 102 bytes; the limit is 100.")}},
        IssueCase{
            "KeywordsAtByteLimit", "keywords", QString::fromUtf8("é").repeated(50), {}, {}, {}},
        IssueCase{
            "EmptySupportURL", "support_url", "", {}, {}, {error("Support URL can't be empty.")}},
        IssueCase{"EmptyMarketingURL", "marketing_url", "", {}, {}, {}},
        IssueCase{"HttpMarketingURL",
                  "marketing_url",
                  "http://example.com",
                  {},
                  {},
                  {error("Marketing URL must start with https://.")}},
        IssueCase{"NoHostURL",
                  "marketing_url",
                  "https://",
                  {},
                  {},
                  {error("Marketing URL must start with https://.")}},
        IssueCase{"UnparsableURL",
                  "privacy_policy_url",
                  "https://exa mple.com/a b",
                  {},
                  {},
                  {error("Privacy policy URL must start with https://.")}},
        IssueCase{"SchemeIgnoresCase", "support_url", "HTTPS://example.com/help", {}, {}, {}},
        IssueCase{"SpacingWarning",
                  "keywords",
                  "photo, editor",
                  {},
                  {},
                  {warning("Spaces around commas waste keyword characters.")}},
        IssueCase{"EmptyTermsSkipped", "keywords", "photo,,editor", {}, {}, {}},
        IssueCase{"Repeats",
                  "keywords",
                  "Photo,photo,PHOTO",
                  {},
                  {},
                  {warning("Repeated keywords: photo, PHOTO.")}},
        IssueCase{"RepeatsNormalised",
                  "keywords",
                  QString::fromUtf8("café,cafe\u0301"),
                  {},
                  {},
                  {warning("Repeated keywords: cafe\u0301.")}},
        IssueCase{"Overlap",
                  "keywords",
                  "photo editor",
                  QString("Photo Lab"),
                  {},
                  {warning("Already in the name or subtitle: photo.")}},
        IssueCase{"OverlapSortedAndDistinct",
                  "keywords",
                  "lab,photo,lab tools",
                  QString("Photo Lab"),
                  QString("Tools"),
                  {warning("Already in the name or subtitle: lab, photo, tools.")}},
        IssueCase{"OneLetterWordsNeverOverlap", "keywords", "a,x", QString("A X Lab"), {}, {}},
        IssueCase{"StepOrder",
                  "keywords",
                  "photo," + QString(100, QLatin1Char('x')) + ",Photo",
                  QString("Photo"),
                  {},
                  {error("Keywords is 112 bytes; the limit is 100."),
                   warning("Repeated keywords: Photo."),
                   warning("Already in the name or subtitle: photo.")}}),
    [](const testing::TestParamInfo<IssueCase> &info) { return info.param.name; });

TEST(BulkEdit, SharedWordsAreDistinctAndSorted)
{
    // Words are compared without regard to case and returned in lower case, so "Photo photo"
    // against "PHOTO" gives a single "photo".
    EXPECT_EQ(BulkEdit::sharedWords(QString("Zen Photo photo Lab"), QString("lab PHOTO zen")),
              (QStringList{"lab", "photo", "zen"}));
    // A missing text shares nothing with any other.
    EXPECT_TRUE(BulkEdit::sharedWords(std::nullopt, QString("a b")).isEmpty());
    // Ordered by scalar: U+FF21 (fullwidth A) sorts before U+1D400 (mathematical bold A).
    EXPECT_EQ(BulkEdit::sharedWords(QString::fromUtf8("𝐀𝐀 ＡＡ"), QString::fromUtf8("ＡＡ 𝐀𝐀")),
              (QStringList{QString::fromUtf8("ａａ"), QString::fromUtf8("𝐀𝐀")}));
}

// Lets the tests below write a listing as plain JSON text.
JSONValue listing(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

TEST(BulkEditCurrentValues, PicksEditableEntriesAndLivePromotionalText)
{
    // The entry being prepared wins over the live one even when it comes second, so the name is
    // "Draft Name". Promotional text is the exception: it is taken from the live version, as it
    // can change without a new one. Attribute names such as privacyPolicyUrl are mapped to the
    // field keys, and unknown attributes are dropped.
    const auto values = BulkEdit::currentValues(listing(R"({
        "unavailable_fields": ["marketing_url", 7],
        "app_infos": [
            {"state": "READY_FOR_SALE", "fields": {"name": {"value": "Live Name"}}},
            {"state": "PREPARE_FOR_SUBMISSION",
             "fields": {"name": {"value": "Draft Name"}, "subtitle": null,
                        "privacyPolicyUrl": {"value": "https://p"}, "unknownAttr": {"value": "x"}}}
        ],
        "versions": [
            {"state": "READY_FOR_SALE",
             "fields": {"promotionalText": {"value": "Live promo"}, "description": {"value": "old"}}},
            {"state": "PREPARE_FOR_SUBMISSION",
             "fields": {"description": {"value": "New description"}, "keywords": {"value": 42},
                        "promotionalText": {"value": "Draft promo"},
                        "marketingUrl": {"value": "https://m"},
                        "whatsNew": {"value": null}, "supportUrl": "bare",
                        "subtitle": {"value": "From version"}}}
        ],
        "public_fields": {"name": "Public", "subtitle": "Public subtitle"}
    })"));
    // The null subtitle of the app info leaves room for the version's, and public fields replace
    // neither that nor the name. The number 42 becomes text, and a null inside a value object
    // becomes an empty string. A bare string in place of the object gives no entry, so support_url
    // is absent. marketing_url is absent because it is listed as unavailable; the 7 in that list
    // is ignored.
    EXPECT_EQ(values, (BulkEdit::Values{{"name", "Draft Name"},
                                        {"subtitle", "From version"},
                                        {"privacy_policy_url", "https://p"},
                                        {"description", "New description"},
                                        {"keywords", "42"},
                                        {"promotional_text", "Live promo"},
                                        {"whats_new", ""}}));
}

TEST(BulkEditCurrentValues, FallsBackToFirstCandidateAndPublicFields)
{
    // No entry here is in an editable state, and the version's state isn't even a string, so the
    // first version is used, for promotional text as well.
    const auto values = BulkEdit::currentValues(listing(R"({
        "app_infos": [{}, {"state": "X", "fields": null}, {"state": "READY_FOR_SALE", "fields": {}}],
        "versions": [{"state": 5, "fields": {"promotionalText": {"value": "First"},
                                             "keywords": {"value": true}, "description": {}}}],
        "public_fields": {"name": "", "subtitle": 12}
    })"));
    // A boolean value and an object without a value give no entry, so keywords and description are
    // absent. The public fields fill in name and subtitle: an empty string is kept as a value, and
    // 12 becomes text.
    EXPECT_EQ(values,
              (BulkEdit::Values{{"promotional_text", "First"}, {"name", ""}, {"subtitle", "12"}}));
}

TEST(BulkEditCurrentValues, UnavailableFieldsNeverAppearAndMalformedInputGivesNothing)
{
    // The unavailable list applies to every source: the public name doesn't bring the field back,
    // and neither does the live promotional text.
    const auto values = BulkEdit::currentValues(listing(R"({
        "unavailable_fields": ["name", "promotional_text"],
        "versions": [{"state": "READY_FOR_SALE", "fields": {"promotionalText": {"value": "P"}}}],
        "public_fields": {"name": "Public"}
    })"));
    EXPECT_TRUE(values.empty());
    // A root that isn't an object, an object where a list is expected, and empty public fields all
    // give an empty result instead of an error.
    EXPECT_TRUE(BulkEdit::currentValues(listing(R"([1, 2])")).empty());
    EXPECT_TRUE(BulkEdit::currentValues(listing(R"({"app_infos": {"fields": {}}})")).empty());
    EXPECT_TRUE(BulkEdit::currentValues(listing(R"({"public_fields": {}})")).empty());
}

} // namespace
