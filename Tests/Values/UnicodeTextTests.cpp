/*
 * Checks the text helpers that bring strings to Unicode's composed form, NFC, compare them in that
 * form and count their scalars, UTF-8 bytes and visible characters. One parameterized test runs
 * the same five checks on each named text, and plain tests cover the quick test and the counts.
 */
#include "Support/Printers.h"
#include "Support/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

namespace Text = Orvane::UnicodeText;

struct CanonicalCase {
    const char *name;
    QString text;
    QString nfc;
};

// GoogleTest finds this overload by the argument's type and prints the name in failure messages,
// where it would otherwise dump the struct's bytes.
void PrintTo(const CanonicalCase &c, std::ostream *out)
{
    *out << c.name;
}

class UnicodeTextCanonical : public testing::TestWithParam<CanonicalCase> {};

TEST_P(UnicodeTextCanonical, AgreesWithTheStandardForm)
{
    const CanonicalCase &c = GetParam();
    EXPECT_EQ(Text::canonical(c.text), c.nfc);
    // Qt's own normalization is a second witness, so a mistake in the hand-written expectation
    // shows up too.
    EXPECT_EQ(Text::canonical(c.text), c.text.normalized(QString::NormalizationForm_C));
    EXPECT_EQ(Text::isCanonical(c.text), c.text == c.nfc);
    EXPECT_TRUE(Text::isCanonical(Text::canonical(c.text)));
    EXPECT_TRUE(Text::same(c.text, c.nfc));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnicodeTextCanonical,
    testing::Values(
        CanonicalCase{"Empty", QString(), QString()},
        CanonicalCase{"Latin1", QString::fromUtf8("Übersicht café"),
                      QString::fromUtf8("Übersicht café")},
        CanonicalCase{"Decomposed", QString::fromUtf8("cafe\u0301"), QString::fromUtf8("café")},
        // A combining mark with no precomposed form: the quick check says "maybe", and the
        // text is already NFC.
        CanonicalCase{"MarkWithoutComposition", QString::fromUtf8("x\u0301"),
                      QString::fromUtf8("x\u0301")},
        CanonicalCase{"MarksReordered", QString::fromUtf8("a\u0301\u0323"),
                      QString::fromUtf8("\u1ea1\u0301")},
        CanonicalCase{"Singleton", QString::fromUtf8("\u212b"), QString::fromUtf8("\u00c5")},
        CanonicalCase{"HangulJamo", QString::fromUtf8("\u1100\u1161"), QString::fromUtf8("\uac00")},
        CanonicalCase{"CJKAndEmoji", QString::fromUtf8("写真 👨‍👩‍👧"),
                      QString::fromUtf8("写真 👨‍👩‍👧")},
        // Each of these becomes three scalars, so the result outgrows a first guess.
        CanonicalCase{"ExpandsThreefold", QString::fromUtf8("\ufb2c").repeated(200),
                      QString::fromUtf8("\u05e9\u05bc\u05c1").repeated(200)},
        CanonicalCase{"UnpairedSurrogate", QString(QChar(0xd800)) + QString::fromUtf8("e\u0301"),
                      QString(QChar(0xd800)) + QString::fromUtf8("é")}),
    [](const testing::TestParamInfo<CanonicalCase> &info) { return std::string(info.param.name); });

TEST(UnicodeText, TriviallyCanonicalStopsBelowCombiningMarks)
{
    EXPECT_TRUE(Text::isTriviallyCanonical(QString::fromUtf8("Ünïcödé ÿ")));
    // U+0300 is the first combining mark. A false answer only means that the quick test cannot
    // decide: the character in the next line is already canonical and still gives false.
    EXPECT_FALSE(Text::isTriviallyCanonical(QString::fromUtf8("\u0300")));
    EXPECT_FALSE(Text::isTriviallyCanonical(QString::fromUtf8("写")));
    EXPECT_FALSE(Text::same(QStringLiteral("a"), QStringLiteral("b")));
}

TEST(UnicodeText, CountsScalarsBytesAndCharacters)
{
    const QString flag = QString::fromUtf8("🇯🇵");
    // A flag is two regional indicators of four UTF-8 bytes each, which together make one visible
    // character.
    EXPECT_EQ(Text::scalarCount(flag), 2);
    EXPECT_EQ(Text::utf8Count(flag), 8);
    EXPECT_EQ(Text::graphemeCount(flag + flag), 2);
    EXPECT_EQ(Text::graphemeCount(QString::fromUtf8("👨‍👩‍👧e\u0301")), 2);
    // The ends are offsets in UTF-16 units, each just past its character: "a" ends at 1, "e" with
    // its accent at 3 and "b" at 4.
    EXPECT_EQ(Text::graphemeEnds(QString::fromUtf8("ae\u0301b")),
              (std::vector<qsizetype>{1, 3, 4}));
}

} // namespace
