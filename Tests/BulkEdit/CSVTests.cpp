/*
 * Checks the three CSV functions: escape writes one value, make joins a header and rows into text,
 * and parse turns text back into rows. The first two suites run tables of literal cases, one test
 * for each entry. The last two tests send make's output through parse, so they hold the writing
 * and the reading rules together: whatever escape adds has to be taken off again by parse, apart
 * from the listed exceptions. The tests share no state and can run in any order.
 */
#include "Support/Printers.h"
#include "Rules/CSV.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<QStringList>;
namespace CSV = Orvane::CSV;

// Both texts are UTF-8 bytes and are converted before the comparison, so "é=1" is judged by its
// first character and not by a byte.
struct EscapeCase {
    const char *value;
    const char *written;
};

class CSVEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(CSVEscape, GuardsAndQuotesAsNeeded)
{
    EXPECT_EQ(CSV::escape(QString::fromUtf8(GetParam().value)),
              QString::fromUtf8(GetParam().written));
}

// The apostrophe goes on first and the quoting follows, so =a,b becomes '=a,b and then "'=a,b"
// with the apostrophe inside the quotes. A leading sign is left alone when the whole value reads
// as a number (-12.5, +7, -1e3, -inf), but a lone "-" or "-abc" is guarded. A comma, a double
// quote, a line feed or a carriage return calls for quotes; spaces, semicolons and tabs do not.
INSTANTIATE_TEST_SUITE_P(
    Values, CSVEscape,
    testing::Values(EscapeCase{"plain", "plain"}, EscapeCase{"", ""}, EscapeCase{"-12.5", "-12.5"},
                    EscapeCase{"+7", "+7"}, EscapeCase{"-1e3", "-1e3"}, EscapeCase{"-inf", "-inf"},
                    EscapeCase{"=1+1", "'=1+1"}, EscapeCase{"-", "'-"}, EscapeCase{"+", "'+"},
                    EscapeCase{"@SUM(A1)", "'@SUM(A1)"}, EscapeCase{"-abc", "'-abc"},
                    EscapeCase{"a,b", "\"a,b\""}, EscapeCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                    EscapeCase{"two\nlines", "\"two\nlines\""}, EscapeCase{"cr\rx", "\"cr\rx\""},
                    EscapeCase{"   ", "   "}, EscapeCase{" a; b\t", " a; b\t"},
                    EscapeCase{"=HYPERLINK(\"x\",1)", "\"'=HYPERLINK(\"\"x\"\",1)\""},
                    EscapeCase{"=a,b", "\"'=a,b\""},
                    // A leading tab or carriage return also starts a formula in spreadsheets.
                    EscapeCase{"\t=cmd", "'\t=cmd"}, EscapeCase{"\r=cmd", "\"'\r=cmd\""},
                    EscapeCase{"\t5", "'\t5"}, EscapeCase{"a=b", "a=b"}, EscapeCase{"é=1", "é=1"}));

TEST(CSV, MakeWritesLineFeedsOnly)
{
    EXPECT_EQ(CSV::make({"a", "b"}, {}), "a,b\n");
    // Rows are not padded to the width of the header: the empty row becomes a blank line and {"3"}
    // a line with one field.
    EXPECT_EQ(CSV::make({"a", "b"}, {{"1", "x,y"}, {}, {"3"}}), "a,b\n1,\"x,y\"\n\n3\n");
    EXPECT_EQ(CSV::make({}, {}), "\n");
    EXPECT_FALSE(CSV::make({"a"}, {{"b"}}).startsWith(QChar(0xFEFF)));
}

struct ParseCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest allows there.
    const char *name;
    QString text;
    Rows rows;
};

class CSVParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CSVParse, ReadsRows)
{
    EXPECT_EQ(CSV::parse(GetParam().text), GetParam().rows);
}

// A quote opens a quoted field only as its first character; later it is plain text, as in ab"c.
// After the closing quote the rest is appended, so "ab"cd reads as abcd. CRLF counts as one break
// and a lone CR as another, which is why a\r\n\rb has an empty row in the middle. An apostrophe is
// removed only where escape would have put it: '-abc loses it, but '-5 keeps it because -5 is
// never guarded.
INSTANTIATE_TEST_SUITE_P(
    Texts, CSVParse,
    testing::Values(ParseCase{"Empty", "", {}}, ParseCase{"FinalLineBreak", "a,b\n", {{"a", "b"}}},
                    ParseCase{"NoFinalLineBreak", "a,b\nc", {{"a", "b"}, {"c"}}},
                    ParseCase{"BlankLineInMiddle", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
                    ParseCase{"TwoQuotesOnly", "\"\"", {{""}}},
                    ParseCase{"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
                    ParseCase{"CR", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
                    ParseCase{"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
                    ParseCase{"MixedEnds", "a\r\n\rb\n", {{"a"}, {""}, {"b"}}},
                    ParseCase{"LineBreakInQuotes", "\"x\r\ny\",z\n", {{"x\r\ny", "z"}}},
                    ParseCase{"DoubledQuote", "\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
                    ParseCase{"LiteralQuoteMidField", "ab\"c,d", {{"ab\"c", "d"}}},
                    ParseCase{"QuoteAfterLeadingSpace", " \"x,y\"", {{" \"x", "y\""}}},
                    ParseCase{"TextAfterClosingQuote", "\"ab\"cd,e", {{"abcd", "e"}}},
                    ParseCase{"UnclosedQuoteRunsToEnd", "\"abc,\ndef", {{"abc,\ndef"}}},
                    ParseCase{"QuoteLastScalar", "a,\"b\"", {{"a", "b"}}},
                    ParseCase{"TrailingComma", "a,\n", {{"a", ""}}},
                    ParseCase{
                        "GuardRemoved", "'=1+1,'-abc,'@x,'\tx", {{"=1+1", "-abc", "@x", "\tx"}}},
                    ParseCase{"GuardKeptForNumbers", "'-5,',' x,'a", {{"'-5", "'", "' x", "'a"}}},
                    ParseCase{"ByteOrderMarkKept",
                              QString(QChar(0xFEFF)) + "id,name\n1,x\n",
                              {{QString(QChar(0xFEFF)) + "id", "name"}, {"1", "x"}}},
                    ParseCase{"NoTrimming", " a , b \n", {{" a ", " b "}}},
                    ParseCase{"Emoji", "\"👍🏽,x\",日本", {{"👍🏽,x", "日本"}}}),
    [](const testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

TEST(CSV, RoundTripsHeaderAndRows)
{
    const QStringList header{"app_id", "name", "note"};
    const Rows rows{
        {"123", "Plänner — \"Pro\"", "line one\nline two"},
        {"-12.5", "=SUM(A1:A3)", "@home, +1"},
        {"  spaced  ", "\r\nwindows\r\n", "emoji 👨‍👩‍👧 and e\u0301"},
        {"\t=tabbed", "-", "'plain apostrophe"},
        {"", "", ""},
    };
    // The header is an ordinary first row to parse, so the expected rows start with it.
    Rows expected{header};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(CSV::parse(CSV::make(header, rows)), expected);
}

// Escape writes '=x unchanged because it starts with an apostrophe, and parse then takes that
// apostrophe for a guard. The value '-5 survives since what follows its apostrophe is a number.
TEST(CSV, RoundTripExceptions)
{
    // An empty row comes back as one empty field; a value that itself began with an
    // apostrophe and a guard character loses that apostrophe.
    EXPECT_EQ(CSV::parse(CSV::make({"h"}, {{}, {"'=x"}, {"'-5"}})),
              (Rows{{"h"}, {""}, {"=x"}, {"'-5"}}));
}

} // namespace
