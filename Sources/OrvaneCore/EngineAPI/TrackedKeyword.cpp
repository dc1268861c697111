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
    if (points.size() < 2)
        return std::nullopt;
    const std::optional<std::int64_t> previous = points[points.size() - 2].position;
    const std::optional<std::int64_t> latest = points.back().position;
    if (!previous || !latest)
        return std::nullopt;
    return *previous - *latest;
}

std::int64_t TrackedKeyword::sortPosition() const
{
    if (points.isEmpty())
        return std::numeric_limits<std::int64_t>::max();
    return points.back().position.value_or(std::numeric_limits<std::int64_t>::max());
}

std::int64_t TrackedKeyword::sortVolume() const
{
    if (!volume)
        return -1;
    return volume->score.value_or(-1);
}

std::optional<RankPoint> TrackedKeyword::check(const QDateTime &target, double tolerance) const
{
    const auto toleranceMs = std::int64_t(std::llround(tolerance * 1000));
    const auto point = TrackingMetrics::nearestPoint(
        points.begin(), points.end(), target.toMSecsSinceEpoch(), toleranceMs,
        [](const RankPoint &p) { return p.date.toMSecsSinceEpoch(); });
    if (point == points.end())
        return std::nullopt;
    return *point;
}

std::optional<std::int64_t> TrackedKeyword::change7d() const
{
    if (points.isEmpty() || !points.back().position)
        return std::nullopt;
    // Read in place and on whole milliseconds: the tab asks this of every keyword when it
    // counts, sorts and filters.
    const std::int64_t latest = points.back().date.toMSecsSinceEpoch();
    const auto toleranceMs = std::int64_t(std::llround(TrackingMetrics::weekTolerance * 1000));
    const auto old = TrackingMetrics::nearestPoint(
        points.begin(), points.end(), latest - std::int64_t(TrackingMetrics::week * 1000), toleranceMs,
        [](const RankPoint &p) { return p.date.toMSecsSinceEpoch(); });
    if (old == points.end() || !old->position)
        return std::nullopt;
    return *old->position - *points.back().position;
}

WeekChanges weekChanges(const QList<TrackedKeyword> &keywords)
{
    WeekChanges out;
    out.reserve(std::size_t(keywords.size()));
    for (const TrackedKeyword &keyword : keywords)
        out.push_back(keyword.change7d());
    return out;
}

std::int64_t TrackedKeyword::sortChange7d() const
{
    return change7d().value_or(0);
}

std::int64_t TrackedKeyword::sortDifficulty() const
{
    return difficulty.value_or(101);
}

std::optional<QString> TrackedKeyword::topAppName() const
{
    if (points.isEmpty() || points.back().topNames.isEmpty())
        return std::nullopt;
    return points.back().topNames.front();
}

QList<std::int64_t> TrackedKeyword::recentRanks(int days) const
{
    QList<std::int64_t> ranks;
    if (points.isEmpty())
        return ranks;
    const QDateTime cutOff = points.back().date.addMSecs(-std::int64_t(days) * 86400 * 1000);
    const LocalDays calendar(cutOff, points.back().date);
    std::optional<std::int64_t> currentDay;
    QDateTime latestOfDay;
    for (const RankPoint &point : points) {
        if (point.date < cutOff || !point.position)
            continue;
        const std::int64_t day = calendar.day(point.date);
        if (currentDay != day) {
            currentDay = day;
            latestOfDay = point.date;
            ranks.append(*point.position);
        } else if (point.date > latestOfDay) {
            latestOfDay = point.date;
            ranks.back() = *point.position;
        }
    }
    return ranks;
}

} // namespace Orvane
