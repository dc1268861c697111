#pragma once

#include "Kit/Theme.h"
#include "EngineAPI/TrackedKeyword.h"
#include "RankFigures/ListingText.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <cstdint>
#include <utility>

namespace Orvane {

// What the rank-over-time card draws, worked out from the dashboard's state on every redraw:
// the window ending at the latest check, the keywords drawn, their points, the listing-change
// markers and the rank axis. Days are those of the given zone, the user's current one.
struct TrackingChart {
    struct Point {
        QUuid id;
        QDateTime date;
        std::int64_t rank = 0;
    };
    struct Line {
        QString keyword;
        ColorPair color;
        QList<Point> points;
    };
    struct Marker {
        QUuid id;
        QDateTime date;
        QString label;
    };
    // A label of the date axis: one local day, placed at its start.
    struct DayTick {
        QString label;
        QDateTime at;
        bool operator==(const DayTick &) const = default;
    };

    static constexpr int defaultRangeDays = 30;
    static constexpr int maxSelectedLines = 5;
    static constexpr int maxDefaultLines = 4;
    static constexpr int height = 200;
    static constexpr int cardHeight = 290;
    static constexpr int legendWidth = 130;
    static constexpr const char *rangeKey = "trackingChartRange";
    static constexpr const char *emptyText = "The chart starts after checks on two different days.";

    // `now` minus the range in exact seconds.
    static QDateTime windowStart(const QDateTime &now, int rangeDays);
    // The selected keywords in `items` order (at most five), else the ranked ones by their last
    // position (at most four); each with a point per local day inside the window, that day's
    // last check, when it found a rank; oldest first.
    static QList<Line> lines(const QList<TrackedKeyword> &items, const QSet<QString> &selection,
                             const QDateTime &now, int rangeDays, const QTimeZone &zone);
    // One marker per change inside the window, both ends included, in `changes` order.
    static QList<Marker> markers(const QList<ListingChange> &changes, const QDateTime &now, int rangeDays);
    // "Keyword field changed" from the first field's wording; "Listing changed" otherwise.
    static QString markerLabel(const ListingChange &change);
    // Some line has points on two different calendar days.
    static bool hasEnoughData(const QList<Line> &lines, const QTimeZone &zone);
    // The palette of the lines, by index.
    static ColorPair color(qsizetype index);

    // The rank axis: a range fitted to the plotted ranks (best at the top), and the fixed tick
    // values 1, 10, 20, 50, 100, 200 that fall inside it.
    static std::pair<double, double> rankExtent(const QList<Line> &lines);
    static QList<int> rankTicks(std::pair<double, double> extent);
    // The date axis between `first` and `last`: about `wanted` labels, each a different local
    // day at its midnight, evenly spaced in whole days; a range inside one day gets that day's
    // label at its middle.
    static QList<DayTick> dayTicks(const QDateTime &first, const QDateTime &last, const QTimeZone &zone,
                                   int wanted = 5);
    // The axis range as drawn: the plotted ranks rounded out to a step, from 0 at the top at most.
    static std::pair<double, double> niceExtent(std::pair<double, double> extent);
};

} // namespace Orvane
