#include "Tracking/TrackingStats.h"

#include "RankFigures/LocalDays.h"
#include "RankFigures/TrackingMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace Orvane {

namespace {

// A keyword's points up to some instant (a prefix of its ascending list) and its volume score:
// the sparklines evaluate the statistics thirty times without copying any point. `msecs`,
// when given, holds each point's instant, so the searches compare plain numbers.
struct KeywordView {
    const RankPoint *points = nullptr;
    const std::int64_t *msecs = nullptr;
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
    if (view.msecs) {
        const std::int64_t *end = view.msecs + view.count;
        const std::int64_t *found = TrackingMetrics::nearestPoint(
            view.msecs, end, target, toleranceMs, [](std::int64_t ms) { return ms; });
        return found == end ? nullptr : view.points + (found - view.msecs);
    }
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
        views.push_back({keyword.points.constData(), nullptr, keyword.points.size(), scoreOf(keyword)});
    *this = statistics(views, now.toMSecsSinceEpoch());
}

std::optional<double> TrackingStats::visibility(
    const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> &entries)
{
    return TrackingMetrics::visibility(entries);
}

TrackingSparklines::TrackingSparklines(const QList<TrackedKeyword> &keywords)
{
    // The series need only each keyword's latest month or so of points; a year of history is
    // not read. The first and last points bound every instant (the points are ascending).
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    for (const TrackedKeyword &keyword : keywords) {
        if (keyword.points.isEmpty())
            continue;
        first = std::min(first.value_or(std::numeric_limits<std::int64_t>::max()), msecs(keyword.points.front()));
        last = std::max(last.value_or(std::numeric_limits<std::int64_t>::min()), msecs(keyword.points.back()));
    }
    if (!first)
        return;

    // The latest instant of each local day with a measurement, by day.
    const LocalDays calendar(QDateTime::fromMSecsSinceEpoch(*first, Qt::UTC),
                             QDateTime::fromMSecsSinceEpoch(*last, Qt::UTC));
    // By day offset in a plain table while the span is a sane number of days (a stray date far
    // off falls back to a map).
    const std::int64_t firstDay = calendar.day(*first);
    const std::int64_t spanDays = calendar.day(*last) - firstDay + 1;
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();
    const bool tabled = spanDays > 0 && spanDays <= 40000;
    std::vector<std::int64_t> table(tabled ? std::size_t(spanDays) : 0, none);
    std::map<std::int64_t, std::int64_t> sparse;
    const auto note = [&](std::int64_t day, std::int64_t instant) {
        const std::int64_t offset = day - firstDay;
        std::int64_t &slot = tabled && offset >= 0 && offset < spanDays
                                 ? table[std::size_t(offset)]
                                 : sparse.try_emplace(day, none).first->second;
        slot = std::max(slot, instant);
    };

    // Each keyword's instants from its end backwards (newest first), as far as read so far.
    // Any of the last 30 days with a measurement is among the last 30 measured days of each
    // keyword measured on it, so those are all a keyword's walk has to find.
    constexpr std::size_t dayCount = 30;
    std::vector<std::vector<std::int64_t>> newestFirst(std::size_t(keywords.size()));
    for (qsizetype k = 0; k < keywords.size(); ++k) {
        const QList<RankPoint> &points = keywords[k].points;
        std::vector<std::int64_t> &ms = newestFirst[std::size_t(k)];
        std::size_t days = 0;
        LocalDays::Span span{0, 0, 0};
        for (qsizetype i = points.size(); i-- > 0;) {
            const std::int64_t instant = msecs(points[i]);
            if (!days || instant < span.start || instant >= span.end) {
                if (days == dayCount)
                    break;
                // Newest first: the first instant met of a day is its last.
                span = calendar.span(instant);
                note(span.day, instant);
                ++days;
            }
            ms.push_back(instant);
        }
    }

    std::vector<std::int64_t> days;
    for (std::int64_t instant : table) {
        if (instant != none)
            days.push_back(instant);
    }
    for (const auto &[day, instant] : sparse)
        days.push_back(instant);
    std::sort(days.begin(), days.end());
    if (days.size() > dayCount)
        days.erase(days.begin(), days.end() - std::ptrdiff_t(dayCount));

    // A day's figures read the points up to it and the ones near a week before it; before those,
    // only the last point (a keyword not measured since still counts with it).
    const std::int64_t oldest = days.front() - weekMs - toleranceMs;
    std::vector<std::vector<std::int64_t>> instants(std::size_t(keywords.size()));
    std::vector<qsizetype> starts(std::size_t(keywords.size()), 0);
    for (qsizetype k = 0; k < keywords.size(); ++k) {
        const QList<RankPoint> &points = keywords[k].points;
        std::vector<std::int64_t> &ms = newestFirst[std::size_t(k)];
        while (ms.size() < std::size_t(points.size()) && (ms.empty() || ms.back() >= oldest))
            ms.push_back(msecs(points[points.size() - 1 - qsizetype(ms.size())]));
        starts[std::size_t(k)] = points.size() - qsizetype(ms.size());
        instants[std::size_t(k)].assign(ms.rbegin(), ms.rend());
    }

    std::vector<KeywordView> views;
    views.reserve(std::size_t(keywords.size()));
    for (std::int64_t day : days) {
        views.clear();
        for (qsizetype k = 0; k < keywords.size(); ++k) {
            const std::vector<std::int64_t> &ms = instants[std::size_t(k)];
            const auto upTo = std::upper_bound(ms.begin(), ms.end(), day);
            if (upTo != ms.begin())
                views.push_back({keywords[k].points.constData() + starts[std::size_t(k)], ms.data(),
                                 qsizetype(upTo - ms.begin()), scoreOf(keywords[k])});
        }
        const TrackingStats stats = statistics(views, day);
        trackedSeries.append(double(stats.tracked));
        inTop10Series.append(double(stats.inTop10));
        if (stats.averageRank)
            averageRankSeries.append(-*stats.averageRank);
        if (stats.currentVisibility)
            visibilitySeries.append(*stats.currentVisibility);
    }
}

} // namespace Orvane
