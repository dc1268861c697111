#pragma once

#include "EngineAPI/RankSeries.h"
#include "Support/JSONValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

// A relative search-volume estimate for one keyword and storefront (a score, not searches per
// month).
struct KeywordVolume {
    std::optional<std::int64_t> score;
    QString band;
    // "low" when the engine gives none.
    QString confidence;
    QString explanation;

    bool operator==(const KeywordVolume &) const = default;

    // None without a value or without a text "band"; the score is "score", else "volume_score",
    // whichever first reads as an integer.
    static std::optional<KeywordVolume> fromJSON(const std::optional<JSONValue> &json);
};

// A keyword tracked for one app in one storefront, with its rank history (oldest first).
struct TrackedKeyword {
    QString keyword;
    QString country;
    std::int64_t appID = 0;
    RankSeries points;
    std::optional<KeywordVolume> volume;
    std::optional<std::int64_t> difficulty;

    bool operator==(const TrackedKeyword &) const = default;

    // keyword|country|appID
    QString id() const;
    // Second-to-last position minus the last (positive: moved up), when both points have one.
    std::optional<std::int64_t> change() const;
    // The latest position; the largest integer without one.
    std::int64_t sortPosition() const;
    // The volume's score; -1 without one.
    std::int64_t sortVolume() const;

    // Week-ago figures and table keys of the tracking tab. The points are ascending by date.

    // The point nearest the target within `tolerance` seconds either side (a point exactly
    // that far counts); the earlier one on equal distance.
    std::optional<RankPoint> check(const QDateTime &target, double tolerance) const;
    // Places gained (positive: moved up) since the point nearest a week before the latest
    // one, measured from the keyword's own latest check rather than from today.
    std::optional<std::int64_t> change7d() const;
    // change7d, 0 without one.
    std::int64_t sortChange7d() const;
    // The difficulty, 101 without one (after every known difficulty).
    std::int64_t sortDifficulty() const;
    // The first of the latest point's top app names.
    std::optional<QString> topAppName() const;
    // The position of each calendar day's latest ranked point (days of `zone`, the user's) over
    // the last `days` days before the latest check, oldest first; days without one are left out.
    QList<std::int64_t> recentRanks(int days, const QTimeZone &zone) const;
};

// Each keyword's change7d, in the order of its list: worked out once for a list that is
// counted, filtered and sorted again and again.
using WeekChanges = std::vector<std::optional<std::int64_t>>;
WeekChanges weekChanges(const QList<TrackedKeyword> &keywords);

} // namespace Orvane
