/*
 * Checks how typed text becomes the arguments of an opportunity search, or is refused with a
 * message. Keywords are split, trimmed and deduplicated before their count and then their lengths
 * are checked; a description stays one piece. Refusals are thrown as exceptions, which a helper
 * turns into text so that accepted and refused inputs share one table.
 */
#include "Support/Printers.h"
#include "Rules/OpportunityInput.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvane;
using OpportunityInput::Kind;

const QString fewTerms = "Enter at least one search term.";
const QString tooMany = "Use up to 8 search terms. Remove some terms before continuing.";
const QString badLength =
    "Each search term must be 2–60 characters. Choose Idea description for a longer explanation.";
const QString describe = "Describe what the app helps people do and who it is for.";
const QString tooLong = "Keep the idea description under 2,000 characters.";

JSONValue::Object expected(const char *kind, std::initializer_list<JSONValue> seeds)
{
    return {{"input_kind", kind}, {"seeds", JSONValue::array(seeds)}};
}

// Returns the refusal's message, or "(accepted)" when nothing is thrown. Other exception types
// pass through and fail the test.
QString refusal(const QString &input, Kind kind)
{
    try {
        OpportunityInput::arguments(input, kind);
    } catch (const OpportunityInput::InvalidInput &error) {
        return error.message();
    }
    return "(accepted)";
}

TEST(OpportunityInput, KindsByRawText)
{
    EXPECT_EQ(OpportunityInput::kind("description"), Kind::Description);
    EXPECT_EQ(OpportunityInput::kind("keywords"), Kind::Keywords);
    EXPECT_EQ(OpportunityInput::kind("Keywords"), std::nullopt);
    EXPECT_EQ(OpportunityInput::allKinds[0], Kind::Description);
    EXPECT_EQ(OpportunityInput::rawValue(Kind::Keywords), "keywords");
}

TEST(OpportunityInput, TermsAreSplitTrimmedAndDeduplicated)
{
    using OpportunityInput::arguments;
    // Terms that differ only in case are one term, and the first spelling stays.
    EXPECT_EQ(arguments("habit tracker, Habit Tracker; streaks", Kind::Keywords),
              expected("keywords", {"habit tracker", "streaks"}));
    // Full-width letters count as equal to ordinary ones for finding duplicates, yet the term
    // keeps the form it was typed in.
    EXPECT_EQ(arguments(QString::fromUtf8("ｈａｂｉｔ, habit"), Kind::Keywords),
              expected("keywords", {QString::fromUtf8("ｈａｂｉｔ")}));
    // Line feeds and the full-width and ideographic commas separate terms as well. A space does
    // not, so "water log" stays whole.
    EXPECT_EQ(arguments(QString::fromUtf8(" ,,;water log\n\tsleep，diet、 run ;; "), Kind::Keywords),
              expected("keywords", {"water log", "sleep", "diet", "run"}));
}

TEST(OpportunityInput, TermRefusals)
{
    const QString sixty(60, u'a');
    const QString emoji = QString::fromUtf8("💧");
    // Duplicates go before counting: the last case has nine pieces, but A8 repeats a8 and eight
    // remain. Lengths are in UTF-16 units, two for this emoji, so 30 of them make 60 and pass
    // while 31 make 62.
    const std::vector<std::pair<QString, QString>> cases = {
        {" , ;\n ", fewTerms},
        {"", fewTerms},
        {"a1, a2, a3, a4, a5, a6, a7, a8, a9", tooMany},
        {"a1, a2, a3, a4, a5, a6, a7, a8, b", tooMany}, // the count is checked first
        {"ok, b", badLength},
        {"ok, " + sixty + "b", badLength},
        {emoji.repeated(31), badLength},
        {"ok, " + sixty, "(accepted)"},
        {emoji.repeated(30), "(accepted)"},
        {"a1, a2, a3, a4, a5, a6, a7, a8, A8", "(accepted)"},
    };
    for (const auto &[input, message] : cases)
        EXPECT_EQ(refusal(input, Kind::Keywords), message) << input.toStdString();
}

TEST(OpportunityInput, DescriptionKeepsItsInsideAndRefusesBadLengths)
{
    // Separators mean nothing in a description; only the white space at its ends goes.
    EXPECT_EQ(OpportunityInput::arguments("  Track water,\nfor runners; daily \n", Kind::Description),
              expected("description", {"Track water,\nfor runners; daily"}));
    // The length is taken after trimming, so 2000 letters with blanks around them pass. One emoji
    // passes where "x" fails, because it is two UTF-16 units.
    const std::vector<std::pair<QString, QString>> cases = {
        {"x", describe},
        {"   \n ", describe},
        {QString(2000, u'a'), "(accepted)"},
        {QString(2001, u'a'), tooLong},
        {"  " + QString(2000, u'a') + "\n", "(accepted)"},
        {QString::fromUtf8("💧"), "(accepted)"},
    };
    for (const auto &[input, message] : cases)
        EXPECT_EQ(refusal(input, Kind::Description), message) << input.size();
}

} // namespace
