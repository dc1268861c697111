#pragma once

#include "EngineOnboarding/AppProfile.h"
#include "Support/JSONValue.h"

#include <optional>

// Engine answers read into the first-run story records. Pure: a malformed member makes its
// field absent or skips its element, and a missing required member makes the result absent.
namespace Orvane::OnboardingParsers {

// Of a "get_app_details" answer; none without an "app" object holding a "name" text.
std::optional<AppProfile> profile(const JSONValue &answer);

} // namespace Orvane::OnboardingParsers
