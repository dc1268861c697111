/*
 * Fixes how JSONValue parses, reads, compares and writes JSON. Two parsers stand behind parse(),
 * and an integer too wide for 64 bits sends the text to the slower one, so several tests run the
 * same document with and without such a number. Others compare parsed trees with built ones, which
 * must answer alike. The last tests cover lifetime: values kept after their document is gone,
 * parsing on several threads, and copies that must not affect each other.
 */
#include "Support/JSONValue.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <cmath>
#include <limits>

using Orvane::JSONParseError;
using Orvane::JSONValue;

namespace {

TEST(JSONValue, ParsesEveryKindInOrder)
{
    // One element of each kind, so the index of a value also proves that the order was kept.
    const JSONValue value = JSONValue::parse(QByteArray(R"([1, true, "a", null, {"k": 2}])"));
    ASSERT_TRUE(value.isArray());
    ASSERT_EQ(value.arrayValue().size(), 5u);
    EXPECT_EQ(value[0].kind(), JSONValue::Kind::Number);
    EXPECT_EQ(value[1].kind(), JSONValue::Kind::Bool);
    EXPECT_EQ(value[2].kind(), JSONValue::Kind::String);
    EXPECT_EQ(value[3].kind(), JSONValue::Kind::Null);
    EXPECT_EQ(value[4]["k"].doubleValue(), 2.0);
}

// A document need not be an object or array; a bare number, text, boolean or null is accepted.
TEST(JSONValue, ParsesTopLevelScalars)
{
    EXPECT_EQ(JSONValue::parse(QByteArray("42")), JSONValue(42));
    EXPECT_EQ(JSONValue::parse(QByteArray("\"x\"")), JSONValue("x"));
    EXPECT_EQ(JSONValue::parse(QByteArray("true")), JSONValue(true));
    EXPECT_TRUE(JSONValue::parse(QByteArray("null")).isNull());
    EXPECT_EQ(JSONValue::parse(QStringLiteral("\"é\"")).string(), QStringLiteral("é"));
}

TEST(JSONValue, RefusesWhatIsNotJSON)
{
    // Covers empty and blank text, an unclosed object, a trailing comma, text after the value, a
    // cut-off word, single quotes, an unquoted key and a leading zero.
    const char *bad[] = {"", "   ", "{", "[1,]", "{\"a\":1} x", "tru", "'a'", "{a:1}", "01"};
    for (const char *text : bad)
        EXPECT_THROW(JSONValue::parse(QByteArray(text)), JSONParseError) << text;
    // Invalid UTF-8 inside a string.
    EXPECT_THROW(JSONValue::parse(QByteArray("\"\xff\xfe\"")), JSONParseError);
    // 0xC3 opens a two-byte UTF-8 sequence, but the closing quote follows where the second byte
    // should be.
    EXPECT_THROW(JSONValue::parse(QByteArray("[\"\xc3\"]")), JSONParseError);
}

TEST(JSONValue, ReadsIntegersBeyondSixtyFourBitsAsDoubles)
{
    // Thirty digits fit no 64-bit integer, so the value is rounded to the nearest double. The rest
    // of the document must still read as usual, which the "n" member checks.
    const JSONValue value = JSONValue::parse(QByteArray(R"({"big": 123456789012345678901234567890, "n": [1]})"));
    EXPECT_DOUBLE_EQ(*value["big"].doubleValue(), 1.2345678901234568e29);
    EXPECT_EQ(value["n"][0], JSONValue(1));
    // The slower parser must be as strict as the first: the array is never closed.
    EXPECT_THROW(JSONValue::parse(QByteArray("[123456789012345678901234567890,")), JSONParseError);
}

TEST(JSONValue, RefusesDeepNestingAlsoBehindAWideInteger)
{
    // The wide integer sends the text to the slower parser, which must refuse the same depth.
    const int depth = 200000;
    // 200,000 arrays inside one another. The brackets balance, so depth is the only reason to
    // refuse the text.
    const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
    EXPECT_THROW(JSONValue::parse(nested), JSONParseError);
    EXPECT_THROW(JSONValue::parse("[123456789012345678901234567890," + nested + "]"),
                 JSONParseError);
    // A hundred levels are still accepted behind a wide integer. The count of 2 is the number and
    // the outermost nested array.
    const QByteArray shallow = QByteArray(100, '[') + QByteArray(100, ']');
    EXPECT_EQ(JSONValue::parse("[123456789012345678901234567890," + shallow + "]").count(), 2u);
}

TEST(JSONValue, TextAsNumber)
{
    // `number` is what doubleValue() makes of the text and `integer` what intValue() makes of it;
    // nullopt means the text is not taken as a number.
    struct Case {
        const char *text;
        std::optional<double> number;
        std::optional<std::int64_t> integer;
    };
    // The whole text has to be a number: a space before or after it, or a unit as in "12px", gives
    // none. Hexadecimal and a leading plus are accepted, digits of other scripts are not. Integers
    // drop the fraction toward zero, so "-3.9" gives -3 and not -4.
    const Case cases[] = {
        {"42", 42, 42},
        {" 42", std::nullopt, std::nullopt},
        {"\t42", std::nullopt, std::nullopt},
        {"42 ", std::nullopt, std::nullopt},
        {"42.9", 42.9, 42},
        {"-3.9", -3.9, -3},
        {"1e3", 1000, 1000},
        {"0x1A", 26, 26},
        {"+7", 7, 7},
        {"12px", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"٣", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const JSONValue value(QString::fromUtf8(c.text));
        EXPECT_EQ(value.doubleValue(), c.number) << c.text;
        EXPECT_EQ(value.intValue(), c.integer) << c.text;
    }
    EXPECT_TRUE(std::isinf(*JSONValue("Infinity").doubleValue()));
    // Needs isnan(), because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(*JSONValue("nan").doubleValue()));
}

// Converting a double outside the integer's range is undefined in C++, so intValue() has to clamp
// before it converts. Values too large give the maximum, values too small the minimum, and NaN,
// which has no nearest integer, gives none.
TEST(JSONValue, IntOfNonFiniteOrHugeValuesIsDefined)
{
    EXPECT_EQ(JSONValue(1e300).intValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(JSONValue(-1e300).intValue(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(JSONValue(std::numeric_limits<double>::infinity()).intValue(),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(JSONValue(std::nan("")).intValue(), std::nullopt);
    // Text takes the same path: "-inf" is read as a double first and then clamped.
    EXPECT_EQ(JSONValue("-inf").intValue(), std::numeric_limits<std::int64_t>::min());
}

TEST(JSONValue, NumberAsText)
{
    struct Case {
        double number;
        const char *text;
    };
    // Whole numbers below 1e15 are written as plain digits, and from 1e15 on with an exponent of
    // at least two digits. Small fractions switch between 0.0001 and 0.00001, which becomes
    // "1e-05". Negative zero loses its sign.
    const Case cases[] = {
        {42, "42"},
        {-7, "-7"},
        {3.0, "3"},
        {-0.0, "0"},
        {123456789, "123456789"},
        {999999999999999, "999999999999999"},
        {1e15, "1e+15"},
        {2.5e20, "2.5e+20"},
        {0.1, "0.1"},
        {3.5, "3.5"},
        {0.25, "0.25"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-1.5e-7, "-1.5e-07"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JSONValue(c.number).string(), QString::fromLatin1(c.text)) << c.text;
    // The largest double below 1e15 that is integral.
    EXPECT_EQ(JSONValue(std::nextafter(1e15, 0.0)).string(), QStringLiteral("999999999999999.9"));
    // Doubles just below 1e15 lie 0.125 apart, so the one above is 999999999999999.875 and is
    // written with a rounded fraction. This one is whole and keeps plain digits.
    EXPECT_EQ(JSONValue(999999999999999.0).string(), QStringLiteral("999999999999999"));
}

TEST(JSONValue, ReadersAnswerMismatchesWithNone)
{
    // Kinds are not converted into booleans: neither the number 1 nor the text "true" counts as
    // one.
    EXPECT_EQ(JSONValue(1).boolValue(), std::nullopt);
    EXPECT_EQ(JSONValue("true").boolValue(), std::nullopt);
    // Empty text is still a text, not null.
    EXPECT_FALSE(JSONValue("").isNull());
    EXPECT_TRUE(JSONValue::object({{"a", 1}}).arrayValue().empty());
    EXPECT_TRUE(JSONValue::array({1}).objectValue().empty());
    EXPECT_EQ(JSONValue(true).string(), std::nullopt);
    EXPECT_EQ(JSONValue::array({}).doubleValue(), std::nullopt);

    // Two ways to read an element: at() tells a missing one apart by returning none, while the
    // index operator gives a null value, which allows chains without checks.
    const JSONValue list = JSONValue::array({1, 2});
    EXPECT_EQ(list.at(-1), std::nullopt);
    EXPECT_EQ(list.at(2), std::nullopt);
    EXPECT_TRUE(list[2].isNull());
    EXPECT_EQ(list.find(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(JSONValue::object({}).find(QStringLiteral("a")), std::nullopt);
    // The same questions are put to a parsed tree, which has to answer as the built one does.
    const JSONValue parsed = JSONValue::parse(QByteArray(R"([1, {"a": 2}])"));
    EXPECT_EQ(parsed.at(-1), std::nullopt);
    EXPECT_EQ(parsed.at(2), std::nullopt);
    EXPECT_EQ(parsed[1].find(QStringLiteral("b")), std::nullopt);
    // The element is the number 1, so asking it for a member gives null and does not fail.
    EXPECT_TRUE(parsed[0]["a"].isNull());
    EXPECT_EQ(parsed.count(), 2u);
    // A chain over missing members ends in null without a fault.
    EXPECT_TRUE(JSONValue()["a"]["b"][3]["c"].isNull());
}

TEST(JSONValue, Equality)
{
    // Numbers compare by value, however they were written, but a number never equals a text or a
    // boolean.
    EXPECT_EQ(JSONValue::parse(QByteArray("1")), JSONValue::parse(QByteArray("1.0")));
    EXPECT_NE(JSONValue(1), JSONValue("1"));
    EXPECT_NE(JSONValue(1), JSONValue(true));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    // Follows the floating-point rule that NaN is not equal to itself.
    EXPECT_NE(JSONValue(std::nan("")), JSONValue(std::nan("")));
    // The order of members does not matter in an object; the order of elements does in an array,
    // as the next lines show.
    EXPECT_EQ(JSONValue::parse(QByteArray(R"({"a":1,"b":[true,null]})")),
              JSONValue::parse(QByteArray(R"({"b":[true,null],"a":1})")));
    EXPECT_NE(JSONValue::array({1, 2}), JSONValue::array({2, 1}));
    EXPECT_NE(JSONValue::array({1}), JSONValue::array({1, 1}));
    EXPECT_NE(JSONValue::object({{"a", 1}}), JSONValue::object({{"a", 1}, {"b", 1}}));
    // Canonically equivalent texts: a precomposed é and e with a combining acute accent.
    const QString composed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    EXPECT_EQ(JSONValue(composed), JSONValue(decomposed));
    EXPECT_EQ(JSONValue::object({{composed, 1}}), JSONValue::object({{decomposed, 1}}));
    // A lookup accepts the other spelling of the key, not just the comparison of whole objects.
    EXPECT_EQ(JSONValue::object({{composed, 1}})[decomposed], JSONValue(1));
    // Parsed and built trees compare alike, and so do lookups in them.
    const JSONValue parsed = JSONValue::parse(QStringLiteral("{\"caf\u00e9\": [1, \"x\"]}"));
    EXPECT_EQ(parsed, JSONValue::object({{decomposed, JSONValue::array({1, "x"})}}));
    EXPECT_EQ(parsed[decomposed][1], JSONValue("x"));
    EXPECT_NE(parsed, JSONValue::object({{decomposed, JSONValue::array({1})}}));
}

// Each document is read by both parsers: the wide integer sends it to the fallback parser.
struct KeyCase {
    // Also becomes part of the test's name through the generator at the end of the suite, so it
    // may hold only letters, digits and underscores.
    const char *name;
    const char *members; // the object's members, as JSON text
    const char *key;     // looked up in this spelling and in its other NFC spelling
    const char *value;   // the member's value as JSON text, or nullptr when absent
    size_t count;        // distinct keys, the extra member included
};

// GoogleTest finds this overload by the argument's type and shows the case name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

class JSONValueKeys : public testing::TestWithParam<KeyCase> {
protected:
    // Puts `members` into an object and adds "extra", whose value picks the parser: 1 for the
    // first, thirty digits for the fallback. A comma follows `members` directly, so it must not be
    // empty.
    static JSONValue document(const char *members, bool wide)
    {
        return JSONValue::parse(QByteArray("{") + members + ", \"extra\": " +
                                (wide ? "123456789012345678901234567890" : "1") + "}");
    }
};

TEST_P(JSONValueKeys, OneRuleForBothParsersAndEveryReader)
{
    const KeyCase &c = GetParam();
    const QString key = QString::fromUtf8(c.key);
    const QString composed = key.normalized(QString::NormalizationForm_C);
    const QString decomposed = key.normalized(QString::NormalizationForm_D);
    // A null pointer means that the member is absent, while the text "null" means that it is there
    // and holds null. find() must keep the two apart.
    const std::optional<JSONValue> expected =
        c.value ? std::optional<JSONValue>(JSONValue::parse(QByteArray(c.value))) : std::nullopt;
    const JSONValue fast = document(c.members, false);
    const JSONValue fallback = document(c.members, true);
    // Both documents must give the same answers, whether the member is found directly, through
    // objectValue(), or after writing and reading again.
    for (const JSONValue &value : {fast, fallback}) {
        EXPECT_EQ(value.find(composed), expected);
        EXPECT_EQ(value.find(decomposed), expected);
        const JSONValue::Object members = value.objectValue();
        const auto member = members.find(composed);
        // Turns the iterator into an optional, so that a missing key compares with `expected` in
        // the same way as find().
        EXPECT_EQ(member == members.end() ? std::nullopt : std::optional(member->second),
                  expected);
        EXPECT_EQ(members.size(), c.count);
        EXPECT_EQ(value.count(), c.count);
        // Written out and read again, the value reads the same.
        EXPECT_EQ(JSONValue::parse(value.serialize()).find(composed), expected);
    }
    EXPECT_EQ(fast.objectValue().count(QStringLiteral("extra")), 1u);
    EXPECT_EQ(fast.find(QStringLiteral("extra")), JSONValue(1));
    EXPECT_DOUBLE_EQ(*fallback["extra"].doubleValue(), 1.2345678901234568e29);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, JSONValueKeys,
    testing::Values(
        KeyCase{"Plain", R"("a": 1)", "a", "1", 2},
        KeyCase{"Absent", R"("a": 1)", "b", nullptr, 2},
        KeyCase{"ComposedInTheDocument", R"("caf\u00e9": 1)", "caf\u00e9", "1", 2},
        KeyCase{"DecomposedInTheDocument", R"("cafe\u0301": 1)", "caf\u00e9", "1", 2},
        KeyCase{"RepeatedKeyLastWins", R"("a": 1, "b": 0, "a": [2])", "a", "[2]", 3},
        KeyCase{"RepeatedNullLastWins", R"("a": {"x": 1}, "a": null)", "a", "null", 2},
        KeyCase{"EquivalentKeysLastWins", R"("caf\u00e9": 1, "cafe\u0301": 2)", "caf\u00e9",
                "2", 2},
        KeyCase{"EquivalentKeysOtherOrder", R"("cafe\u0301": 1, "caf\u00e9": 2)", "caf\u00e9",
                "2", 2},
        KeyCase{"LastOfThreeSpellings", R"("caf\u00e9": 1, "cafe\u0301": 2, "caf\u00e9": 3)",
                "caf\u00e9", "3", 2},
        KeyCase{"HangulJamoAndSyllable", R"("\u1100\u1161": 1, "\uac00": 2)", "\uac00", "2", 2}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// The writer keeps what find() and objectValue() read: the last member of a repeated key, where
// it stands, so the output reads back as the same value and writes the same text again.
TEST(JSONValue, ARepeatedKeyIsWrittenOnceWithItsLastValue)
{
    // `written` is parsed and serialized before the comparison, so it states which members remain
    // and in what order, not the exact digits. In the second case the first "a" goes and the last
    // one stays behind "b", while the repeated "x" inside "b" is reduced as well.
    const struct {
        const char *input;
        const char *written;
    } cases[] = {
        {R"({"a":55555555555555555555.5,"a":1})", R"({"a":1})"},
        {R"({"a":1,"b":{"x":1,"x":2},"a":[2]})", R"({"b":{"x":2},"a":[2]})"},
        {"{\"caf\u00e9\":1,\"cafe\u0301\":2}", "{\"cafe\u0301\":2}"},
        {R"([{"k":true,"k":false,"k":null}])", R"([{"k":null}])"},
        // No repeated key, but a number past 64-bit integers must not send the output to the
        // reader that orders members by key.
        {R"({"a[":55555555555555555555.5,"a":1})", R"({"a[":5.555555555555556e+19,"a":1})"},
        {R"({"z":-1e300,"b":1})", R"({"z":-1e+300,"b":1})"},
    };
    for (const auto &c : cases) {
        const JSONValue value = JSONValue::parse(QByteArray(c.input));
        const QByteArray once = value.serialize();
        EXPECT_EQ(once, JSONValue::parse(QByteArray(c.written)).serialize()) << c.input;
        // Reading the output back must give an equal value and, written again, the same bytes, so
        // that repeated saving changes nothing.
        const JSONValue again = JSONValue::parse(once);
        EXPECT_EQ(again, value) << c.input;
        EXPECT_EQ(again.serialize(), once) << c.input;
    }
}

TEST(JSONValue, BuiltObjectsKeepTheLastOfEquivalentKeys)
{
    const QString composed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    // Runs with either spelling first, since the later member has to win whichever form it uses.
    for (const auto &[first, second] :
         {std::pair(composed, decomposed), std::pair(decomposed, composed)}) {
        const JSONValue value = JSONValue::object({{first, 1}, {"b", 0}, {second, 2}});
        EXPECT_EQ(value.count(), 2u);
        EXPECT_EQ(value[composed], JSONValue(2));
        EXPECT_EQ(value[decomposed], JSONValue(2));
        // "b" comes first and keeps its own value; the two other members have become one.
        EXPECT_EQ(value.objectValue().begin()->second, JSONValue(0));
        EXPECT_EQ(value, JSONValue::parse(QStringLiteral("{\"b\": 0, \"%1\": 1, \"%2\": 2}")
                                              .arg(first, second)));
    }
}

TEST(JSONValue, VariantRoundTrip)
{
    QVariantMap map;
    map.insert(QStringLiteral("flag"), true);
    map.insert(QStringLiteral("count"), 3);
    // 2 to the power of 40, which does not fit in 32 bits.
    map.insert(QStringLiteral("big"), qint64(1) << 40);
    map.insert(QStringLiteral("name"), QStringLiteral("x"));
    map.insert(QStringLiteral("list"), QVariantList{1.5, QVariant(), QStringLiteral("y")});
    // Dates and byte arrays have no JSON counterpart here. They become null, but the member itself
    // stays, so contains() is still true below.
    map.insert(QStringLiteral("when"), QDateTime::currentDateTimeUtc());
    map.insert(QStringLiteral("bytes"), QByteArray("raw"));

    const JSONValue value = JSONValue::fromVariant(map);
    EXPECT_EQ(value["flag"], JSONValue(true));
    EXPECT_EQ(value["count"], JSONValue(3));
    EXPECT_EQ(value["big"].intValue(), qint64(1) << 40);
    EXPECT_EQ(value["list"], JSONValue::array({1.5, nullptr, "y"}));
    EXPECT_TRUE(value.contains(QStringLiteral("when")));
    EXPECT_TRUE(value["when"].isNull());
    EXPECT_TRUE(value["bytes"].isNull());

    // Compares two JSON values and not the variants, because the date and the bytes were already
    // lost on the first conversion.
    EXPECT_EQ(JSONValue::fromVariant(value.toVariant()), value);
    EXPECT_EQ(JSONValue::fromVariant(QVariant()), JSONValue());
    // Must not turn into the number 1.
    EXPECT_EQ(JSONValue::fromVariant(QVariant(true)).kind(), JSONValue::Kind::Bool);
}

TEST(JSONValue, SerialisesCompactly)
{
    const JSONValue value = JSONValue::parse(
        QByteArray(R"({"b": [1.0, 2.5, -0, 1e300, "q\"\\\n\u0001"], "a": null, "t": true})"));
    EXPECT_EQ(JSONValue::parse(value.serialize()), value);
    // A QVariantMap sorts its keys, so the output starts with "a" although the document started
    // with "b". Whole numbers lose their ".0" and negative zero its sign.
    EXPECT_EQ(JSONValue::fromVariant(value.toVariant()).serialize(),
              QByteArray(R"({"a":null,"b":[1,2.5,0,1e+300,"q\"\\\n\u0001"],"t":true})"));
    EXPECT_EQ(value["b"].serialize(), QByteArray(R"([1,2.5,0,1e+300,"q\"\\\n\u0001"])"));
    // JSON has no NaN, so null is written to keep the output valid.
    EXPECT_EQ(JSONValue(std::nan("")).serialize(), QByteArray("null"));
    // The literal is 2 to the power of 53 plus 1, which no double can hold. It is rounded to the
    // even neighbour before JSONValue sees it.
    EXPECT_EQ(JSONValue(9007199254740993.0).serialize(), QByteArray("9007199254740992"));
    // Built texts, inside an array: one that needs escaping or UTF-8 late in the text leaves
    // nothing of a plain copy behind.
    const std::pair<QString, QByteArray> texts[] = {
        {QString(), R"("")"},
        {QStringLiteral("plain id-42"), R"("plain id-42")"},
        {QStringLiteral("a long plain text, then ü"), "\"a long plain text, then \xc3\xbc\""},
        {QStringLiteral("tab\there \"q\" \\"), R"("tab\there \"q\" \\")"},
        {QString(QChar(0x7f)) + QChar(0x1f), "\"\x7f\\u001f\""},
    };
    // The 1 after the text shows that writing goes on at the right place once the text has ended.
    for (const auto &[text, written] : texts)
        EXPECT_EQ(JSONValue::array({JSONValue(text), 1}).serialize(), "[" + written + ",1]") << text.toStdString();
    // An unpaired surrogate never reaches the output as invalid UTF-8.
    const QString broken = QString(QChar(0xD800)) + QStringLiteral("x");
    const QByteArray out = JSONValue(broken).serialize();
    EXPECT_NO_THROW(JSONValue::parse(out));
}

TEST(JSONValue, LaysOutTextForReadingOnlyInWhiteSpace)
{
    // Given in the order z, a, ü but expected as a, z, ü, so the layout goes by key.
    const JSONValue built = JSONValue::object(
        {{"z", JSONValue::array({1, 2.5, JSONValue::array({}), JSONValue::object({})})},
         {"a", JSONValue::object({{"path", "/opt/x \"q\"\n"}, {"none", JSONValue()}})},
         {QString::fromUtf8("ü"), true}});
    const JSONValue parsed =
        JSONValue::parse(QByteArray(R"({"b":[{"y":1,"x":[]}],"a":"\u001f"})"));
    struct Case {
        const char *name;
        JSONValue value;
        // The indent per level, then the text between a key and its value: {2, " : "} gives two
        // spaces and a spaced colon.
        JSONValue::Layout layout;
        const char *text;
    };
    // Empty arrays and objects stay on one line as [] and {}, at any depth. Slashes are not
    // escaped, but quotes and line breaks are.
    const Case cases[] = {
        {"two spaces, spaced separator", built, {2, " : "},
         "{\n  \"a\" : {\n    \"none\" : null,\n    \"path\" : \"/opt/x \\\"q\\\"\\n\"\n  },\n"
         "  \"z\" : [\n    1,\n    2.5,\n    [],\n    {}\n  ],\n  \"ü\" : true\n}"},
        // Parsed objects are laid out in key order too.
        {"four spaces", parsed, {4, ": "},
         "{\n    \"a\": \"\\u001f\",\n    \"b\": [\n        {\n            \"x\": [],\n"
         "            \"y\": 1\n        }\n    ]\n}"},
        {"scalar", JSONValue("x"), {2, ": "}, "\"x\""},
        {"empty array", JSONValue::array({}), {2, ": "}, "[]"},
    };
    for (const Case &c : cases) {
        const QByteArray text = c.value.serialize(c.layout);
        EXPECT_EQ(text, QByteArray(c.text)) << c.name;
        // Only white space differs from the compact form.
        EXPECT_EQ(JSONValue::parse(text), c.value) << c.name;
    }
}

TEST(JSONValue, ParsedValuesOutliveTheirParentAndParser)
{
    // Declared outside the block so that it outlives `outer`, from whose document it is taken.
    JSONValue inner;
    {
        const JSONValue outer = JSONValue::parse(QByteArray(R"({"a": {"b": [1, 2, {"c": "d"}]}})"));
        inner = outer["a"]["b"];
        // Parsing again on the same thread must not disturb earlier documents.
        JSONValue::parse(QByteArray(R"({"x": [9, 9, 9, 9]})"));
    }
    // Reads the value in three ways after its document has gone out of scope: by comparison, as
    // text and as a variant.
    EXPECT_EQ(inner, JSONValue::array({1, 2, JSONValue::object({{"c", "d"}})}));
    EXPECT_EQ(inner.serialize(), QByteArray(R"([1,2,{"c":"d"}])"));
    EXPECT_EQ(inner.toVariant().toList().size(), 3);
}

TEST(JSONValue, LaterAnswersNeverReuseTheBuffersOfLiveOnes)
{
    // Documents dropped in between are recycled; the ones still referenced must keep their
    // values whatever is parsed after them.
    std::vector<JSONValue> kept;
    for (int round = 0; round < 6; ++round) {
        const QByteArray text = QByteArray(R"({"round": )") + QByteArray::number(round) +
                                R"(, "rows": [{"name": "row )" + QByteArray::number(round) +
                                R"("}]})";
        const JSONValue value = JSONValue::parse(text);
        // Rounds 0, 2 and 4 keep only a part of their document; those of the odd rounds are
        // dropped completely and free their buffers for the next parse.
        if (round % 2 == 0)
            kept.push_back(value["rows"]);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        // kept[i] comes from round 2 * i, so kept[2] must still say "row 4".
        EXPECT_EQ(kept[i], JSONValue::array({JSONValue::object(
                               {{"name", QStringLiteral("row %1").arg(2 * i)}})}));
    }
}

TEST(JSONValue, ManyDistinctKeysReadRightOnSeveralThreads)
{
    // More distinct keys than a thread remembers, read on threads at once.
    const auto check = [](int salt) {
        // With salt 0 the keys are k0, k7, k14 and so on up to k34993. The salts used run from 0
        // to 4, below the step of 7, so two different salts never produce the same key.
        QByteArray text = "{";
        for (int i = 0; i < 5000; ++i)
            text += (i ? ",\"k" : "\"k") + QByteArray::number(i * 7 + salt) + "\":" +
                    QByteArray::number(i);
        text += ",\"cafe\u0301\":-1}";
        const JSONValue value = JSONValue::parse(text);
        const JSONValue::Object members = value.objectValue();
        // 5,000 numbered keys and the one with the accent. That one is written decomposed and
        // looked up composed.
        bool right = members.size() == 5001 &&
                     members.at(QString::fromUtf8("caf\u00e9")) == JSONValue(-1);
        // Stops at the first wrong answer, and is skipped if the size was already wrong.
        for (int i = 0; right && i < 5000; ++i) {
            const QString key = QStringLiteral("k%1").arg(i * 7 + salt);
            right = members.at(key) == JSONValue(i) && value[key] == JSONValue(i);
        }
        return right;
    };
    std::vector<std::thread> threads;
    // Chars and not bools: vector<bool> packs several flags into one byte, so threads writing
    // neighbouring flags would race. The vector has its full size before the first thread starts
    // and is not resized later.
    std::vector<char> right(4, 0);
    // `t` is captured by value because the loop goes on changing it. Each thread checks two salts
    // and shares the second with the next thread, so the same keys are also read by two threads.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { right[size_t(t)] = check(t) && check(t + 1); });
    // All threads must have finished before `right` is read.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(right, std::vector<char>(4, 1));
}

TEST(JSONValue, CopiesAreIndependentValues)
{
    JSONValue::Object members{{QStringLiteral("a"), JSONValue(1)}};
    const JSONValue first(members);
    // Changes the source map after `first` was built from it; `first` has to keep the 1.
    members[QStringLiteral("a")] = JSONValue(2);
    const JSONValue second(members);
    EXPECT_EQ(first["a"], JSONValue(1));
    EXPECT_EQ(second["a"], JSONValue(2));
    JSONValue copy = first;
    // Assigning to a copy replaces only that copy and must not write through to `first`.
    copy = second;
    EXPECT_EQ(first["a"], JSONValue(1));
}

} // namespace
