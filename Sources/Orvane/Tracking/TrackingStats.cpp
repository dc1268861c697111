#include "Tracking/TrackingStats.h"

#include "RankFigures/LocalDays.h"
#include "RankFigures/TrackingMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace Orvane {

namespace {

// A keyword's checks up to some instant (a prefix of its ascending series, from `offset` on)
// and its volume score: the sparklines evaluate the statistics thirty times without copying any
// check. The searches compare the series' plain instants.
struct KeywordView {
    const RankSeries *points = nullptr;
    qsizetype offset = 0;
    qsizetype count = 0;
    std::optional<std::int64_t> score;

    std::optional<std::int64_t> latestPosition() const
    {
        return count ? points->position(offset + count - 1) : std::nullopt;
    }
};

const std::int64_t weekMs = std::int64_t(TrackingMetrics::week * 1000);
const std::int64_t toleranceMs = std::int64_t(TrackingMetrics::weekTolerance * 1000);

// The index in the series of the check nearest `target`; -1 when none is near enough.
qsizetype nearest(const KeywordView &view, std::int64_t target)
{
    const std::int64_t *first = view.points->instants() + view.offset;
    const std::int64_t *end = first + view.count;
    const std::int64_t *found =
        TrackingMetrics::nearestPoint(first, end, target, toleranceMs, [](std::int64_t ms) { return ms; });
    return found == end ? -1 : view.offset + (found - first);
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

        const qsizetype old = nearest(keyword, weekAgo);
        if (old < 0)
            continue;
        const std::optional<std::int64_t> oldPosition = keyword.points->position(old);
        ++comparable;
        top10Now += inTop10(latest);
        top10Then += inTop10(oldPosition);
        if (latest && oldPosition) {
            bothNowSum += *latest;
            bothThenSum += *oldPosition;
            ++both;
        }
        comparableNow.add(latest, keyword.score);
        comparableThen.add(oldPosition, keyword.score);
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
        views.push_back({&keyword.points, 0, keyword.points.size(), scoreOf(keyword)});
    *this = statistics(views, now.toMSecsSinceEpoch());
}

std::optional<double> TrackingStats::visibility(
    const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> &entries)
{
    return TrackingMetrics::visibility(entries);
}

TrackingSparklines::TrackingSparklines(const QList<TrackedKeyword> &keywords, const QTimeZone &zone)
{
    // The series need only each keyword's latest month or so of points; a year of history is
    // not read. The first and last points bound every instant (the points are ascending).
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    for (const TrackedKeyword &keyword : keywords) {
        if (keyword.points.isEmpty())
            continue;
        first = std::min(first.value_or(std::numeric_limits<std::int64_t>::max()), keyword.points.msecs(0));
        last = std::max(last.value_or(std::numeric_limits<std::int64_t>::min()),
                        keyword.points.msecs(keyword.points.size() - 1));
    }
    if (!first)
        return;

    // The latest instant of each day of the zone with a measurement, by day.
    const LocalDays calendar(QDateTime::fromMSecsSinceEpoch(*first, Qt::UTC),
                             QDateTime::fromMSecsSinceEpoch(*last, Qt::UTC), zone);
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
    for (qsizetype k = 0; k < keywords.size(); ++k) {
        const RankSeries &points = keywords[k].points;
        std::size_t days = 0;
        LocalDays::Span span{0, 0, 0};
        for (qsizetype i = points.size(); i-- > 0;) {
            const std::int64_t instant = points.msecs(i);
            if (!days || instant < span.start || instant >= span.end) {
                if (days == dayCount)
                    break;
                // Newest first: the first instant met of a day is its last.
                span = calendar.span(instant);
                note(span.day, instant);
                ++days;
            }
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
    std::vector<qsizetype> starts(std::size_t(keywords.size()), 0);
    for (qsizetype k = 0; k < keywords.size(); ++k) {
        const RankSeries &points = keywords[k].points;
        // The newest check before `oldest` and every one after it.
        const std::int64_t *instants = points.instants();
        const qsizetype from = std::lower_bound(instants, instants + points.size(), oldest) - instants;
        starts[std::size_t(k)] = std::max<qsizetype>(0, from - 1);
    }

    std::vector<KeywordView> views;
    views.reserve(std::size_t(keywords.size()));
    for (std::int64_t day : days) {
        views.clear();
        for (qsizetype k = 0; k < keywords.size(); ++k) {
            const RankSeries &points = keywords[k].points;
            const qsizetype start = starts[std::size_t(k)];
            const std::int64_t *instants = points.instants();
            const qsizetype upTo = std::upper_bound(instants + start, instants + points.size(), day) - instants;
            if (upTo != start)
                views.push_back({&points, start, upTo - start, scoreOf(keywords[k])});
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
