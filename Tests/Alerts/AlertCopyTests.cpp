/*
 * Checks the wording of alerts as a table: each row gives an event's type, subject and detail, and
 * the title and body that make has to build from them. All rows run through one parameterised test
 * with the same small table of app names. The limit on the length of a shown detail has a test of
 * its own, because it counts characters as people see them.
 */
#include "Support/Printers.h"
#include "Rules/AlertCopy.h"

#include <gtest/gtest.h>

namespace {

using Orvane::AlertCopy::make;

// Holds bare pointers, so the texts must outlive the table. Literals do, and the one built text,
// sixtyOne, is a constant of the namespace for that reason.
struct AlertCase {
    const char *type;
    const char *subject;
    const char *detail;
    const char *title;
    const char *body;
};

// GoogleTest finds this by the argument's type and names a failing row by its input instead of by
// its raw bytes.
void PrintTo(const AlertCase &c, std::ostream *out)
{
    *out << c.type << " | " << c.subject << " | " << c.detail;
}

class AlertCopyTable : public testing::TestWithParam<AlertCase> {};

TEST_P(AlertCopyTable, WordsTheEvent)
{
    // Asked only when the subject is an id without a name after it. Six digits are enough for an
    // id ("+123456" finds "Plus Six"), while "12345 Short Id" and a number too big for 64 bits are
    // shown as they stand.
    const std::map<std::int64_t, QString> names = {{7654321, "Named From Table"},
                                                   {123456, "Plus Six"}};
    const AlertCase &c = GetParam();
    const auto text = make(QString::fromUtf8(c.type), QString::fromUtf8(c.subject),
                           QString::fromUtf8(c.detail), names);
    EXPECT_EQ(text.title, QString::fromUtf8(c.title));
    EXPECT_EQ(text.body, QString::fromUtf8(c.body));
}

// 57 letters and " → b": 61 characters.
const std::string sixtyOne = std::string(57, 'a') + " → b";

// Ranks need exactly one arrow, or the subject stands alone; "+7 → 007" reads as #7 → #7 and a
// dash as not ranked. A score needs the space after its colon, and of two the last counts. A
// chart's name ends at the slash, and without one it is just the "top chart". A changed text is
// left out when it has no arrow, ends in an ellipsis or is longer than 60 characters. A type that
// isn't known is its own title.
INSTANTIATE_TEST_SUITE_P(
    Events, AlertCopyTable,
    testing::Values(
        // Who: a name after the id, the table's name, the id alone, or the whole subject.
        AlertCase{"own_listing_changed", "1234567 Streaks", "", "Your listing changed",
                  "Streaks: the new version is saved in History."},
        AlertCase{"own_listing_changed", "7654321", "", "Your listing changed",
                  "Named From Table: the new version is saved in History."},
        AlertCase{"app_not_found", "1111111", "", "App not found",
                  "App 1111111 did not appear in this country’s App Store."},
        AlertCase{"app_not_found", "12345 Short Id", "", "App not found",
                  "12345 Short Id did not appear in this country’s App Store."},
        AlertCase{"app_not_found", "Habit Tracker 1234567", "", "App not found",
                  "Habit Tracker 1234567 did not appear in this country’s App Store."},
        AlertCase{"app_not_found", "  +123456", "", "App not found",
                  "Plus Six did not appear in this country’s App Store."},
        AlertCase{"app_not_found", "1234567 ", "", "App not found",
                  "App 1234567 did not appear in this country’s App Store."},
        AlertCase{"app_not_found", "99999999999999999999 Big", "", "App not found",
                  "99999999999999999999 Big did not appear in this country’s App Store."},
        AlertCase{"keyword_rank_moved", "habit tracker", "12 → 4", "Keyword rank moved",
                  "“habit tracker”: #12 → #4"},
        AlertCase{"keyword_rank_moved", "habit tracker", "— → 9", "Keyword rank moved",
                  "“habit tracker”: not ranked → #9"},
        AlertCase{"keyword_rank_moved", "habit tracker", "+7 → 007", "Keyword rank moved",
                  "“habit tracker”: #7 → #7"},
        AlertCase{"keyword_rank_moved", "habit tracker", "12", "Keyword rank moved",
                  "“habit tracker”"},
        AlertCase{"keyword_rank_moved", "habit tracker", "1 → 2 → 3", "Keyword rank moved",
                  "“habit tracker”"},
        AlertCase{"new_competitor", "1234567 Rival", "score: 82, position: 12", "New competitor",
                  "Rival · match score 82 of 100"},
        AlertCase{"new_competitor", "1234567 Rival", "score:82", "New competitor", "Rival"},
        AlertCase{"new_competitor", "1234567 Rival", "score: 70, score: 75", "New competitor",
                  "Rival · match score 75 of 100"},
        AlertCase{"chart_entered", "top_free/6000", "position: 37", "Entered a chart",
                  "An app you watch entered the top free chart at #37."},
        AlertCase{"chart_entered", "TOP_Paid", "", "Entered a chart",
                  "An app you watch entered the top paid chart."},
        AlertCase{"chart_entered", "/", "", "Entered a chart",
                  "An app you watch entered the top chart."},
        AlertCase{"chart_moved", "top_paid", "12 → 5", "Chart position moved",
                  "Top Paid chart: #12 → #5"},
        AlertCase{"chart_moved", "", "moved", "Chart position moved", "Top chart"},
        AlertCase{"chart_moved", "TOP_GROSSING/6014", "x → y", "Chart position moved",
                  "Top Grossing chart: #x → #y"},
        AlertCase{"subtitle_changed", "1234567 Rival", "Old words → New words",
                  "Competitor changed its subtitle", "Rival: Old words → New words"},
        AlertCase{"subtitle_changed", "1234567 Rival", sixtyOne.c_str(),
                  "Competitor changed its subtitle", "Rival"},
        AlertCase{"subtitle_changed", "1234567 Rival", "Old words → New words…",
                  "Competitor changed its subtitle", "Rival"},
        AlertCase{"subtitle_changed", "1234567 Rival", "Old words, new words",
                  "Competitor changed its subtitle", "Rival"},
        AlertCase{"Promotional_Text_changed", "Rival", "", "Competitor changed its promotional text",
                  "Rival"},
        AlertCase{"price_drop", "1234567 Rival", "", "Price drop", "Rival"},
        AlertCase{"x", "", "", "X", ""}));

TEST(AlertCopy, DetailOfExactlySixtyCharactersIsShown)
{
    const QString detail = QString(56, u'a') + " → b";
    // 56 letters and the four characters of " → b"; one letter more gives sixtyOne, which the
    // table expects to be left out.
    ASSERT_EQ(detail.size(), 60);
    EXPECT_EQ(make("name_changed", "Rival", detail, {}).body, "Rival: " + detail);
    // Counted as people see characters: an emoji with a skin tone is one.
    const QString emoji = QString::fromUtf8("👍🏽");
    // 54 letters, one emoji and four characters are 59 as seen, but 62 in QString's UTF-16 units,
    // so a limit on size() would drop this detail.
    const QString wide = QString(54, u'a') + emoji + " → b";
    EXPECT_EQ(make("name_changed", "Rival", wide, {}).body, "Rival: " + wide);
}

} // namespace
