#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// One of the user's own apps, as the list under "myApps" keeps it (the agent reads that list
// too).
struct SavedApp {
    std::int64_t id = 0;
    QString name;
    QString developer;
    // The artwork URL, once known.
    std::optional<QString> icon;
    // True while the app's ownership still has to be confirmed.
    std::optional<bool> unverified;

    bool operator==(const SavedApp &) const = default;

    JSONValue encode() const;
    static std::optional<SavedApp> decode(const JSONValue &value);
};

} // namespace Orvane
