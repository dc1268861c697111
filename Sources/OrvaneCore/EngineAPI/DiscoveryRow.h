#pragma once

#include "Support/JSONValue.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// One keyword idea found in competitors' listings.
struct DiscoveryRow {
    QString keyword;
    std::int64_t score = 0;
    std::int64_t mentions = 0;
    std::int64_t found = 0;
    std::optional<std::int64_t> bestPosition;
    std::optional<std::int64_t> ownPosition;

    bool operator==(const DiscoveryRow &) const = default;

    // None for an element without a text "keyword"; missing counts read as 0.
    static std::optional<DiscoveryRow> decode(const JSONValue &idea);
    // The rows of a "discover_competitor_keywords" answer in the engine's order.
    static QList<DiscoveryRow> decodeAll(const JSONValue &answer);
};

} // namespace Orvane
