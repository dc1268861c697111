#pragma once

#include "EngineOnboarding/OnboardingModels.h"

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

// A developer's check of the first-run story without a window: fetch one app's story (from the
// real engine, the built-in sample, or an engine that fails every call as if offline) and print
// a plain report of it.
namespace Orvane::OnboardingWalk {

struct Options {
    // "offline", "sample", or an App Store app id.
    QString target;
    // Upper case.
    QString country = QStringLiteral("US");
    // Seconds per engine call, as given; the prefetch clamps it.
    double timeout = 20;
};

// None when ORVANE_ONBOARDING_WALK is not set. ORVANE_WALK_COUNTRY defaults to "US" and
// ORVANE_WALK_TIMEOUT to 20 when absent or not a number.
std::optional<Options> requested(const QProcessEnvironment &environment);

// The app walked: the sample for "sample", else one named "walk" with the target as its id
// (0 when the target is not a whole number).
OnboardingApp app(const Options &options);

// "  name: ready" (or "fallback", "LOADING").
QString status(const QString &name, CardStatus status);

// The report's lines: timing, the nine states, the stories' details, the starting plan and
// the tools called.
QStringList report(const OnboardingSnapshot &snapshot, double seconds, const QStringList &callLog);

// Runs the walk and writes its lines to `out`: the report, then the data folder the engine
// worked in when one was started; only "engine not found" when the engine cannot be found (the
// offline walk looks for none). Never fails.
QCoro::Task<> walk(Options options, std::optional<QString> bundleResources, std::FILE *out);

} // namespace Orvane::OnboardingWalk
