/*
 * Maps instants to calendar days through a sorted table of day starts that the constructor fills.
 * day() and span() search it, and convert each instant through the time zone when the table is
 * empty or does not reach it.
 */
#include "RankFigures/LocalDays.h"

#include <algorithm>

namespace Orvane {

namespace {

// About a century of days; a longer span (a stray date) converts each instant instead.
constexpr std::int64_t longestListedSpan = 40000;

} // namespace

LocalDays::LocalDays(const QDateTime &first, const QDateTime &last, const QTimeZone &zone)
    : m_zone(zone.isValid() ? zone : QTimeZone::systemTimeZone())
{
    if (!first.isValid() || !last.isValid())
        return;
    const QDate from = first.toTimeZone(m_zone).date();
    const QDate to = last.toTimeZone(m_zone).date();
    m_firstDay = from.toJulianDay();
    // Both end days count, so a span within one day is 1; reversed dates give 0 or less and leave
    // the table empty.
    const std::int64_t span = to.toJulianDay() - m_firstDay + 1;
    if (span <= 0 || span > longestListedSpan)
        return;
    m_starts.reserve(std::size_t(span + 1));
    // Runs one day past the last to store its end. Asking the zone for each start keeps 23- and
    // 25-hour days right.
    for (QDate date = from; date <= to.addDays(1); date = date.addDays(1))
        m_starts.push_back(date.startOfDay(m_zone).toMSecsSinceEpoch());
}

LocalDays::Span LocalDays::convert(std::int64_t msecs) const
{
    const QDate date = QDateTime::fromMSecsSinceEpoch(msecs, m_zone).date();
    return {date.toJulianDay(), date.startOfDay(m_zone).toMSecsSinceEpoch(),
            date.addDays(1).startOfDay(m_zone).toMSecsSinceEpoch()};
}

std::int64_t LocalDays::day(std::int64_t msecs) const
{
    if (m_starts.size() < 2 || msecs < m_starts.front() || msecs >= m_starts.back())
        return QDateTime::fromMSecsSinceEpoch(msecs, m_zone).date().toJulianDay();
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), msecs);
    return m_firstDay + (next - m_starts.begin()) - 1;
}

LocalDays::Span LocalDays::span(std::int64_t msecs) const
{
    if (m_starts.size() < 2 || msecs < m_starts.front() || msecs >= m_starts.back())
        return convert(msecs);
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), msecs);
    // upper_bound finds the first start after the instant. If that is index 2, the instant lies in
    // the second day, m_firstDay + 1.
    return {m_firstDay + (next - m_starts.begin()) - 1, *(next - 1), *next};
}

} // namespace Orvane
