/*
 * Holds the fixed card order and the snapshot queries built on it. status maps a card to its
 * field, and isComplete walks the card array through status, so a new card has to be added to the
 * enum, the array and the switch together.
 */
#include "EngineOnboarding/OnboardingModels.h"

namespace Orvane {

// Upper-casing happens only here: "us" is stored as "US", but a later direct write to country is
// kept as written.
OnboardingApp::OnboardingApp(std::int64_t id, QString name, QString developer,
                             std::optional<QString> icon, const QString &country, bool isSample)
    : id(id),
      name(std::move(name)),
      developer(std::move(developer)),
      icon(std::move(icon)),
      country(country.toUpper()),
      isSample(isSample)
{
}

const std::array<OnboardingCard, 8> &allOnboardingCards()
{
    // The order must match the enum's, because onboardingCard uses the raw value as an index.
    static constexpr std::array<OnboardingCard, 8> cards{
        OnboardingCard::Listing, OnboardingCard::Ranks,   OnboardingCard::Competitors,
        OnboardingCard::Gaps,    OnboardingCard::Rewrite, OnboardingCard::Reviews,
        OnboardingCard::Markets, OnboardingCard::Watching,
    };
    return cards;
}

std::optional<OnboardingCard> onboardingCard(int rawValue)
{
    // 7 gives Watching; 8 and -1 give none. Negatives must be caught before the cast to an
    // unsigned index.
    if (rawValue < 0 || rawValue >= int(allOnboardingCards().size()))
        return std::nullopt;
    return allOnboardingCards()[std::size_t(rawValue)];
}

const OnboardingSnapshot &OnboardingSnapshot::allFallback()
{
    static const OnboardingSnapshot snapshot = [] {
        OnboardingSnapshot s;
        // A default CardState is loading, so a state left out here would keep isComplete false for
        // good.
        s.profile = CardState<AppProfile>::fallback();
        s.listing = CardState<ListingStory>::fallback();
        s.ranks = CardState<RankStory>::fallback();
        s.competitors = CardState<CompetitorStory>::fallback();
        s.gaps = CardState<GapStory>::fallback();
        s.rewrite = CardState<RewriteStory>::fallback();
        s.reviews = CardState<ReviewStory>::fallback();
        s.markets = CardState<MarketStory>::fallback();
        s.watching = CardState<WatchStory>::fallback();
        return s;
    }();
    return snapshot;
}

CardStatus OnboardingSnapshot::status(OnboardingCard card) const
{
    switch (card) {
    case OnboardingCard::Listing:
        return listing.status();
    case OnboardingCard::Ranks:
        return ranks.status();
    case OnboardingCard::Competitors:
        return competitors.status();
    case OnboardingCard::Gaps:
        return gaps.status();
    case OnboardingCard::Rewrite:
        return rewrite.status();
    case OnboardingCard::Reviews:
        return reviews.status();
    case OnboardingCard::Markets:
        return markets.status();
    case OnboardingCard::Watching:
        return watching.status();
    }
    // Reached only by a value outside the enum.
    return CardStatus::Loading;
}

bool OnboardingSnapshot::isComplete() const
{
    for (OnboardingCard card : allOnboardingCards()) {
        if (isLoading(card))
            return false;
    }
    // The profile is not in the card array, so it needs its own check.
    return !profile.isLoading();
}

} // namespace Orvane
