#include "Kit/DateRange.h"

namespace Orvane {

namespace {

// The same wall-clock time `days` calendar days away in `zone`. A time that the clocks skip on
// that day is read with the offset in force before the change, which lands just after it (as
// 02:30 on the spring-forward night becomes 03:30).
QDateTime addCalendarDays(const QDateTime &local, int days, const QTimeZone &zone)
{
    const QDate date = local.date().addDays(days);
    const QTime time = local.time();
    const QDateTime candidate(date, time, zone);
    if (candidate.isValid() && candidate.date() == date && candidate.time() == time)
        return candidate;
    const QDateTime wall(date, time, QTimeZone::utc());
    const int offsetBefore = zone.offsetFromUtc(wall.addSecs(-12 * 3600));
    return wall.addSecs(-offsetBefore).toTimeZone(zone);
}

} // namespace

DateRange::Bounds DateRange::bounds() const
{
    return bounds(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

DateRange::Bounds DateRange::bounds(const QDateTime &now, const QTimeZone &zone) const
{
    const QTimeZone calendarZone = zone.isValid() ? zone : QTimeZone::systemTimeZone();
    const QDateTime local = now.toTimeZone(calendarZone);
    QDateTime end = addCalendarDays(local, -1, calendarZone);
    if (!end.isValid())
        end = local;
    QDateTime start = addCalendarDays(end, -(days() - 1), calendarZone);
    if (!start.isValid())
        start = end;
    // QDateTime::toString(format) writes with the C locale, whatever the user's.
    const QString format = QStringLiteral("yyyy-MM-dd");
    return {start.toUTC().toString(format), end.toUTC().toString(format)};
}

} // namespace Orvane
