/*
 * Checks how a title, an optional subtitle and a keyword field use a shared budget of 30 + 30 +
 * 100 characters. Building the object does the work: it cleans the keywords, collects the repeated
 * words and leaves figures for the tests to read. Lengths here are characters as a reader sees
 * them, also for keywords.
 */
#include "Support/Printers.h"
#include "Rules/MetadataBudget.h"

#include <gtest/gtest.h>

namespace {

using Orvane::MetadataBudget;

// n distinct two-letter words joined by commas: exactly `length` characters.
QString keywordsOfLength(int length)
{
    QStringList parts;
    // Starts at -1 because n two-letter words with commas take 3n - 1 characters. For 120 the loop
    // stops at 40 words and 119 characters, and one z fills the rest.
    int size = -1;
    for (int i = 0; size + 3 <= length; ++i) {
        // The letters run out after 26 * 26 = 676 words, which is far more than these tests need.
        parts.append(QString(QChar('a' + i / 26)) + QChar('a' + i % 26));
        size += 3;
    }
    QString text = parts.join(',');
    while (text.size() < length)
        text += QLatin1Char('z');
    return text;
}

TEST(MetadataBudget, FullBudgetWithoutRepeats)
{
    const QString keywords = QString(100, 'k');
    const MetadataBudget budget(QString(30, 't'), QString(30, 's'), keywords);
    EXPECT_EQ(budget.used(), 160);
    EXPECT_EQ(budget.unused(), 0);
    EXPECT_EQ(budget.keywordsWasted(), 0);
    EXPECT_FALSE(budget.keywordFieldOver());
}

TEST(MetadataBudget, LimitsCapEachPart)
{
    // The title counts as 30 of its 35 and the keywords as 100 of their 120, so 130 is used. The
    // 30 left over is the missing subtitle's share.
    const MetadataBudget budget(QString(35, 't'), std::nullopt, keywordsOfLength(120));
    EXPECT_EQ(budget.titleUsed(), 30);
    EXPECT_EQ(budget.subtitleUsed(), 0);
    EXPECT_TRUE(budget.keywordFieldOver());
    EXPECT_EQ(budget.keywordsUseful() + budget.keywordsWasted(), 100);
    EXPECT_EQ(budget.used(), 130);
    EXPECT_EQ(budget.unused(), 30);
}

TEST(MetadataBudget, RepeatedWordsAreWastedEveryTime)
{
    const MetadataBudget budget("Habit Tracker", QString("Daily goals"),
                                "HABIT,streak, daily,streak,habit,Streak");
    EXPECT_EQ(budget.cleanedKeywords, "streak");
    // Repeats are listed in lower case, once per occurrence and in field order. The first "streak"
    // is kept, while "habit" and "daily" already appear in the title and subtitle.
    EXPECT_EQ(budget.duplicateWords, (QStringList{"habit", "daily", "streak", "habit", "streak"}));
    EXPECT_EQ(budget.keywordsUseful(), 6);
    // The raw field is 39 characters long and the cleaned one 6, so commas and the stray space
    // count as waste too.
    EXPECT_EQ(budget.keywordsWasted(), 39 - 6);
}

TEST(MetadataBudget, SpacesAfterCommasShowAsWaste)
{
    const MetadataBudget budget("App", std::nullopt, "one, two, three");
    EXPECT_EQ(budget.cleanedKeywords, "one,two,three");
    EXPECT_TRUE(budget.duplicateWords.isEmpty());
    // 15 characters shrink to 13 without the two spaces, although no word repeats.
    EXPECT_EQ(budget.keywordsWasted(), 2);
}

TEST(MetadataBudget, CountsUserPerceivedCharacters)
{
    // A family emoji, a flag and a decomposed accent are one character each.
    const MetadataBudget budget(QString::fromUtf8("👨‍👩‍👧🇯🇵e\u0301"),
                                QString::fromUtf8("写真"), QString::fromUtf8("café,cafe\u0301"));
    EXPECT_EQ(budget.titleUsed(), 3);
    EXPECT_EQ(budget.subtitleUsed(), 2);
    // The two spellings of café are one word.
    EXPECT_EQ(budget.cleanedKeywords, QString::fromUtf8("café"));
    EXPECT_EQ(budget.duplicateWords.size(), 1);
    EXPECT_EQ(budget.keywordsUseful(), 4);
    // The field is 4 + 1 + 4 = 9 characters; the comma and the second spelling are the waste.
    EXPECT_EQ(budget.keywordsWasted(), 5);
}

TEST(MetadataBudget, EmptyKeywordsAndMissingSubtitle)
{
    const MetadataBudget budget("Title", std::nullopt, "");
    EXPECT_EQ(budget.cleanedKeywords, "");
    EXPECT_TRUE(budget.duplicateWords.isEmpty());
    EXPECT_EQ(budget.keywordsUseful(), 0);
    EXPECT_EQ(budget.keywordsWasted(), 0);
    // A null string given as the subtitle must compare equal to no subtitle.
    EXPECT_EQ(budget, MetadataBudget("Title", QString(), ""));
    EXPECT_EQ(MetadataBudget::words("Photo-Editor: 2 in 1!"),
              (QStringList{"photo", "editor", "2", "in", "1"}));
}

} // namespace
