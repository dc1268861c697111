#pragma once

#include "EngineOnboarding/OnboardingModels.h"

#include <QWidget>

namespace Orvane {

// Builds a card's picture from the story as the card frame hands it over.
namespace StoryArts {

// The name and icon the cards show: the ready profile's, else the chosen app's.
QString displayName(const OnboardingSnapshot &snapshot, const OnboardingApp &app);
std::optional<QString> displayIcon(const OnboardingSnapshot &snapshot, const OnboardingApp &app);
// The keyword of the watching card's made-up change: the first gap's, else the first ranked
// search's, else none.
std::optional<QString> watchingKeyword(const OnboardingSnapshot &snapshot);

// The art of a ready card, or nullptr when the card shows its fallback (not ready, ranks
// without items, markets without markets). For the gaps card it is the whole GapsStage.
QWidget *make(OnboardingCard card, const OnboardingSnapshot &snapshot, const OnboardingApp &app,
              QWidget *parent = nullptr);

} // namespace StoryArts
} // namespace Orvane
