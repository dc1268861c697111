#include "RankFigures/LocalDays.h"

#include <algorithm>

namespace Orvane {

namespace {

// About a century of days; a longer span (a stray date) converts each instant instead.
constexpr std::int64_t longestListedSpan = 40000;

std::int64_t localDay(std::int64_t msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toLocalTime().date().toJulianDay();
}

} // namespace

LocalDays::LocalDays(const QDateTime &first, const QDateTime &last)
{
    if (!first.isValid() || !last.isValid())
        return;
    const QDate from = first.toLocalTime().date();
    const QDate to = last.toLocalTime().date();
    m_firstDay = from.toJulianDay();
    const std::int64_t span = to.toJulianDay() - m_firstDay + 1;
    if (span <= 0 || span > longestListedSpan)
        return;
    m_starts.reserve(std::size_t(span + 1));
    for (QDate date = from; date <= to.addDays(1); date = date.addDays(1))
        m_starts.push_back(date.startOfDay().toMSecsSinceEpoch());
}

std::int64_t LocalDays::day(std::int64_t msecs) const
{
    if (m_starts.size() < 2 || msecs < m_starts.front() || msecs >= m_starts.back())
        return localDay(msecs);
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), msecs);
    return m_firstDay + (next - m_starts.begin()) - 1;
}

LocalDays::Span LocalDays::span(std::int64_t msecs) const
{
    if (m_starts.size() < 2 || msecs < m_starts.front() || msecs >= m_starts.back()) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toLocalTime().date();
        return {date.toJulianDay(), date.startOfDay().toMSecsSinceEpoch(),
                date.addDays(1).startOfDay().toMSecsSinceEpoch()};
    }
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), msecs);
    return {m_firstDay + (next - m_starts.begin()) - 1, *(next - 1), *next};
}

} // namespace Orvane
