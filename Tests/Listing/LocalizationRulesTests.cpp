/*
 * Checks the rules for six listing text fields: their limits, how length is measured, which
 * problems a value has and how rows are exported. The issue cases form a parameterised suite, in
 * which one test body compares the messages for a value with an expected list. The export tests
 * share one set of sample rows and mostly read the output back through the project's own parsers.
 * They compare raw text where the format itself matters.
 */
#include "Support/Printers.h"
#include "Rules/CSV.h"
#include "Rules/LocalizationRules.h"
#include "Support/JSONValue.h"

#include <gtest/gtest.h>

namespace {

namespace Rules = Orvane::LocalizationRules;
using Rules::Field;

TEST(LocalizationRules, FieldTable)
{
    // The order matters as well as the names: the CSV header in the export test lists the same six
    // fields in this order after locale and status.
    QStringList raw;
    for (Field field : Rules::allFields())
        raw.append(Rules::rawValue(field));
    EXPECT_EQ(raw, (QStringList{"name", "subtitle", "keywords", "promotional_text", "description",
                                "whats_new"}));
    EXPECT_EQ(Rules::fieldFromRawValue("promotional_text"), Field::PromotionalText);
    // The lookup is case-sensitive, so "Name" finds nothing although "name" is a field.
    EXPECT_FALSE(Rules::fieldFromRawValue("Name"));
    EXPECT_EQ(Rules::label(Field::PromotionalText), "Promo Text");
    EXPECT_EQ(Rules::max(Field::PromotionalText), 170);
    EXPECT_TRUE(Rules::countsBytes(Field::Keywords));
    EXPECT_FALSE(Rules::countsBytes(Field::Name));
    EXPECT_TRUE(Rules::required(Field::Description));
    EXPECT_FALSE(Rules::required(Field::WhatsNew));
}

TEST(LocalizationRules, MeasureAndCountLabel)
{
    // Both strings look like é but are stored differently. The decomposed form is e plus a
    // combining accent: 2 characters for the name and 1 + 2 = 3 UTF-8 bytes for keywords. The
    // precomposed form is 1 character and 2 bytes, so measuring doesn't normalise the text first.
    const QString decomposed = QString::fromUtf8("e\u0301");
    const QString precomposed = QString::fromUtf8("é");
    EXPECT_EQ(Rules::measure(Field::Name, decomposed), 2);
    EXPECT_EQ(Rules::measure(Field::Keywords, decomposed), 3);
    EXPECT_EQ(Rules::measure(Field::Name, precomposed), 1);
    EXPECT_EQ(Rules::measure(Field::Keywords, precomposed), 2);
    // Measuring counts the outer spaces, 2 + 2 + 2 = 6, while the label below trims them first and
    // shows 2.
    EXPECT_EQ(Rules::measure(Field::Name, "  ab  "), 6);
    EXPECT_EQ(Rules::countLabel(Field::Name, "  ab  "), "2/30");
    // After trimming, two kanji of 3 bytes each make 6, and the B marks a limit in bytes.
    EXPECT_EQ(Rules::countLabel(Field::Keywords, QString::fromUtf8(" 写真 ")), "6/100 B");
}

// One value to check, with the name and subtitle that keywords are compared against.
struct IssueCase {
    // Becomes part of the test's name, so it must be unique in the table and hold nothing but
    // ASCII letters, digits or underscores.
    const char *name;
    Field field;
    QString value;
    QString appName;
    QString subtitle;
    // Compared in full and in order; an empty list means the value has no problems.
    QStringList messages;
};

class LocalizationIssues : public testing::TestWithParam<IssueCase> {};

TEST_P(LocalizationIssues, Messages)
{
    const IssueCase &c = GetParam();
    EXPECT_EQ(Rules::issues(c.field, c.value, c.appName, c.subtitle), c.messages);
}

// The keyword limit is in bytes: fifty é take 100, and x makes 101. The name limit is in
// characters, so 33 Japanese ones are over. Keyword items are split into words before the
// comparison with the name, so "tracker habit" reports both. Japanese and Chinese keywords match
// inside a longer run of text, but the Korean one must match a whole word. Blank keywords give no
// empty-item message. The last case fixes the order of the four keyword messages.
INSTANTIATE_TEST_SUITE_P(
    Values, LocalizationIssues,
    testing::Values(
        IssueCase{"NameAtLimit", Field::Name, QString(30, 'a'), {}, {}, {}},
        IssueCase{"NameOverLimit",
                  Field::Name,
                  QString(31, 'a'),
                  {},
                  {},
                  {"31 characters; the limit is 30."}},
        IssueCase{"BlankName", Field::Name, " \n ", {}, {}, {"App Name can't be empty."}},
        IssueCase{
            "EmptyDescription", Field::Description, "", {}, {}, {"Description can't be empty."}},
        IssueCase{"EmptyOptional", Field::WhatsNew, "", {}, {}, {}},
        IssueCase{"BlankKeywords", Field::Keywords, "   ", {}, {}, {}},
        IssueCase{"KeywordsOverInBytes",
                  Field::Keywords,
                  QString::fromUtf8("é").repeated(50) + "x",
                  {},
                  {},
                  {"101 bytes; the limit is 100."}},
        IssueCase{"JapaneseNameOver",
                  Field::Name,
                  QString::fromUtf8("日本語").repeated(11),
                  {},
                  {},
                  {"33 characters; the limit is 30."}},
        IssueCase{"SpaceAfterComma",
                  Field::Keywords,
                  "photo, editor",
                  {},
                  {},
                  {"Spaces next to commas waste bytes."}},
        IssueCase{"TabBeforeComma",
                  Field::Keywords,
                  "photo\t,editor",
                  {},
                  {},
                  {"Spaces next to commas waste bytes."}},
        IssueCase{"EmptyItemsOnce",
                  Field::Keywords,
                  "a,,b,",
                  {},
                  {},
                  {"Empty item (double or trailing comma)."}},
        IssueCase{
            "Repeats", Field::Keywords, "photo,Photo,PHOTO", {}, {}, {"Repeated: Photo, PHOTO."}},
        IssueCase{"CoveredOnceSorted",
                  Field::Keywords,
                  "tracker habit,habit,daily",
                  "Habit Tracker",
                  "Daily",
                  {"Already in the name or subtitle: daily, habit, tracker."}},
        IssueCase{"JapaneseSubstring",
                  Field::Keywords,
                  QString::fromUtf8("写真,編集"),
                  QString::fromUtf8("写真加工アプリ"),
                  {},
                  {QString::fromUtf8("Already in the name or subtitle: 写真.")}},
        IssueCase{"ChineseSubstring",
                  Field::Keywords,
                  QString::fromUtf8("记账"),
                  QString::fromUtf8("简单记账本"),
                  {},
                  {QString::fromUtf8("Already in the name or subtitle: 记账.")}},
        IssueCase{"KoreanInsideLongerWord",
                  Field::Keywords,
                  QString::fromUtf8("사진"),
                  QString::fromUtf8("사진편집기"),
                  {},
                  {}},
        IssueCase{"CombiningMarksStayInWords",
                  Field::Keywords,
                  QString::fromUtf8("cafe\u0301"),
                  QString::fromUtf8("Café Finder"),
                  {},
                  {QString::fromUtf8("Already in the name or subtitle: cafe\u0301.")}},
        IssueCase{"EmptyTitleCoversNothing", Field::Keywords, "a,b", {}, {}, {}},
        IssueCase{"AllChecksInOrder",
                  Field::Keywords,
                  "habit, habit,",
                  "Habit",
                  {},
                  {"Spaces next to commas waste bytes.", "Empty item (double or trailing comma).",
                   "Repeated: habit.", "Already in the name or subtitle: habit."}}),
    [](const testing::TestParamInfo<IssueCase> &info) { return info.param.name; });

std::vector<Rules::Row> sampleRows()
{
    // Each row leaves out several fields, to show how gaps are exported. The comma in the keywords
    // and the quotes in the description would break a CSV that didn't quote its cells.
    return {
        {"de-DE", "draft", {{Field::Name, "Gewohnheit"}, {Field::Keywords, "a,b"}}},
        {"ja", "staged", {{Field::Description, QString::fromUtf8("説明 https://x.jp/a \"q\"")}}}};
}

TEST(LocalizationRules, CSVExport)
{
    EXPECT_EQ(Rules::csv({}),
              "locale,status,name,subtitle,keywords,promotional_text,description,whats_new\n");
    const auto parsed = Orvane::CSV::parse(Rules::csv(sampleRows()));
    // The header plus two rows. This has to stop the test on failure, because the next lines index
    // into the result.
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[1], (QStringList{"de-DE", "draft", "Gewohnheit", "", "a,b", "", "", ""}));
    // Column 6 is the description: locale and status take 0 and 1, and the fields start at 2.
    EXPECT_EQ(parsed[2][6], QString::fromUtf8("説明 https://x.jp/a \"q\""));
}

TEST(LocalizationRules, JSONExport)
{
    const QByteArray text = Rules::json(sampleRows());
    // The slashes in the address must stay plain, not be written as \/.
    EXPECT_TRUE(text.contains("https://x.jp/a")) << text.toStdString();
    // Fixes the indentation, the space before the colon and the sorted keys. The first row has no
    // description, yet the key is there with an empty string.
    EXPECT_TRUE(text.startsWith("[\n  {\n    \"description\" : \"\",\n    \"keywords\" : \"a,b\""))
        << text.toStdString();
    const auto parsed = Orvane::JSONValue::parse(text);
    ASSERT_EQ(parsed.count(), 2u);
    // Locale, status and the six fields, whether or not the row filled them.
    EXPECT_EQ(parsed[0].count(), 8u);
    EXPECT_EQ(parsed[0]["subtitle"], Orvane::JSONValue(""));
    EXPECT_EQ(parsed[1]["description"].string(), QString::fromUtf8("説明 https://x.jp/a \"q\""));
    EXPECT_EQ(Orvane::JSONValue::parse(Rules::json({})), Orvane::JSONValue::array({}));
}

} // namespace
