/*
 * Runs KeywordSeeds over tables of app texts and compares whole result lists, so order and count
 * matter as well as content. The cases build on one another: parts cuts a text into lower-case
 * pieces, lead is the first piece, seeds picks search phrases from the pieces, and withoutBrands
 * drops terms that carry another app's lead. The tables hold their own data and share no state, so
 * a row can be added or moved freely.
 */
#include "Support/Printers.h"
#include "Rules/KeywordSeeds.h"

#include <gtest/gtest.h>

namespace {

namespace KeywordSeeds = Orvane::KeywordSeeds;

TEST(KeywordSeeds, PartsSplitAtSeparatorsAndLinkingWords)
{
    // Pieces come out in lower case, cut at Latin and full-width punctuation alike. Runs of
    // separators give no empty pieces, so " \t::  " yields an empty list.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"Habits and Goals for Students", {"habits", "goals", "students"}},
        {"Streaks – Habit Tracker", {"streaks", "habit tracker"}},
        // The inner double space goes only when the part becomes a phrase.
        {"Notes w/ Photos", {"notes with  photos"}},
        {"A | B · C — D: E!?", {"a", "b", "c", "d", "e"}},
        {QString::fromUtf8("習慣、記録・日記，メモ。"), {"習慣", "記録", "日記", "メモ"}},
        {" \t::  ", {}},
        {"Bandage Formula", {"bandage formula"}}, // "and" inside a word does not split
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(KeywordSeeds::parts(text), expected) << text.toStdString();
    EXPECT_EQ(KeywordSeeds::lead("Streaks – Habit Tracker"), "streaks");
    // A text made only of separators has no first piece, and lead then gives an empty string.
    EXPECT_EQ(KeywordSeeds::lead("- -"), "");
}

struct SeedCase {
    const char *name;
    std::optional<QString> subtitle;
    std::optional<QString> category;
    QStringList seeds;
};

// The name's lead counts as the brand and is no seed by itself, though "aqua pro" is. Subtitle
// pieces come before the rest of the name, and three seeds are the most: "Brand - five - four"
// adds nothing after one1, two2 and three3. The category counts only when nothing else gave a
// seed.
TEST(KeywordSeeds, SeedsAreTheDescriptivePieces)
{
    // Filler at the ends goes ("The Best Habit App" gives "habit app"), the five-word sentences
    // give nothing, and "gym" is too short while the four-letter "kids" passes.
    const std::vector<SeedCase> cases = {
        {"Streaks – Habit Tracker", std::nullopt, std::nullopt, {"habit tracker"}},
        {"Streaks", QString("The Best Habit App"), std::nullopt, {"habit app"}},
        {"Aqua", QString("Free Water Tracker Pro"), std::nullopt, {"water tracker"}},
        {"Aqua", QString("track your daily water intake"), std::nullopt, {}},
        {"Aqua", QString("hydration reminders that really work"), std::nullopt, {}},
        {"Aqua", QString("gym, yoga"), std::nullopt, {"yoga"}},
        {"Aqua", QString("Notes w/ Photos"), std::nullopt, {"notes with photos"}},
        {"Aqua", QString(""), QString("Health & Fitness"), {"health & fitness"}},
        {"Aqua", std::nullopt, QString(""), {}},
        {"Aqua", QString("aqua, Aqua Pro"), std::nullopt, {"aqua pro"}},
        {"Calm: Sleep", QString("sleep, Sleep, focus"), QString("Health"), {"sleep", "focus"}},
        {"Brand - five - four", QString("one1, two2, three3"), std::nullopt,
         {"one1", "two2", "three3"}},
        // A phrase longer than 30 characters is no seed.
        {"Aqua", QString("supercalifragilistic expialidocious"), QString("Kids"), {"kids"}},
    };
    for (const SeedCase &c : cases)
        EXPECT_EQ(KeywordSeeds::seeds(c.name, c.subtitle, c.category), c.seeds)
            << c.name << " / " << c.subtitle.value_or("(none)").toStdString();
}

struct BrandCase {
    QStringList terms;
    QStringList appNames;
    QString describing;
    QStringList kept;
};

// A term is dropped when it holds another app's lead as whole words in the same order. With the
// lead "sleep cycle", "sleep sounds" and "cycle sleep" both stay, and "mystreaks" survives the
// lead "streaks". The two-letter lead "ab" is too short to block anything.
TEST(KeywordSeeds, WithoutBrandsDropsOtherAppsNames)
{
    const QStringList streaks = {"Streaks – Habit Tracker"};
    // Terms that differ only in case, punctuation or spacing count as one, and the first spelling
    // is kept as it was written: "Habit-Tracker" stands for all three.
    const std::vector<BrandCase> cases = {
        {{"streaks tracker", "streak tracker", "habit streaks"}, streaks, "", {"streak tracker"}},
        // The describing text uses the word itself: it is not someone else's brand here.
        {{"streaks tracker", "streak tracker"}, streaks, "Keep your Streaks going",
         {"streaks tracker", "streak tracker"}},
        {{"ab tracker", "tracker ab"}, {"AB: Tracker"}, "", {"ab tracker", "tracker ab"}},
        {{"Habit-Tracker", "habit tracker", "HABIT  TRACKER!"}, {}, "", {"Habit-Tracker"}},
        {{"Streaks!", "STREAKS app", "mystreaks"}, streaks, "", {"mystreaks"}},
        {{"calm sleep", "sleep sounds", "calm"}, {"Calm", "Sleep Cycle: Tracker"}, "",
         {"sleep sounds"}},
        {{"sleep cycle", "cycle sleep"}, {"Sleep Cycle: Tracker"}, "",
         {"cycle sleep"}},
        {{}, streaks, "", {}},
    };
    for (const BrandCase &c : cases)
        EXPECT_EQ(KeywordSeeds::withoutBrands(c.terms, c.appNames, c.describing), c.kept)
            << c.terms.join(" | ").toStdString();
}

} // namespace
