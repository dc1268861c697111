#include "Support/EnumTable.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Orvane;

namespace {

enum class Shade { Pale, Dark, Deep };

// Table order is not declaration order, and one raw text is not ASCII.
constexpr auto shades =
    enumTable<Shade>({{Shade::Dark, "dark"}, {Shade::Pale, "pale_one"}, {Shade::Deep, "tief-ö"}});

// Written as the wrappers are: it converts to its value, and compares through it.
class Tone final : public RawEnum<Tone> {
public:
    enum Value { Warm, Cold };
    static constexpr auto rawValues = enumTable<Value>({{Warm, "warm"}, {Cold, "Cold Blue"}});

    constexpr Tone(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};

TEST(EnumTable, ReadsOnlyExactRawTexts)
{
    struct Case {
        QString raw;
        std::optional<Shade> shade;
    };
    const Case cases[] = {
        {QStringLiteral("dark"), Shade::Dark},
        {QStringLiteral("pale_one"), Shade::Pale},
        {QString::fromUtf8("tief-ö"), Shade::Deep},
        {QStringLiteral("Dark"), std::nullopt},
        {QStringLiteral(" dark"), std::nullopt},
        {QStringLiteral("dark\n"), std::nullopt},
        {QStringLiteral("pale"), std::nullopt},
        {QStringLiteral("tief-o"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shades.fromRawValue(c.raw), c.shade) << c.raw.toStdString();
        if (c.shade)
            EXPECT_EQ(shades.rawValue(*c.shade), c.raw);
    }
}

TEST(EnumTable, ListsCasesInTableOrder)
{
    EXPECT_EQ(shades.cases(), (std::array{Shade::Dark, Shade::Pale, Shade::Deep}));
    // A value the table leaves out has no raw text rather than another case's.
    EXPECT_EQ(shades.rawValue(Shade(7)), QString());
}

TEST(EnumTable, GivesAWrapperItsCasesAndRawValues)
{
    // The base adds no comparison of its own that would make any two tones equal.
    EXPECT_FALSE(Tone(Tone::Warm) == Tone(Tone::Cold));
    EXPECT_TRUE(Tone(Tone::Cold) == Tone(Tone::Cold));
    const auto &all = Tone::allCases();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], Tone(Tone::Warm));
    EXPECT_EQ(all[1], Tone(Tone::Cold));
    EXPECT_EQ(Tone(Tone::Cold).rawValue(), QStringLiteral("Cold Blue"));
    EXPECT_EQ(Tone::fromRawValue(QStringLiteral("Cold Blue")), Tone(Tone::Cold));
    EXPECT_EQ(Tone::fromRawValue(QStringLiteral("cold blue")), std::nullopt);
    for (Tone tone : all)
        EXPECT_EQ(Tone::fromRawValue(tone.rawValue()), tone);
}

} // namespace
