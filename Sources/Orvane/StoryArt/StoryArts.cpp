/*
 * Turns one onboarding snapshot into the widget for a given card. The make function works out the
 * name and icon once, then hands the card's own part of the snapshot to the matching art, with the
 * profile or the chosen app filling in the rest. A card whose part is absent, or whose needed list
 * is empty, yields no widget.
 */
#include "StoryArt/StoryArts.h"

#include "StoryArt/CompetitorsArt.h"
#include "StoryArt/GapsStage.h"
#include "StoryArt/ListingArt.h"
#include "StoryArt/MarketsArt.h"
#include "StoryArt/RanksArt.h"
#include "StoryArt/ReviewsArt.h"
#include "StoryArt/RewriteArt.h"
#include "StoryArt/WatchingArt.h"

namespace Orvane::StoryArts {

namespace {
// Copies the first count entries, or the whole list when it is shorter, so the end iterator can't
// run past the list.
template <typename T>
std::vector<T> firstOf(const std::vector<T> &list, std::size_t count)
{
    return {list.begin(), list.begin() + std::ptrdiff_t(std::min(count, list.size()))};
}
} // namespace

QString displayName(const OnboardingSnapshot &snapshot, const OnboardingApp &app)
{
    return snapshot.profile.value() ? snapshot.profile.value()->name : app.name;
}

std::optional<QString> displayIcon(const OnboardingSnapshot &snapshot, const OnboardingApp &app)
{
    const auto &profile = snapshot.profile.value();
    // Name and icon fall back separately: a profile without an icon still gives its name, next to
    // the app's icon.
    return profile && profile->icon ? profile->icon : app.icon;
}

std::optional<QString> watchingKeyword(const OnboardingSnapshot &snapshot)
{
    // The emptiness check must come before front(), which is undefined on an empty list.
    if (const auto &gaps = snapshot.gaps.value(); gaps && !gaps->gaps.empty())
        return gaps->gaps.front().keyword;
    if (const auto &ranks = snapshot.ranks.value(); ranks && !ranks->items.empty())
        return ranks->items.front().keyword;
    return std::nullopt;
}

// The widget belongs to parent; with a null parent the caller must delete it.
QWidget *make(OnboardingCard card, const OnboardingSnapshot &snapshot, const OnboardingApp &app, QWidget *parent)
{
    const std::optional<AppProfile> &profile = snapshot.profile.value();
    const QString name = displayName(snapshot, app);
    const std::optional<QString> icon = displayIcon(snapshot, app);
    switch (card) {
    case OnboardingCard::Listing:
        if (const auto &story = snapshot.listing.value())
            return new ListingArt(*story, name, profile, icon, parent);
        break;
    case OnboardingCard::Ranks:
        if (const auto &story = snapshot.ranks.value(); story && !story->items.empty())
            return new RanksArt(*story, app, profile, parent);
        break;
    case OnboardingCard::Competitors:
        // The art gets at most ten competitors; fewer pass through as they are, an empty list
        // included.
        if (const auto &story = snapshot.competitors.value())
            return new CompetitorsArt(firstOf(story->competitors, 10), app, profile, parent);
        break;
    case OnboardingCard::Gaps:
        if (const auto &story = snapshot.gaps.value(); story && !story->gaps.empty())
            return new GapsStage(*story, name, icon, parent);
        break;
    case OnboardingCard::Rewrite:
        if (const auto &story = snapshot.rewrite.value())
            return new RewriteArt(*story, name, icon, profile, parent);
        break;
    case OnboardingCard::Reviews:
        if (const auto &story = snapshot.reviews.value())
            return new ReviewsArt(*story, parent);
        break;
    case OnboardingCard::Markets:
        if (const auto &story = snapshot.markets.value(); story && !story->markets.empty())
            return new MarketsArt(firstOf(story->markets, 3), app, profile, parent);
        break;
    case OnboardingCard::Watching:
        if (const auto &story = snapshot.watching.value())
            return new WatchingArt(*story, watchingKeyword(snapshot), parent);
        break;
    }
    return nullptr;
}

} // namespace Orvane::StoryArts
