#pragma once

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Orvane {

// One dated rank check of a tracked keyword; its date is its identity. A keyword's history
// holds its checks packed (RankSeries) and hands them out as these.
struct RankPoint {
    QDateTime date;
    // Absent when the check found no rank.
    std::optional<std::int64_t> position;
    std::optional<std::int64_t> resultsChecked;
    QStringList topNames;

    bool operator==(const RankPoint &) const = default;

    const QDateTime &id() const { return date; }
};

} // namespace Orvane
