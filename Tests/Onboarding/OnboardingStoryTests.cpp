// The story model, the starting plan drawn from it, and the built-in sample.
#include "EngineOnboarding/OnboardingPlan.h"
#include "EngineOnboarding/OnboardingSample.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

// Checks the value types behind the tour: card states, snapshots and apps, the plan that
// OnboardingPlan::build draws from a snapshot, and the fixed sample. Nothing here runs an engine
// or an event loop; each test builds a snapshot and compares the result by value. everyCardReady
// gives the eight cards empty stories but leaves the profile loading, so its result is not
// complete until the caller settles the profile too. The plan tests rely on exact wording and
// order, so a changed text or priority in the plan must be changed here as well.
OnboardingSnapshot everyCardReady()
{
    OnboardingSnapshot s;
    s.listing = CardState<ListingStory>::ready({});
    s.ranks = CardState<RankStory>::ready({});
    s.competitors = CardState<CompetitorStory>::ready({});
    s.gaps = CardState<GapStory>::ready({});
    s.rewrite = CardState<RewriteStory>::ready({});
    s.reviews = CardState<ReviewStory>::ready({});
    s.markets = CardState<MarketStory>::ready({});
    s.watching = CardState<WatchStory>::ready({});
    return s;
}

// The stand-by win, given only when no card yields one. Both texts are compared, so they must
// match the plan's wording exactly.
const OnboardingPlan::Win firstKeywordsWin{
    "Track your first keywords",
    "Rankings need a few days of history before they say anything useful."};

TEST(OnboardingStory, SnapshotStatesAndCompleteness)
{
    const OnboardingSnapshot fresh;
    const OnboardingSnapshot &fallen = OnboardingSnapshot::allFallback();
    EXPECT_FALSE(fresh.isComplete());
    EXPECT_TRUE(fallen.isComplete());
    // hasData is false for loading and fallen cards alike, so isLoading is what tells them apart.
    for (OnboardingCard card : allOnboardingCards()) {
        EXPECT_TRUE(fresh.isLoading(card));
        EXPECT_FALSE(fresh.hasData(card));
        EXPECT_FALSE(fallen.isLoading(card));
        EXPECT_FALSE(fallen.hasData(card));
    }

    // Eight ready cards (empty stories are data) with the profile still loading.
    OnboardingSnapshot cards = everyCardReady();
    EXPECT_TRUE(cards.hasData(OnboardingCard::Ranks));
    EXPECT_TRUE(cards.hasData(OnboardingCard::Gaps));
    EXPECT_FALSE(cards.isComplete());
    // A fallback is enough here: completeness asks whether everything has settled, not whether it
    // succeeded.
    cards.profile = CardState<AppProfile>::fallback();
    EXPECT_TRUE(cards.isComplete());
    // One card back to loading undoes it; the reason plays no part.
    cards.watching = CardState<WatchStory>::loading();
    cards.rewriteReason = "why";
    EXPECT_FALSE(cards.isComplete());
}

TEST(OnboardingStory, CardStateEquality)
{
    using State = CardState<RankStory>;
    const State emptyReady = State::ready({});
    // A ready state with an empty story differs from both states without a story, so an empty
    // answer is never mistaken for a failed one.
    EXPECT_NE(emptyReady, State::fallback());
    EXPECT_NE(emptyReady, State::loading());
    EXPECT_EQ(State::fallback(), State::fallback());
    // A default-built state is loading, which is why a new snapshot starts with all its cards
    // loading.
    EXPECT_EQ(State::loading(), State());
    EXPECT_NE(emptyReady, State::ready(RankStory{{{"a", 1}}}));
    EXPECT_TRUE(emptyReady.value());
    EXPECT_FALSE(State::fallback().value());
    EXPECT_TRUE(State::fallback().isSettled());
    EXPECT_FALSE(State::loading().isSettled());
}

TEST(OnboardingStory, CardsAndApps)
{
    EXPECT_EQ(onboardingCard(0), OnboardingCard::Listing);
    EXPECT_EQ(onboardingCard(7), OnboardingCard::Watching);
    // Valid numbers run from 0 to 7. One step outside on either side gives nullopt, not the
    // nearest card.
    EXPECT_EQ(onboardingCard(8), std::nullopt);
    EXPECT_EQ(onboardingCard(-1), std::nullopt);
    // A card's number is also its place in the list, so reordering the list or renumbering a card
    // breaks this.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rawValue(allOnboardingCards()[std::size_t(i)]), i);

    const OnboardingApp app(7, "Pulse", "Beat", std::nullopt, "gb", false);
    // The country is put in upper case on construction; the name is kept as given.
    EXPECT_EQ(app.country, "GB");
    EXPECT_EQ(app.name, "Pulse");
}

TEST(OnboardingPlan, NothingReadyGivesTheFirstKeywordsWin)
{
    // A plan can be built before the story has settled, and cards that are loading count the same
    // as cards that fell back.
    for (const OnboardingSnapshot &s : {OnboardingSnapshot(), OnboardingSnapshot::allFallback()}) {
        const OnboardingPlan plan = OnboardingPlan::build(s);
        EXPECT_EQ(plan.wins, std::vector<OnboardingPlan::Win>{firstKeywordsWin});
        EXPECT_TRUE(plan.keywords.empty());
        EXPECT_TRUE(plan.competitors.empty());
    }
    // Ready stories with empty lists make no wins either (a ready rewrite always makes one).
    OnboardingSnapshot empty = everyCardReady();
    empty.rewrite = CardState<RewriteStory>::fallback();
    EXPECT_EQ(OnboardingPlan::build(empty).wins, std::vector<OnboardingPlan::Win>{firstKeywordsWin});
}

TEST(OnboardingPlan, TheSampleMakesThreeWinsSevenKeywordsFourCompetitors)
{
    const OnboardingPlan plan = OnboardingPlan::build(OnboardingSample::snapshot());
    // The order is part of the result: the listing issue first, then the rewrite, then the keyword
    // gap.
    const std::vector<OnboardingPlan::Win> wins{
        {"Fix: Subtitle", "The subtitle is short. You have room for 14 more characters."},
        {"Test a new subtitle",
         "\u201CPlant diary & Care Planner\u201D adds care, planner, used by similar apps."},
        {"Go after \u201Cplant care reminder\u201D", "4 similar apps show up for it. You don't yet."},
    };
    EXPECT_EQ(plan.wins, wins);
    QStringList keywords;
    for (const auto &item : plan.keywords) {
        // Keywords have no id of their own and use their text. Competitors below carry the app id
        // as text instead.
        EXPECT_EQ(item.id, item.title);
        EXPECT_FALSE(item.icon);
        keywords.append(item.title);
    }
    EXPECT_EQ(keywords, QStringList({"plant care reminder", "plant identifier", "garden planner",
                                     "plant diary", "garden journal", "watering reminder",
                                     "plant tracker"}));
    const std::vector<OnboardingPlan::Item> competitors{{"1", "Sprout Pal", std::nullopt},
                                                        {"2", "Greenly", std::nullopt},
                                                        {"3", "Pot & Petal", std::nullopt},
                                                        {"4", "Fernwise", std::nullopt}};
    EXPECT_EQ(plan.competitors, competitors);
}

TEST(OnboardingPlan, WinRules)
{
    // The label starts with a capital, but the expected win quotes it inside a sentence in lower
    // case.
    ReviewStory complaints{{{"Bugs and crashes", 6}}, {}, 10, std::nullopt};
    MarketStory markets{{{"JP", "Japan", "Japanese"}}};
    const OnboardingPlan::Win complaintWin{"Answer the top complaint",
                                           "Reviewers mention \u201Cbugs and crashes\u201D most."};
    const OnboardingPlan::Win marketWin{"Try Japan", "Your listing has no Japanese yet."};

    struct Case {
        const char *name;
        OnboardingSnapshot snapshot;
        std::vector<OnboardingPlan::Win> wins;
    };
    std::vector<Case> cases;

    // One snapshot is changed step by step. Each case stores a copy, so later changes leave
    // earlier cases alone, and the reviews and markets set here carry over to the next two.
    OnboardingSnapshot s;
    // A listing without issues gives no win, whatever its score, so the complaint moves up to
    // first place.
    s.listing = CardState<ListingStory>::ready({90, "Healthy", {}, 0, 0, 0});
    s.reviews = CardState<ReviewStory>::ready(complaints);
    s.markets = CardState<MarketStory>::ready(markets);
    cases.push_back({"a clean listing leaves the market win", s, {complaintWin, marketWin}});

    // The issue's second text names the place and ends up in the win's title, its first becomes
    // the detail. A place starting with "Localizations" already covers languages, so the market
    // win is dropped.
    s.listing = CardState<ListingStory>::ready({50, "Poor", {{"Add languages.", "Localizations", "tip"}}, 0, 0, 1});
    cases.push_back({"a localisation issue suppresses the market win", s,
                     {{"Fix: Localizations", "Add languages."}, complaintWin}});

    s.listing = CardState<ListingStory>::ready({50, "Poor", {{"Add languages.", "localizations", "tip"}}, 0, 0, 1});
    cases.push_back({"the prefix test is case-sensitive", s,
                     {{"Fix: localizations", "Add languages."}, complaintWin, marketWin}});

    // A fresh snapshot, so the rewrite is the only source of wins. That one win is also enough to
    // keep the stand-by win away.
    OnboardingSnapshot r;
    r.rewrite = CardState<RewriteStory>::ready({"subtitle", "A", "B", {"one", "two", "three", "four", "five"}});
    cases.push_back({"three added terms at most", r,
                     {{"Test a new subtitle", "\u201CB\u201D adds one, two, three, used by similar apps."}}});
    // With no terms to list, the detail changes to a different sentence instead of ending in an
    // empty list.
    r.rewrite = CardState<RewriteStory>::ready({"subtitle", "A", "B", {}});
    cases.push_back({"no added terms", r, {{"Test a new subtitle", "\u201CB\u201D is ready to review."}}});

    for (const Case &c : cases)
        EXPECT_EQ(OnboardingPlan::build(c.snapshot).wins, c.wins) << c.name;
}

TEST(OnboardingPlan, KeywordsAreDeduplicatedGapsFirstAndCapped)
{
    OnboardingSnapshot s;
    GapStory gaps;
    for (const char *k : {"Plant Care", "soil", "pots", "seeds", "herbs"})
        gaps.gaps.push_back({k, 2, std::nullopt, 1, {}});
    s.gaps = CardState<GapStory>::ready(gaps);
    RankStory ranks;
    // Seven ranks follow five gaps. "plant care" repeats "Plant Care" when case is ignored, which
    // leaves 11 keywords; the plan keeps 8, so "bonsai", "cacti" and "ivy" fall off the end.
    for (const char *k : {"plant care", "garden", "ferns", "moss", "bonsai", "cacti", "ivy"})
        ranks.items.push_back({k, 3});
    s.ranks = CardState<RankStory>::ready(ranks);
    QStringList titles;
    // The temporary plan lives through the loop because keywords is a data member. If it became a
    // function returning a reference, the plan would be gone before the first pass under rules
    // older than C++23.
    for (const auto &item : OnboardingPlan::build(s).keywords)
        titles.append(item.id);
    // The gap's spelling wins over the rank's, because gaps are taken first.
    EXPECT_EQ(titles, QStringList({"Plant Care", "soil", "pots", "seeds", "herbs", "garden",
                                   "ferns", "moss"}));
}

TEST(OnboardingSample, IsCompleteAndStable)
{
    const OnboardingSnapshot sample = OnboardingSample::snapshot();
    EXPECT_TRUE(sample.isComplete());
    for (OnboardingCard card : allOnboardingCards())
        EXPECT_TRUE(sample.hasData(card));
    EXPECT_TRUE(sample.profile.isReady());
    EXPECT_FALSE(sample.rewriteReason);
    // Two separate calls give equal snapshots, so nothing in the sample may depend on the clock or
    // on chance.
    EXPECT_EQ(sample, OnboardingSample::snapshot());

    const OnboardingApp &app = OnboardingSample::app();
    EXPECT_TRUE(app.isSample);
    EXPECT_EQ(app.id, 0);
    EXPECT_EQ(app.country, "US");
    // The same object is returned each time, so a reference to it can be kept.
    EXPECT_EQ(&app, &OnboardingSample::app());

    EXPECT_TRUE(OnboardingGate::shouldShowTour(false));
    EXPECT_FALSE(OnboardingGate::shouldShowTour(true));
}

} // namespace
