#pragma once

#include "EngineAPI/TrackedKeyword.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Orvane {

// The figures of the tracking tab's stat cards. Week-ago figures look back from `now` (the
// tab's latest measurement), not from each keyword's own latest check.
struct TrackingStats {
    qsizetype tracked = 0;
    qsizetype inTop10 = 0;
    // Over the comparable keywords (a point within 3 days of a week before `now`): how many are
    // in the top 10 now minus a week ago.
    std::optional<qsizetype> inTop10Change;
    std::optional<double> averageRank;
    // Mean current minus mean week-ago position of the comparable keywords ranked both times
    // (positive: worse).
    std::optional<double> averageRankChange;
    // 0 to 1.
    std::optional<double> currentVisibility;
    // Visibility of the comparable keywords now minus a week ago.
    std::optional<double> visibilityChange;

    bool operator==(const TrackingStats &) const = default;

    TrackingStats() = default;
    TrackingStats(const QList<TrackedKeyword> &keywords, const QDateTime &now);

    // Of (rank, volume score) pairs; see TrackingMetrics::visibility.
    static std::optional<double> visibility(
        const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> &entries);
};

// The stat cards' daily series, oldest first: the figures as of each of the last 30 days with
// a measurement (that day's latest instant), days of `zone` (the user's). A day without a figure
// adds no value.
struct TrackingSparklines {
    QList<double> trackedSeries;
    QList<double> inTop10Series;
    // Negated, so a better rank draws higher.
    QList<double> averageRankSeries;
    QList<double> visibilitySeries;

    bool operator==(const TrackingSparklines &) const = default;

    TrackingSparklines() = default;
    TrackingSparklines(const QList<TrackedKeyword> &keywords, const QTimeZone &zone);
};

} // namespace Orvane
