#pragma once

#include "EngineAPI/TrackedKeyword.h"

#include <QString>

#include <optional>

namespace Orvane {

// An untracked keyword idea offered while nothing is tracked.
struct TrackingSuggestion {
    // Lower case; also its identity.
    QString keyword;
    std::optional<KeywordVolume> volume;

    bool operator==(const TrackingSuggestion &) const = default;

    const QString &id() const { return keyword; }
};

} // namespace Orvane
