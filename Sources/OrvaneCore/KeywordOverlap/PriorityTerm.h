#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// A candidate word of the overlap's priority list: a word competitors use that the app lacks
// (`missing`), or one most compared apps share, with the demand check's estimates once known.
struct PriorityTerm {
    QString term;
    // Apps using the word: other apps for a missing word, all apps for a shared one.
    std::int64_t usedBy = 0;
    bool missing = false;
    // 0-100.
    std::optional<std::int64_t> demand;
    std::optional<std::int64_t> competition;
    // Orders the list; never shown.
    std::optional<std::int64_t> opportunity;

    const QString &id() const { return term; }
    bool operator==(const PriorityTerm &) const = default;
};

} // namespace Orvane
