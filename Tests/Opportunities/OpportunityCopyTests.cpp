/*
 * Pins the wording and the tone that opportunity scores, counts and keys are turned into. Each
 * function is a plain mapping without shared state, so the tests are mostly tables of input and
 * expected text. The values sit on both sides of each threshold, and a missing score is kept apart
 * from a low one.
 */
#include "Support/Printers.h"
#include "Rules/OpportunityCopy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Orvane::OpportunityCopy;

const std::optional<double> none = std::nullopt;
// Not a number compares false with any threshold, so it ends in the lowest band. A missing score
// is handled separately and gets neutral wording.
const double nan = std::nan("");

TEST(OpportunityCopy, VerdictBands)
{
    // A band includes its lower edge: 60 is promising and 59.9 is not, 40 is possible and 39.9 is
    // hard.
    const std::vector<std::pair<std::optional<double>, Verdict>> cases = {
        {none, {"Not enough data", Tone::Neutral}}, {100, {"Promising", Tone::Good}},
        {60, {"Promising", Tone::Good}},            {59.9, {"Tough but possible", Tone::Mixed}},
        {40, {"Tough but possible", Tone::Mixed}},  {39.9, {"Hard to win", Tone::Bad}},
        {0, {"Hard to win", Tone::Bad}},            {nan, {"Hard to win", Tone::Bad}}};
    // A missing score shows as -1 in a failure message.
    for (const auto &[score, result] : cases)
        EXPECT_EQ(verdict(score), result) << score.value_or(-1);
}

TEST(OpportunityCopy, SummarySentences)
{
    // The two scores give one sentence each, and a missing one drops its sentence. The first
    // changes at 60 and 35. The second changes at 60 and 40 and means less competition the higher
    // it is.
    EXPECT_EQ(summary(none, none), "");
    EXPECT_EQ(summary(35, none), "Some people search for this.");
    EXPECT_EQ(summary(none, 40), "There is real competition.");
    EXPECT_EQ(summary(60, 60), "People search for this a lot. The competition looks beatable.");
    EXPECT_EQ(summary(34.9, 39.9), "Few people search for this. Strong apps already own it.");
    EXPECT_EQ(summary(nan, nan), "Few people search for this. Strong apps already own it.");
}

TEST(OpportunityCopy, LineTables)
{
    // Demand changes at 60 and 35, new apps at 40 and 15. Difficulty is matched by its exact
    // lower-case key, so "Very_Easy" is unknown. The price line adds its two counts for the total:
    // 9 and 3 give "3 of 12", and a total of 0 gives "Unknown".
    const std::vector<std::pair<Line, Line>> cases = {
        {demand(none), {"Search demand", "Unknown", Tone::Neutral}},
        {demand(60), {"Search demand", "High", Tone::Good}},
        {demand(35), {"Search demand", "Medium", Tone::Mixed}},
        {demand(34.9), {"Search demand", "Low", Tone::Bad}},
        {difficulty("very_easy"), {"Ranking difficulty", "Very easy to get found", Tone::Good}},
        {difficulty("easy"), {"Ranking difficulty", "Easy to get found", Tone::Good}},
        {difficulty("moderate"), {"Ranking difficulty", "Moderate", Tone::Mixed}},
        {difficulty("hard"), {"Ranking difficulty", "Hard to get found", Tone::Bad}},
        {difficulty("very_hard"), {"Ranking difficulty", "Very hard to get found", Tone::Bad}},
        {difficulty("Very_Easy"), {"Ranking difficulty", "Unknown", Tone::Neutral}},
        {difficulty(""), {"Ranking difficulty", "Unknown", Tone::Neutral}},
        {newApps(none), {"New apps", "Unknown", Tone::Neutral}},
        {newApps(40), {"New apps", "Many launched in the last year", Tone::Good}},
        {newApps(15), {"New apps", "Some launched in the last year", Tone::Mixed}},
        {newApps(14.9), {"New apps", "Few launched in the last year", Tone::Bad}},
        {upfrontPrice(9, 3),
         {"Paid downloads", "3 of 12 apps charge to download. Subscriptions aren't counted.",
          Tone::Neutral}},
        {upfrontPrice(12, 0),
         {"Paid downloads", "None of 12 apps charge to download. Subscriptions aren't counted.",
          Tone::Neutral}},
        {upfrontPrice(0, 0), {"Paid downloads", "Unknown", Tone::Neutral}},
    };
    for (const auto &[line, wanted] : cases)
        EXPECT_EQ(line, wanted) << line.title.toStdString() << ": " << wanted.value.toStdString();
}

TEST(OpportunityCopy, UnhappyUsers)
{
    // The score picks the tone, and at most three complaints are named in the order given, so
    // pricing, the fourth, is left out.
    EXPECT_EQ(unhappy(72, 14, 80, {"bugs_crashes", "ads", "missing_features", "pricing"}),
              (Line{"Unhappy users",
                    "14 of 80 recent reviews are 1–2★: bugs and crashes, ads, missing features",
                    Tone::Good}));
    EXPECT_EQ(unhappy(30, 2, 40, {"data_loss_sync", "slow_start"}),
              (Line{"Unhappy users", "2 of 40 recent reviews are 1–2★: lost data and sync, slow start",
                    Tone::Mixed}));
    // Without complaints the colon goes too. The score 29.9 lies just under the edge of 30 used
    // above.
    EXPECT_EQ(unhappy(29.9, 0, 50, {}),
              (Line{"Unhappy users", "0 of 50 recent reviews are 1–2★", Tone::Bad}));
    // Without a score the complaints are ignored and the number of reviews picks the sentence: 6
    // were too few, 0 means none were found.
    EXPECT_EQ(unhappy(none, 3, 6, {"ads"}),
              (Line{"Unhappy users", "Too few reviews to tell (6 checked)", Tone::Neutral}));
    EXPECT_EQ(unhappy(none, 0, 0, {}),
              (Line{"Unhappy users", "Couldn't get any reviews to check", Tone::Neutral}));
}

TEST(OpportunityCopy, PartNames)
{
    // Four keys have fixed names. Others are split at underscores and each word gets one leading
    // capital. Keys are case-sensitive, so "Demand" takes the second path and does not become
    // "Search demand".
    EXPECT_EQ(partName("demand"), "Search demand");
    EXPECT_EQ(partName("ease"), "Ease of ranking");
    EXPECT_EQ(partName("complaints"), "Unhappy users");
    EXPECT_EQ(partName("market_activity"), "New apps");
    EXPECT_EQ(partName("price_sensitivity"), "Price Sensitivity");
    EXPECT_EQ(partName("TOP_free_APPS"), "Top Free Apps");
    EXPECT_EQ(partName("Demand"), "Demand");
}

} // namespace
