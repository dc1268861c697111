#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <vector>

namespace Orvane {

// The calendar days of a time zone (the user's current one, as a rule) over a span of instants. Grouping a year of daily
// checks of thousands of keywords by day would convert every instant to local time; this works
// out the span's day boundaries once and finds an instant's day by binary search.
class LocalDays final {
public:
    // The days of `zone` from `first`'s to `last`'s, both included.
    LocalDays(const QDateTime &first, const QDateTime &last, const QTimeZone &zone);

    // The Julian day number of the zone's calendar day holding the instant.
    std::int64_t day(const QDateTime &instant) const { return day(instant.toMSecsSinceEpoch()); }
    std::int64_t day(std::int64_t msecsSinceEpoch) const;

    // A day and the instants it spans, [start, end) in milliseconds since 1970.
    struct Span {
        std::int64_t day = 0;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    Span span(std::int64_t msecsSinceEpoch) const;

private:
    Span convert(std::int64_t msecsSinceEpoch) const;

    QTimeZone m_zone;
    std::int64_t m_firstDay = 0;
    // Start of each day of the span, then the end of the last one; empty when the span is too
    // long to list, and every instant is converted instead.
    std::vector<std::int64_t> m_starts;
};

} // namespace Orvane
