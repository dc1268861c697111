/*
 * Writes dates as short English phrases. The phrases that depend on the day compare the date with
 * the caller's `now`, then pick a relative word or a dated pattern. Both sides are converted to
 * local time first, so a date held in UTC still gets the day and hour the user's clock shows.
 */
#include "Workflows/TaskDates.h"

#include "Support/Format.h"

#include <QLocale>

namespace Orvane::TaskDates {

namespace {

// A fixed locale keeps day names, month names and AM/PM in English beside the English words around
// them, whatever the system's language.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString written(const QDateTime &date, const QString &pattern)
{
    return english().toString(date.toLocalTime(), pattern);
}

QString longText(const QDateTime &date)
{
    return written(date, QStringLiteral("ddd, d MMM 'at' h:mm AP"));
}

QString timeText(const QDateTime &date)
{
    return written(date, QStringLiteral("h:mm AP"));
}

// Local calendar days from `now`'s day to the date's: 0 today, 1 tomorrow, -1 yesterday.
qint64 dayOffset(const QDateTime &date, const QDateTime &now)
{
    // This counts dates, not spans of 24 hours: from 23:50 to 00:10 the next day is 1, though only
    // twenty minutes pass.
    return now.toLocalTime().date().daysTo(date.toLocalTime().date());
}

} // namespace

QString next(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return Format::missing();
    switch (dayOffset(*date, now)) {
    case 0:
        return QStringLiteral("today at ") + timeText(*date);
    case 1:
        return QStringLiteral("tomorrow at ") + timeText(*date);
    // Past days land here too: yesterday has offset -1 and is written out with its date.
    default:
        return longText(*date);
    }
}

QString rowNext(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return Format::missing();
    switch (dayOffset(*date, now)) {
    case 0:
        return QStringLiteral("today ") + timeText(*date);
    case 1:
        return QStringLiteral("tomorrow ") + timeText(*date);
    default:
        return written(*date, QStringLiteral("ddd d MMM"));
    }
}

QString runDate(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return Format::missing();
    switch (dayOffset(*date, now)) {
    case 0:
        return QStringLiteral("Today, ") + timeText(*date);
    case -1:
        return QStringLiteral("Yesterday, ") + timeText(*date);
    default:
        // The local year decides, not the distance: 31 December seen on 2 January already takes
        // the abbreviated form.
        if (date->toLocalTime().date().year() == now.toLocalTime().date().year())
            return written(*date, QStringLiteral("ddd, d MMM"));
        return Format::abbreviatedDate(*date);
    }
}

QString proposed(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return QStringLiteral("just now");
    return next(date, now);
}

QString full(const std::optional<QDateTime> &date)
{
    return date ? longText(*date) : Format::missing();
}

} // namespace Orvane::TaskDates
