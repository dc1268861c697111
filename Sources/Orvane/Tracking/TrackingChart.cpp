/*
 * Turns keyword histories and listing changes into the plain values a rank chart draws. lines and
 * markers both cut their input at windowStart, so points and markers begin at the same instant.
 * hasEnoughData and rankExtent then read the finished lines, and rankTicks and niceExtent each
 * take a low-high pair such as rankExtent returns. Nothing is kept between calls, but each point
 * and marker gets a new random id every time, so two calls over the same input differ in their
 * ids.
 */
#include "Tracking/TrackingChart.h"

#include "RankFigures/TrackingMetrics.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvane {

QDateTime TrackingChart::windowStart(const QDateTime &now, int rangeDays)
{
    // The cast comes before the multiplication because the seconds would overflow a 32-bit int
    // from 24856 days on. Seven days are 604800 seconds back, whatever the clocks did in between.
    return now.addSecs(-qint64(rangeDays) * 86400);
}

QList<TrackingChart::Line> TrackingChart::lines(const QList<TrackedKeyword> &items,
                                                const QSet<QString> &selection,
                                                const QDateTime &now, int rangeDays,
                                                const QTimeZone &zone)
{
    QList<const TrackedKeyword *> chosen;
    if (!selection.isEmpty()) {
        for (const TrackedKeyword &keyword : items) {
            if (selection.contains(keyword.id()))
                chosen.append(&keyword);
            // Stops at the fifth match, so selected keywords further down in the list get no line.
            if (chosen.size() == maxSelectedLines)
                break;
        }
    } else {
        for (const TrackedKeyword &keyword : items) {
            if (keyword.points.latestPosition())
                chosen.append(&keyword);
        }
        // Dereferencing the position relies on the loop above, which takes in only keywords that
        // have one. Equal positions keep their list order.
        std::stable_sort(chosen.begin(), chosen.end(), [](const TrackedKeyword *a, const TrackedKeyword *b) {
            return *a->points.latestPosition() < *b->points.latestPosition();
        });
        if (chosen.size() > maxDefaultLines)
            chosen.resize(maxDefaultLines);
    }

    const QDateTime start = windowStart(now, rangeDays);
    QList<Line> result;
    for (const TrackedKeyword *keyword : chosen) {
        Line line{keyword->keyword, color(result.size()), {}};
        // One point per local day, its last check: several checks on one day would draw a
        // spike straight up and down. A day whose last check found no rank has no point.
        const RankSeries &points = keyword->points;
        // No valid start keeps every check, as any date compares after an invalid one.
        const std::int64_t startMs =
            start.isValid() ? start.toMSecsSinceEpoch() : std::numeric_limits<std::int64_t>::min();
        QList<qsizetype> inside;
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (points.msecs(i) >= startMs)
                inside.append(i);
        }
        // The day test below looks only at the next entry, so the checks must be in time order
        // first.
        std::stable_sort(inside.begin(), inside.end(),
                         [&points](qsizetype a, qsizetype b) { return points.msecs(a) < points.msecs(b); });
        for (qsizetype index = 0; index < inside.size(); ++index) {
            const QDateTime date = points.date(inside[index]);
            // With checks at 09:00 and 18:00 on one day and 10:00 on the next, the first has a
            // neighbour on its own day and is skipped; the other two pass.
            const bool lastOfDay = index + 1 == inside.size() ||
                                   points.date(inside[index + 1]).toTimeZone(zone).date() != date.toTimeZone(zone).date();
            const std::optional<std::int64_t> position = points.position(inside[index]);
            if (lastOfDay && position)
                line.points.append({QUuid::createUuid(), date, *position});
        }
        result.append(std::move(line));
    }
    return result;
}

QList<TrackingChart::Marker> TrackingChart::markers(const QList<ListingChange> &changes,
                                                    const QDateTime &now, int rangeDays)
{
    const QDateTime start = windowStart(now, rangeDays);
    QList<Marker> result;
    for (const ListingChange &change : changes) {
        // Unlike the lines, which have no upper bound, markers also end at `now`.
        if (change.date >= start && change.date <= now)
            result.append({QUuid::createUuid(), change.date, markerLabel(change)});
    }
    return result;
}

QString TrackingChart::markerLabel(const ListingChange &change)
{
    if (!change.fields.isEmpty()) {
        if (const std::optional<QString> wording = TrackingMetrics::changeLabel(change.fields.front());
            wording && !wording->isEmpty()) {
            // Only the first letter is raised; the rest of the wording keeps its case.
            return wording->left(1).toUpper() + wording->mid(1) + QStringLiteral(" changed");
        }
    }
    return QStringLiteral("Listing changed");
}

// Compares days within one line only: two keywords checked once each, on different days, are not
// enough.
bool TrackingChart::hasEnoughData(const QList<Line> &lines, const QTimeZone &zone)
{
    for (const Line &line : lines) {
        if (line.points.isEmpty())
            continue;
        const QDate first = line.points.front().date.toTimeZone(zone).date();
        for (const Point &point : line.points) {
            if (point.date.toTimeZone(zone).date() != first)
                return true;
        }
    }
    return false;
}

ColorPair TrackingChart::color(qsizetype index)
{
    // Five colours for at most five lines, so no two lines of one chart share a colour; index 5
    // would start again at the first. The index must not be negative.
    static const ColorPair palette[] = {Theme::accent, Theme::success, Theme::violet, Theme::warning,
                                        Theme::cyan};
    return palette[index % 5];
}

std::pair<double, double> TrackingChart::rankExtent(const QList<Line> &lines)
{
    std::int64_t lo = std::numeric_limits<std::int64_t>::max();
    std::int64_t hi = 0;
    for (const Line &line : lines) {
        for (const Point &point : line.points) {
            lo = std::min(lo, point.rank);
            hi = std::max(hi, point.rank);
        }
    }
    // No points leave `hi` at 0 and `lo` at the type's maximum, so this must return before the two
    // are subtracted.
    if (hi == 0)
        return {1, 10};
    // A little room above and below the plotted ranks, never above #1.
    const double pad = std::max(1.0, double(hi - lo) * 0.08);
    // Ranks 3 to 40 get a pad of 2.96 and give 1 to 42.96; a single rank 5 gets the minimum pad
    // and gives 4 to 6.
    return {std::max(1.0, double(lo) - pad), double(hi) + pad};
}

QList<int> TrackingChart::rankTicks(std::pair<double, double> extent)
{
    QList<int> ticks;
    for (int value : {1, 10, 20, 50, 100, 200}) {
        if (value >= extent.first && value <= extent.second)
            ticks.append(value);
    }
    return ticks;
}

QList<TrackingChart::DayTick> TrackingChart::dayTicks(const QDateTime &first, const QDateTime &last,
                                                      const QTimeZone &zone, int wanted)
{
    QList<DayTick> ticks;
    if (!first.isValid() || !last.isValid() || last < first)
        return ticks;
    const QLocale locale;
    const auto label = [&locale](QDate day) { return locale.toString(day, QStringLiteral("MMM d")); };
    QList<QDateTime> midnights;
    const QDate lastDay = last.toTimeZone(zone).date();
    for (QDate day = first.toTimeZone(zone).date(); day <= lastDay; day = day.addDays(1)) {
        // Each day's start is asked of the zone instead of adding 24 hours, since a day with a
        // clock change is longer or shorter.
        const QDateTime start = day.startOfDay(zone);
        if (start >= first && start <= last)
            midnights.append(start);
    }
    if (midnights.isEmpty()) {
        const QDateTime middle = first.addMSecs(first.msecsTo(last) / 2);
        ticks.append({label(middle.toTimeZone(zone).date()), middle});
        return ticks;
    }
    // A division rounded up, so there are never more labels than wanted: 30 midnights for 5 labels
    // give step 6, and 7 midnights give step 2 and 4 labels. A `wanted` below 1 counts as 1.
    const qsizetype step = std::max<qsizetype>(1, (midnights.size() + std::max(1, wanted) - 1) / std::max(1, wanted));
    for (qsizetype i = 0; i < midnights.size(); i += step)
        ticks.append({label(midnights[i].date()), midnights[i]});
    return ticks;
}

std::pair<double, double> TrackingChart::niceExtent(std::pair<double, double> extent)
{
    const double span = std::max(1.0, extent.second - extent.first);
    double step = 1;
    // Takes the first step that splits the span into at most six parts: 1 to 42.96 gives step 10
    // and the range 0 to 50. Spans above 3000 stay at step 500 with more parts.
    for (double candidate : {1.0, 2.0, 5.0, 10.0, 20.0, 25.0, 50.0, 100.0, 200.0, 500.0}) {
        step = candidate;
        if (span / candidate <= 6)
            break;
    }
    double lo = std::max(0.0, std::floor(extent.first / step) * step);
    double hi = std::ceil(extent.second / step) * step;
    // An extent lying on a single multiple of the step, such as 5 to 5, would otherwise have no
    // height.
    if (hi <= lo)
        hi = lo + step;
    return {lo, hi};
}

} // namespace Orvane
