/*
 * Checks the fixed list of storefronts, the lookup of a name by code and the making of a flag from
 * a code. Name and flag also accept codes outside the list and ignore letter case.
 */
#include "Support/Storefronts.h"

#include <QSet>

#include <gtest/gtest.h>

using Orvane::Storefront;
using Orvane::Storefronts;

namespace {

TEST(Storefronts, ListsFortyTwoDistinctStorefrontsInPickerOrder)
{
    const auto &all = Storefronts::all();
    ASSERT_EQ(all.size(), 42u);
    EXPECT_EQ(all.front(), (Storefront{"US", "United States"}));
    EXPECT_EQ(all.back(), (Storefront{"NZ", "New Zealand"}));
    EXPECT_EQ(all[28], (Storefront{"TR", QStringLiteral("Türkiye")}));
    EXPECT_EQ(all[30], (Storefront{"AE", "United Arab Emirates"}));
    // The set drops repeats, so its size of 42 below proves that no code occurs twice.
    QSet<QString> codes;
    for (const Storefront &storefront : all) {
        codes.insert(storefront.id);
        EXPECT_EQ(storefront.id.size(), 2);
        EXPECT_EQ(storefront.id, storefront.id.toUpper());
    }
    EXPECT_EQ(codes.size(), 42);
    // Equal addresses show that each call returns the same list, not a new copy.
    EXPECT_EQ(&Storefronts::all(), &all);
}

TEST(Storefronts, NamesAnyCode)
{
    // A code without an entry comes back upper-cased as its own name, so "usa" gives "USA".
    const std::pair<const char *, const char *> cases[] = {
        {"gb", "United Kingdom"},
        {"Us", "United States"},
        {"NZ", "New Zealand"},
        {"xx", "XX"},
        {"", ""},
        {"usa", "USA"},
    };
    for (const auto &[code, name] : cases)
        EXPECT_EQ(Storefronts::name(QString::fromUtf8(code)), QString::fromUtf8(name)) << code;
}

TEST(Storefronts, FlagsAreRegionalIndicatorsOfTheUpperCasedCode)
{
    EXPECT_EQ(Storefronts::flag("US"), QString::fromUtf8("\U0001F1FA\U0001F1F8"));
    EXPECT_EQ(Storefronts::flag("de"), Storefronts::flag("DE"));
    EXPECT_EQ(Storefronts::flag("DE"), QString::fromUtf8("\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(Storefronts::flag(""), "");
    // No check of the code: three letters give three symbols, a digit shifts likewise.
    EXPECT_EQ(Storefronts::flag("abc").toUcs4().size(), 3);
    // 0x1F1A5 is the distance from 'A' (0x41) to the first regional indicator, 0x1F1E6. The digit
    // '1' (0x31) therefore lands on 0x1F1D6.
    EXPECT_EQ(Storefronts::flag("1").toUcs4(), QList<uint>{0x1F1A5 + '1'});
    // A scalar pushed past the last Unicode scalar is dropped.
    EXPECT_EQ(Storefronts::flag(QString::fromUtf8("A\U0010FFFF")), Storefronts::flag("A"));
}

} // namespace
