#pragma once

#include "EngineOnboarding/OnboardingModels.h"

namespace Orvane {

// The built-in sample app: the first run can be tried without an app of one's own, and its
// fully ready story is fixture data for every card.
namespace OnboardingSample {

// Id 0, "Leaf Journal", US; shared for the life of the process.
const OnboardingApp &app();
// A fresh copy on every call, every state ready, no rewrite reason.
OnboardingSnapshot snapshot();

} // namespace OnboardingSample

// Whether the first-run flow shows at launch in place of the main window.
namespace OnboardingGate {

inline bool shouldShowTour(bool tourComplete) { return !tourComplete; }

} // namespace OnboardingGate

} // namespace Orvane
