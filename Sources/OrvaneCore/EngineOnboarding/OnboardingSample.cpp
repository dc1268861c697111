/*
 * Supplies a made-up app and a full set of ready stories, so the onboarding can be shown without
 * any engine answer. The stories are written by hand but agree with one another and follow the
 * orderings the parsers produce, which OnboardingPlan::build depends on. Change one and check the
 * rest.
 */
#include "EngineOnboarding/OnboardingSample.h"

namespace Orvane::OnboardingSample {

const OnboardingApp &app()
{
    // Created on the first call and kept for the whole run, so the returned reference stays valid.
    static const OnboardingApp sample(0, QStringLiteral("Leaf Journal"),
                                      QStringLiteral("Sample Studio"), std::nullopt,
                                      QStringLiteral("US"), true);
    return sample;
}

OnboardingSnapshot snapshot()
{
    OnboardingSnapshot s;
    s.profile = CardState<AppProfile>::ready(AppProfile{
        "Leaf Journal", QStringLiteral("Plant diary"), "Sample Studio", std::nullopt,
        QStringLiteral("Lifestyle"), 4.6, 2840, {}, {"EN", "DE"}});

    s.listing = CardState<ListingStory>::ready(ListingStory{
        68,
        "Needs work",
        {{"The subtitle is short. You have room for 14 more characters.", "Subtitle", "warning"},
         {"The keyword field repeats words already in your title.", "Keywords", "warning"},
         {"The name has no word people search for.", "Title", "tip"}},
        0,
        0,
        0});

    // Together with the three gap keywords these make seven different keywords, one below the
    // plan's limit of eight, so the sample plan shows them all.
    s.ranks = CardState<RankStory>::ready(RankStory{{{"plant diary", 3},
                                                     {"garden journal", 9},
                                                     {"watering reminder", 17},
                                                     {"plant tracker", 24}}});

    s.competitors = CardState<CompetitorStory>::ready(
        CompetitorStory{{{1, "Sprout Pal", std::nullopt, 4, std::nullopt, std::nullopt},
                         {2, "Greenly", std::nullopt, 3, std::nullopt, std::nullopt},
                         {3, "Pot & Petal", std::nullopt, 2, std::nullopt, std::nullopt},
                         {4, "Fernwise", std::nullopt, 2, std::nullopt, std::nullopt}}});

    // The ids and names repeat the first two competitors above and should change with them.
    const std::vector<GapStory::Result> results{
        {1, "Sprout Pal", "Watering made easy", std::nullopt, 4.7, 5200, {}},
        {2, "Greenly", "Plant diary and reminders", std::nullopt, 4.5, 1300, {}},
    };
    s.gaps = CardState<GapStory>::ready(GapStory{{{"plant care reminder", 4, 2, 72, results},
                                                  {"plant identifier", 3, 4, 66, {}},
                                                  {"garden planner", 3, 6, 58, {}}}});

    // The old subtitle equals the one in the profile, and the new one differs from it, as the
    // rewrite parser requires.
    s.rewrite = CardState<RewriteStory>::ready(
        RewriteStory{"subtitle", "Plant diary", "Plant diary & Care Planner", {"care", "planner"}});

    // Both theme lists run from the highest count down. The quote holds "helped", which fits the
    // leading praise theme, and its 55 characters lie within the parser's 25 to 110.
    s.reviews = CardState<ReviewStory>::ready(ReviewStory{
        {{"Sync and lost data", 14}, {"Subscriptions and billing", 9}, {"Bugs and crashes", 6}},
        {{"It really helps", 31}, {"Easy to use", 22}, {"Design and look", 12}},
        100,
        QStringLiteral("The watering reminders helped me keep every plant alive")});

    // What markets would give for this profile with home "US" and a limit of four: Germany is
    // passed over because the listing has "DE".
    s.markets = CardState<MarketStory>::ready(MarketStory{{{"JP", "Japan", "Japanese"},
                                                           {"FR", "France", "French"},
                                                           {"BR", "Brazil", "Portuguese"},
                                                           {"KR", "South Korea", "Korean"}}});

    // Names the first competitor, with the same wording that watching builds.
    s.watching = CardState<WatchStory>::ready(
        WatchStory{"Sprout Pal", std::nullopt, "Sprout Pal changed their subtitle"});
    return s;
}

} // namespace Orvane::OnboardingSample
