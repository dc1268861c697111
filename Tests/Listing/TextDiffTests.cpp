/*
 * Checks the word diff that splits two texts into runs marked as changed or unchanged, one list
 * per side. Small helpers build the expected runs, and a table drives the comparison tests.
 * Further tests cover the size limit, the cache that calls share and the HTML made from the runs.
 */
#include "Support/Printers.h"
#include "Rules/TextDiff.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Orvane::TextDiff {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Run. A
// failure then prints +"dog" or ="cat" in place of raw bytes.
void PrintTo(const Run &run, std::ostream *out)
{
    *out << (run.changed ? "+" : "=") << '"' << run.text.toStdString() << '"';
}
} // namespace Orvane::TextDiff

namespace {

namespace TextDiff = Orvane::TextDiff;
using Runs = std::vector<TextDiff::Run>;

TextDiff::Run same(const char *text)
{
    return {QString::fromUtf8(text), false};
}

TextDiff::Run changed(const char *text)
{
    return {QString::fromUtf8(text), true};
}

// Expected runs for both sides of one comparison. Neighbouring tokens with the same mark must be
// written as one run, as in "Track " for a word and its space.
struct DiffCase {
    const char *name;
    QString before;
    QString after;
    Runs beforeRuns;
    Runs afterRuns;
};

class TextDiffWords : public testing::TestWithParam<DiffCase> {};

// Before and after are checked separately, because each side marks just its own words that the
// other lacks.
TEST_P(TextDiffWords, MarksWhatEachSideLacks)
{
    const auto sides = TextDiff::compare(GetParam().before, GetParam().after);
    EXPECT_EQ(sides.before, GetParam().beforeRuns);
    EXPECT_EQ(sides.after, GetParam().afterRuns);
}

// Words and separators are both tokens: ", " against " " is a changed separator, while the full
// stop in "world." belongs to the word. In TieBreak, matching "Track" with three spaces or with
// "habits" and two spaces keeps four tokens either way. Canonically equal words match, but each
// side keeps its own spelling. An empty text has no runs at all.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TextDiffWords,
    testing::Values(
        DiffCase{"Identical", "same text", "same text", {same("same text")}, {same("same text")}},
        DiffCase{"EmptyBefore", "", "new text", {}, {changed("new text")}},
        DiffCase{"BothEmpty", "", "", {}, {}},
        DiffCase{"OneWord", "cat", "dog", {changed("cat")}, {changed("dog")}},
        DiffCase{"CommaSeparator",
                 "a, b",
                 "a b",
                 {same("a"), changed(", "), same("b")},
                 {same("a"), changed(" "), same("b")}},
        // The walk matches the spaces rather than "habits", taking the new token first on ties.
        DiffCase{"TieBreak",
                 "Track your habits daily",
                 "Track habits every day",
                 {same("Track "), changed("your"), same(" "), changed("habits"), same(" "),
                  changed("daily")},
                 {same("Track "), changed("habits"), same(" "), changed("every"), same(" "),
                  changed("day")}},
        DiffCase{"PunctuationStaysInWords",
                 "Hello world.",
                 "Hello world!",
                 {same("Hello "), changed("world.")},
                 {same("Hello "), changed("world!")}},
        DiffCase{"CanonicallyEqualWords",
                 QString::fromUtf8("café au lait"),
                 QString::fromUtf8("cafe\u0301 au lait"),
                 {same("café au lait")},
                 {same("cafe\u0301 au lait")}},
        DiffCase{"LineBreaksAreSeparators",
                 "one\r\ntwo",
                 "one\ntwo",
                 {same("one"), changed("\r\n"), same("two")},
                 {same("one"), changed("\n"), same("two")}},
        DiffCase{"EmojiAndJapanese",
                 QString::fromUtf8("写真 👨‍👩‍👧 アプリ"),
                 QString::fromUtf8("写真 👍🏽 アプリ"),
                 {same("写真 "), changed("👨‍👩‍👧"), same(" アプリ")},
                 {same("写真 "), changed("👍🏽"), same(" アプリ")}}),
    [](const testing::TestParamInfo<DiffCase> &info) { return info.param.name; });

// `count` tokens: alternating words and single spaces.
QString tokens(int count)
{
    QString text;
    // Even positions are words and odd ones spaces, so an even count ends in a space. The number
    // in each word keeps the words distinct.
    for (int i = 0; i < count; ++i)
        text += i % 2 ? QStringLiteral(" ") : QStringLiteral("w%1").arg(i);
    return text;
}

TEST(TextDiff, LongTextsAreReturnedUnmarked)
{
    const QString thousand = tokens(1000);
    const QString longer = tokens(1001);
    // One token over 1,000 on one side is enough to skip the diff: both texts come back whole, as
    // a single unchanged run.
    const auto big = TextDiff::compare(longer, thousand);
    EXPECT_EQ(big.before, (Runs{{longer, false}}));
    EXPECT_EQ(big.after, (Runs{{thousand, false}}));

    // 1,000 by 1,000 tokens is still diffed: the last word differs.
    const auto diffed = TextDiff::compare(thousand, tokens(998) + "z ");
    // The 998 shared tokens form the first run, then z stands against w998, and the final space is
    // the third run.
    ASSERT_EQ(diffed.after.size(), 3u);
    EXPECT_EQ(diffed.after[1], changed("z"));
    EXPECT_EQ(diffed.before[1], changed("w998"));
}

TEST(TextDiff, RunsJoinBackToEachText)
{
    const QString before = "Plan your week, track habits and  stay focused.\nEvery day.";
    const QString after = "Plan the week,track habits, stay calm\n\nand focused every day";
    const auto sides = TextDiff::compare(before, after);
    QString joinedBefore, joinedAfter;
    for (size_t i = 0; i < sides.before.size(); ++i) {
        joinedBefore += sides.before[i].text;
        if (i > 0) {
            // Two neighbours with the same mark should have been joined into one run, so the marks
            // must alternate.
            EXPECT_NE(sides.before[i].changed, sides.before[i - 1].changed);
        }
    }
    for (const TextDiff::Run &run : sides.after)
        joinedAfter += run.text;
    // No character may be lost or added, including double spaces and line breaks.
    EXPECT_EQ(joinedBefore, before);
    EXPECT_EQ(joinedAfter, after);
}

TEST(TextDiff, CacheIsKeyedByTheFullTexts)
{
    // The cache outlives a single test, so entries left by earlier calls would spoil the counts
    // below.
    TextDiff::clearCache();
    const auto first = TextDiff::words("ab", "cd");
    EXPECT_EQ(TextDiff::cacheSize(), 1u);
    EXPECT_EQ(TextDiff::words("ab", "cd"), first);
    EXPECT_EQ(TextDiff::cacheSize(), 1u);
    // Same lengths, other texts: never served from the first pair's entry.
    const auto other = TextDiff::words("ab", "ab");
    // An entry found by length alone would return "cd" as changed here.
    EXPECT_EQ(other.after, (Runs{same("ab")}));
    EXPECT_EQ(TextDiff::cacheSize(), 2u);

    TextDiff::clearCache();
    for (int i = 0; i < 201; ++i)
        TextDiff::words(QString::number(i), "x");
    // All 201 pairs are still held. The next new pair empties the cache before it is stored, which
    // leaves 1 and not 202.
    EXPECT_EQ(TextDiff::cacheSize(), 201u);
    TextDiff::words("new", "pair");
    EXPECT_EQ(TextDiff::cacheSize(), 1u);
}

TEST(TextDiff, MarkingAndHTML)
{
    // Changed blanks aren't marked unless they contain a line break, and unchanged text is never
    // marked.
    EXPECT_FALSE(TextDiff::isMarked(changed("  \t")));
    EXPECT_TRUE(TextDiff::isMarked(changed(" \n")));
    EXPECT_FALSE(TextDiff::isMarked(same("word")));
    // The colour is split into its bytes for rgba: 0x34, 0xc7 and 0x59 are 52, 199 and 89. The
    // last run is changed but blank, so it gets no span of its own, and the angle brackets in the
    // text are escaped.
    const QString html = TextDiff::html({same("a <b> "), changed("new"), changed(" ")}, 0x34c759);
    EXPECT_EQ(html, "<span style=\"white-space:pre-wrap\">a &lt;b&gt; "
                    "<span style=\"color:#34c759;background-color:rgba(52,199,89,22%)\">new</span>"
                    " </span>");
}

} // namespace
