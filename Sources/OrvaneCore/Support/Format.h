#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Orvane {

// Engine date texts read strictly into dates, and counts, prices, relative times and ages shown
// in the default QLocale and local time zone; a missing input shows as "—". Never reads the clock.
class Format final {
public:
    Format() = delete;

    // The missing-value mark (an em dash).
    static QString missing() { return QStringLiteral("—"); }

    // The whole text as "2024-03-05T10:00:00.123Z" or "…+02:00" (fraction optional), else its
    // first ten characters as "yyyy-MM-dd", the start of that local day; none otherwise.
    static std::optional<QDateTime> date(const std::optional<QString> &text);

    // 1.2M, 15K, 1.2K, 999, 12.3; a point and no grouping in every locale.
    static QString compact(std::optional<double> number);

    // "Free" when free or zero, else the price in the locale's currency style for the ISO code
    // (US dollars without one).
    static QString price(std::optional<double> price, const std::optional<QString> &currency,
                         std::optional<bool> free);

    // "just now" within a minute of the reference, else the locale's short relative phrase
    // ("3 hr. ago", "in 2 days").
    static QString relative(const std::optional<QDateTime> &date, const QDateTime &now);

    // A count with the noun that agrees: "1 app", "0 apps", "1200 apps".
    static QString count(qint64 n, const QString &one, const QString &many);

    // "today", "1 day ago", "n days ago" for a count of days (truncated toward zero).
    static QString days(std::optional<double> count);

    // The day of the date in the locale's abbreviated style, without time ("Mar 5, 2024").
    static QString abbreviatedDate(const QDateTime &date);
    // The local time of day in the locale's short style ("1:05 PM"), in the same locale as the
    // dates: a bare "C" system reads as American English there too.
    static QString shortTime(const QDateTime &date);

    // The age in calendar days: "today", "1 day ago", "n days ago", "in 1 day", "in n days".
    static QString updateAge(const std::optional<QDateTime> &date, const QDateTime &now);

private:
    static std::optional<QDateTime> internetDateTime(const QString &text);
    static std::optional<QDateTime> leadingCalendarDay(const QString &text);
};

} // namespace Orvane
