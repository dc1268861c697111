#include "Tracking/TrackingStats.h"

#include "Tracking/LocalDays.h"
#include "Tracking/TrackingMetrics.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Orvane {

namespace {

// A keyword's points up to some instant (a prefix of its ascending list) and its volume score:
// the sparklines evaluate the statistics thirty times without copying any point.
struct KeywordView {
    const RankPoint *points = nullptr;
    qsizetype count = 0;
    std::optional<std::int64_t> score;

    std::optional<std::int64_t> latestPosition() const
    {
        return count ? points[count - 1].position : std::nullopt;
    }
};

std::int64_t msecs(const RankPoint &point)
{
    return point.date.toMSecsSinceEpoch();
}

const std::int64_t weekMs = std::int64_t(TrackingMetrics::week * 1000);
const std::int64_t toleranceMs = std::int64_t(TrackingMetrics::weekTolerance * 1000);

const RankPoint *nearest(const KeywordView &view, std::int64_t target)
{
    const RankPoint *end = view.points + view.count;
    const RankPoint *point = TrackingMetrics::nearestPoint(view.points, end, target, toleranceMs, msecs);
    return point == end ? nullptr : point;
}

bool inTop10(std::optional<std::int64_t> position)
{
    return position && *position <= 10;
}

TrackingStats statistics(const std::vector<KeywordView> &keywords, std::int64_t now)
{
    TrackingStats stats;
    stats.tracked = qsizetype(keywords.size());
    std::int64_t rankSum = 0;
    qsizetype ranked = 0;
    TrackingMetrics::VisibilitySum current;

    const std::int64_t weekAgo = now - weekMs;
    qsizetype comparable = 0;
    qsizetype top10Now = 0;
    qsizetype top10Then = 0;
    std::int64_t bothNowSum = 0;
    std::int64_t bothThenSum = 0;
    qsizetype both = 0;
    TrackingMetrics::VisibilitySum comparableNow;
    TrackingMetrics::VisibilitySum comparableThen;

    for (const KeywordView &keyword : keywords) {
        const std::optional<std::int64_t> latest = keyword.latestPosition();
        stats.inTop10 += inTop10(latest);
        if (latest) {
            rankSum += *latest;
            ++ranked;
        }
        current.add(latest, keyword.score);

        const RankPoint *old = nearest(keyword, weekAgo);
        if (!old)
            continue;
        ++comparable;
        top10Now += inTop10(latest);
        top10Then += inTop10(old->position);
        if (latest && old->position) {
            bothNowSum += *latest;
            bothThenSum += *old->position;
            ++both;
        }
        comparableNow.add(latest, keyword.score);
        comparableThen.add(old->position, keyword.score);
    }

    if (ranked)
        stats.averageRank = double(rankSum) / double(ranked);
    stats.currentVisibility = current.value();
    if (comparable)
        stats.inTop10Change = top10Now - top10Then;
    if (both)
        stats.averageRankChange = double(bothNowSum) / double(both) - double(bothThenSum) / double(both);
    const std::optional<double> now7 = comparableNow.value();
    const std::optional<double> then7 = comparableThen.value();
    if (now7 && then7)
        stats.visibilityChange = *now7 - *then7;
    return stats;
}

std::optional<std::int64_t> scoreOf(const TrackedKeyword &keyword)
{
    return keyword.volume ? keyword.volume->score : std::nullopt;
}

} // namespace

TrackingStats::TrackingStats(const QList<TrackedKeyword> &keywords, const QDateTime &now)
{
    std::vector<KeywordView> views;
    views.reserve(std::size_t(keywords.size()));
    for (const TrackedKeyword &keyword : keywords)
        views.push_back({keyword.points.constData(), keyword.points.size(), scoreOf(keyword)});
    *this = statistics(views, now.toMSecsSinceEpoch());
}

std::optional<double> TrackingStats::visibility(
    const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> &entries)
{
    return TrackingMetrics::visibility(entries);
}

TrackingSparklines::TrackingSparklines(const QList<TrackedKeyword> &keywords)
{
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    for (const TrackedKeyword &keyword : keywords) {
        if (keyword.points.isEmpty())
            continue;
        // Ascending: the first and last points bound the keyword's dates.
        first = std::min(first.value_or(msecs(keyword.points.front())), msecs(keyword.points.front()));
        last = std::max(last.value_or(msecs(keyword.points.back())), msecs(keyword.points.back()));
    }
    if (!first)
        return;

    // The latest instant of each local day with a measurement.
    const LocalDays calendar(QDateTime::fromMSecsSinceEpoch(*first, Qt::UTC),
                             QDateTime::fromMSecsSinceEpoch(*last, Qt::UTC));
    std::map<std::int64_t, std::int64_t> latestOfDay;
    for (const TrackedKeyword &keyword : keywords) {
        LocalDays::Span span{0, 0, 0};
        bool inSpan = false;
        std::int64_t latest = 0;
        for (const RankPoint &point : keyword.points) {
            const std::int64_t ms = msecs(point);
            if (!inSpan || ms < span.start || ms >= span.end) {
                if (inSpan) {
                    auto [slot, added] = latestOfDay.try_emplace(span.day, latest);
                    if (!added)
                        slot->second = std::max(slot->second, latest);
                }
                span = calendar.span(ms);
                inSpan = true;
                latest = ms;
            }
            latest = std::max(latest, ms);
        }
        if (inSpan) {
            auto [slot, added] = latestOfDay.try_emplace(span.day, latest);
            if (!added)
                slot->second = std::max(slot->second, latest);
        }
    }

    std::vector<std::int64_t> instants;
    instants.reserve(latestOfDay.size());
    for (const auto &[day, instant] : latestOfDay)
        instants.push_back(instant);
    std::sort(instants.begin(), instants.end());
    if (instants.size() > 30)
        instants.erase(instants.begin(), instants.end() - 30);

    std::vector<KeywordView> views;
    views.reserve(std::size_t(keywords.size()));
    for (std::int64_t instant : instants) {
        views.clear();
        for (const TrackedKeyword &keyword : keywords) {
            const RankPoint *begin = keyword.points.constData();
            const RankPoint *end = begin + keyword.points.size();
            const RankPoint *upTo = std::upper_bound(
                begin, end, instant, [](std::int64_t ms, const RankPoint &p) { return ms < msecs(p); });
            if (upTo != begin)
                views.push_back({begin, qsizetype(upTo - begin), scoreOf(keyword)});
        }
        const TrackingStats stats = statistics(views, instant);
        trackedSeries.append(double(stats.tracked));
        inTop10Series.append(double(stats.inTop10));
        if (stats.averageRank)
            averageRankSeries.append(-*stats.averageRank);
        if (stats.currentVisibility)
            visibilitySeries.append(*stats.currentVisibility);
    }
}

} // namespace Orvane
