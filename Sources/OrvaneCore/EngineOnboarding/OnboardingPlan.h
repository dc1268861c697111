#pragma once

#include "EngineOnboarding/OnboardingModels.h"

#include <QString>

#include <optional>
#include <vector>

namespace Orvane {

// The starting plan the finale offers: a few quick wins in plain words, and the keywords and
// competitors worth following as tickable items. A pure function of a snapshot.
struct OnboardingPlan {
    struct Win {
        QString title;
        QString detail;
        const QString &id() const { return title; }
        bool operator==(const Win &) const = default;
    };
    struct Item {
        // What the finale's ticks hold: the keyword itself, or a competitor's App Store id in
        // decimal.
        QString id;
        QString title;
        // Keywords have none.
        std::optional<QString> icon;
        bool operator==(const Item &) const = default;
    };

    static constexpr std::size_t maxWins = 3;
    static constexpr std::size_t maxKeywords = 8;
    static constexpr std::size_t maxCompetitors = 4;

    std::vector<Win> wins;
    std::vector<Item> keywords;
    std::vector<Item> competitors;

    // Only ready stories count; with nothing ready the plan is the single "Track your first
    // keywords" win.
    static OnboardingPlan build(const OnboardingSnapshot &snapshot);

    bool operator==(const OnboardingPlan &) const = default;
};

} // namespace Orvane
