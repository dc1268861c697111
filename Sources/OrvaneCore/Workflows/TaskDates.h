#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Orvane::TaskDates {

// The dates of the scheduled-tasks screens, in fixed US English patterns and the local time
// zone. Today, tomorrow and yesterday are local calendar days against `now`; a missing date is
// "—" (a proposal without one was made "just now").

// "today at 9:00 AM", "tomorrow at 9:00 AM", else "Mon, 21 Dec at 9:00 AM".
QString next(const std::optional<QDateTime> &date, const QDateTime &now);
// A task row's: "today 9:00 AM", "tomorrow 9:00 AM", else "Mon 21 Dec".
QString rowNext(const std::optional<QDateTime> &date, const QDateTime &now);
// A run's: "Today, 9:00 AM", "Yesterday, 9:00 AM", "Mon, 21 Dec" within the year of `now`,
// else the locale's abbreviated date.
QString runDate(const std::optional<QDateTime> &date, const QDateTime &now);
// A proposal's: as `next`, "just now" without a date.
QString proposed(const std::optional<QDateTime> &date, const QDateTime &now);
// "Mon, 21 Dec at 9:00 AM", whatever the day; "—" without a date.
QString full(const std::optional<QDateTime> &date);

} // namespace Orvane::TaskDates
