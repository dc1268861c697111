/*
 * Derives a tracked keyword's table figures from its rank series: movement, sort keys, the top app
 * and a daily rank history. The figures are worked out on each call and nothing is cached here;
 * weekChanges collects the weekly ones for callers that need them repeatedly. Week lookups share
 * one nearest-check search over the series' millisecond instants, and they count from the latest
 * check, not the current time.
 */
#include "EngineAPI/TrackedKeyword.h"

#include "RankFigures/LocalDays.h"
#include "RankFigures/TrackingMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvane {

std::optional<KeywordVolume> KeywordVolume::fromJSON(const std::optional<JSONValue> &json)
{
    if (!json)
        return std::nullopt;
    const std::optional<QString> band = (*json)["band"].string();
    if (!band)
        return std::nullopt;
    // A score that is missing or not an integer falls back to the second key. With neither, the
    // volume is still returned, with its band and no score.
    std::optional<std::int64_t> score = (*json)["score"].intValue();
    if (!score)
        score = (*json)["volume_score"].intValue();
    return KeywordVolume{score, *band,
                         (*json)["confidence"].string().value_or(QStringLiteral("low")),
                         (*json)["explanation"].string().value_or(QString())};
}

QString TrackedKeyword::id() const
{
    return keyword + QLatin1Char('|') + country + QLatin1Char('|') + QString::number(appID);
}

std::optional<std::int64_t> TrackedKeyword::change() const
{
    const qsizetype count = points.size();
    if (count < 2)
        return std::nullopt;
    // Only the last two checks count: positions 9 then 4 give 5, but 9, none, 4 give no change, as
    // the gap is not skipped.
    const std::optional<std::int64_t> previous = points.position(count - 2);
    const std::optional<std::int64_t> latest = points.position(count - 1);
    if (!previous || !latest)
        return std::nullopt;
    return *previous - *latest;
}

std::int64_t TrackedKeyword::sortPosition() const
{
    return points.latestPosition().value_or(std::numeric_limits<std::int64_t>::max());
}

std::int64_t TrackedKeyword::sortVolume() const
{
    if (!volume)
        return -1;
    // A volume without a score sorts like no volume at all, and -1 keeps both apart from a real
    // score of 0.
    return volume->score.value_or(-1);
}

namespace {

// The index of the check nearest `target` within `toleranceMs`; -1 when none is.
qsizetype nearestCheck(const RankSeries &points, std::int64_t target, std::int64_t toleranceMs)
{
    // Searches the instants directly, so the pointer difference is also the index into the series.
    // An end pointer means no check was near enough.
    const std::int64_t *first = points.instants();
    const std::int64_t *last = first + points.size();
    const std::int64_t *found =
        TrackingMetrics::nearestPoint(first, last, target, toleranceMs, [](std::int64_t ms) { return ms; });
    return found == last ? -1 : found - first;
}

} // namespace

std::optional<RankPoint> TrackedKeyword::check(const QDateTime &target, double tolerance) const
{
    const auto toleranceMs = std::int64_t(std::llround(tolerance * 1000));
    const qsizetype index = nearestCheck(points, target.toMSecsSinceEpoch(), toleranceMs);
    if (index < 0)
        return std::nullopt;
    return points.at(index);
}

std::optional<std::int64_t> TrackedKeyword::change7d() const
{
    // An unranked latest check gives no change, even if earlier ones ranked. This also rules out
    // an empty series before the last index is read below.
    const std::optional<std::int64_t> latestPosition = points.latestPosition();
    if (!latestPosition)
        return std::nullopt;
    // Read in place and on whole milliseconds: the tab asks this of every keyword when it
    // counts, sorts and filters.
    const std::int64_t latest = points.msecs(points.size() - 1);
    const auto toleranceMs = std::int64_t(std::llround(TrackingMetrics::weekTolerance * 1000));
    const qsizetype old =
        nearestCheck(points, latest - std::int64_t(TrackingMetrics::week * 1000), toleranceMs);
    if (old < 0)
        return std::nullopt;
    const std::optional<std::int64_t> oldPosition = points.position(old);
    if (!oldPosition)
        return std::nullopt;
    // Position 12 a week ago and 5 now give 7; a drop comes out negative.
    return *oldPosition - *latestPosition;
}

WeekChanges weekChanges(const QList<TrackedKeyword> &keywords)
{
    // Keeps an empty entry for a keyword without a change, so that indexes match the list's. A
    // reordered or edited list needs a new result.
    WeekChanges out;
    out.reserve(std::size_t(keywords.size()));
    for (const TrackedKeyword &keyword : keywords)
        out.push_back(keyword.change7d());
    return out;
}

std::int64_t TrackedKeyword::sortChange7d() const
{
    // Sorting cannot tell an unknown change from an unchanged position, as both give 0.
    return change7d().value_or(0);
}

std::int64_t TrackedKeyword::sortDifficulty() const
{
    return difficulty.value_or(101);
}

std::optional<QString> TrackedKeyword::topAppName() const
{
    if (points.isEmpty())
        return std::nullopt;
    const QStringList names = points.topNames(points.size() - 1);
    if (names.isEmpty())
        return std::nullopt;
    return names.front();
}

QList<std::int64_t> TrackedKeyword::recentRanks(int days, const QTimeZone &zone) const
{
    QList<std::int64_t> ranks;
    if (points.isEmpty())
        return ranks;
    const std::int64_t latest = points.msecs(points.size() - 1);
    // The window is days of 24 hours, not calendar days: with days = 1 and a latest check at
    // 15:00, it starts at 15:00 the day before and can give two ranks. Widening before multiplying
    // matters, since 30 days in milliseconds exceeds a 32-bit int.
    const std::int64_t cutOff = latest - std::int64_t(days) * 86400 * 1000;
    const LocalDays calendar(QDateTime::fromMSecsSinceEpoch(cutOff, Qt::UTC),
                             QDateTime::fromMSecsSinceEpoch(latest, Qt::UTC), zone);
    std::optional<std::int64_t> currentDay;
    std::int64_t latestOfDay = 0;
    const std::int64_t *instants = points.instants();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const std::int64_t instant = instants[i];
        const std::optional<std::int64_t> position = points.position(i);
        // A check exactly at the cut-off counts. Unranked checks are passed over, so a day whose
        // last check has no position keeps its last ranked one.
        if (instant < cutOff || !position)
            continue;
        const std::int64_t day = calendar.day(instant);
        // The empty optional differs from any day, so the first ranked check opens an entry.
        // Grouping relies on ascending checks: a day met again after another would get a second
        // entry.
        if (currentDay != day) {
            currentDay = day;
            latestOfDay = instant;
            ranks.append(*position);
        } else if (instant > latestOfDay) {
            latestOfDay = instant;
            ranks.back() = *position;
        }
    }
    return ranks;
}

} // namespace Orvane
