/*
 * Pins the limits of the listing fields and the unit each is counted in, then checks that the
 * rules built on the table obey it. The first two cases look at the table and at measure directly.
 * The last two take the number from Limits::max and push a text to the limit and one past it
 * through LocalizationRules and BulkEdit, so a rule with its own copy of a number would show up.
 */
#include "Support/Printers.h"
#include "Rules/BulkEdit.h"
#include "Rules/FieldLimits.h"
#include "Rules/LocalizationRules.h"

#include <gtest/gtest.h>

namespace {

namespace Limits = Orvane::FieldLimits;
using Limits::Field;
using Limits::Unit;

TEST(FieldLimits, TheStoresLimitsAndUnits)
{
    struct Row {
        Field field;
        const char *key;
        int max;
        std::optional<int> min;
        Unit unit;
    };
    // Keywords is the one field counted in bytes, and only the name and the description have a
    // minimum.
    const Row expected[] = {
        {Field::Name, "name", 30, 2, Unit::Characters},
        {Field::Subtitle, "subtitle", 30, std::nullopt, Unit::Characters},
        {Field::Keywords, "keywords", 100, std::nullopt, Unit::Bytes},
        {Field::PromotionalText, "promotional_text", 170, std::nullopt, Unit::Characters},
        {Field::Description, "description", 4000, 10, Unit::Characters},
        {Field::WhatsNew, "whats_new", 4000, std::nullopt, Unit::Characters},
        {Field::SupportURL, "support_url", 255, std::nullopt, Unit::Characters},
        {Field::MarketingURL, "marketing_url", 255, std::nullopt, Unit::Characters},
        {Field::PrivacyPolicyURL, "privacy_policy_url", 255, std::nullopt, Unit::Characters},
    };
    // The loop below sees just the rows listed here, so the size check is what catches a field
    // added to the table without a row.
    ASSERT_EQ(Limits::table.size(), std::size(expected));
    for (const Row &row : expected) {
        const Limits::Limit &limit = Limits::of(row.field);
        EXPECT_EQ(limit.key, row.key);
        EXPECT_EQ(limit.max, row.max) << row.key;
        EXPECT_EQ(limit.min, row.min) << row.key;
        EXPECT_EQ(limit.unit, row.unit) << row.key;
        // Compares addresses: a lookup by key must lead to the very entry that a lookup by field
        // gives, not to a copy.
        EXPECT_EQ(Limits::find(row.key), &limit);
    }
    // Keys match by exact case.
    EXPECT_EQ(Limits::find("Name"), nullptr);
}

TEST(FieldLimits, CharactersAreScalarsAndBytesAreUTF8)
{
    // A flag is two scalars of four UTF-8 bytes each, hence 2 and 8. QString::size() would say 4,
    // as it counts UTF-16 units.
    const QString flag = QString::fromUtf8("🇯🇵");
    const QString decomposed = QString::fromUtf8("e\u0301");
    EXPECT_EQ(Limits::measure(Unit::Characters, flag), 2);
    EXPECT_EQ(Limits::measure(Unit::Bytes, flag), 8);
    EXPECT_EQ(Limits::measure(Unit::Characters, decomposed), 2);
    EXPECT_EQ(Limits::measure(Unit::Bytes, decomposed), 3);
    // Measuring by field takes the unit from the table, so one accented letter in the keywords
    // counts as 2.
    EXPECT_EQ(Limits::measure(Field::Keywords, QString::fromUtf8("é")), 2);
}

// One rule per unit, driven by the table's numbers: at the limit passes, one more fails.
TEST(FieldLimits, ACharacterRuleCountsTheTablesCharacters)
{
    namespace Rules = Orvane::LocalizationRules;
    const int limit = Limits::max(Field::Subtitle);
    // Two scalars each, one user-perceived character: the unit is the scalar.
    const QString atLimit = QString::fromUtf8("e\u0301").repeated(limit / 2);
    EXPECT_EQ(Rules::issues(Rules::Field::Subtitle, atLimit), QStringList());
    EXPECT_EQ(Rules::countLabel(Rules::Field::Subtitle, atLimit),
              QStringLiteral("%1/%1").arg(limit));
    // With a limit of 30 the text is 15 pairs, and the extra letter makes 31 scalars.
    EXPECT_EQ(
        Rules::issues(Rules::Field::Subtitle, atLimit + "x"),
        QStringList(QStringLiteral("%1 characters; the limit is %2.").arg(limit + 1).arg(limit)));
}

TEST(FieldLimits, AByteRuleCountsTheTablesBytes)
{
    namespace BulkEdit = Orvane::BulkEdit;
    const int limit = Limits::max(Field::Keywords);
    // Two bytes each, so half as many letters fill the field.
    const QString atLimit = QString::fromUtf8("é").repeated(limit / 2);
    EXPECT_EQ(BulkEdit::field("keywords")->max, limit);
    EXPECT_TRUE(BulkEdit::issues("keywords", atLimit).empty());
    // 50 letters fill the 100 bytes and the "x" makes 101, though that is just 51 characters. The
    // extra parentheses keep the commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ(
        BulkEdit::issues("keywords", atLimit + "x"),
        (std::vector<BulkEdit::Issue>{
            {BulkEdit::Issue::Level::Error,
             QStringLiteral("Keywords is %1 bytes; the limit is %2.").arg(limit + 1).arg(limit)}}));
}

} // namespace
