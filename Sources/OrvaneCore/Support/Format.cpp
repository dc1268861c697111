#include "Support/Format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <unicode/currunit.h>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>

namespace Orvane {

namespace {

QString fromICU(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// printf's fixed-point form with a point in every locale, rounded as printf rounds.
QString fixed(double value, int precision, const char *suffix = "")
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return QString::fromLatin1(buffer, result.ptr - buffer) + QLatin1String(suffix);
}

icu::Locale currentLocale()
{
    // The "C" locale of a bare system is no language: ICU would take its root forms ("$ 0.99"),
    // which no user writes, so it reads as the American English the texts are written in.
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US");
    return icu::Locale(locale.name().toLatin1().constData());
}

// A whole number in the 64-bit range, truncated toward zero; none otherwise.
std::optional<qint64> truncatedInteger(double value)
{
    const double truncated = std::trunc(value);
    // 2^63 is the first double outside the range; -2^63 is inside.
    if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 ||
        truncated < -9223372036854775808.0)
        return std::nullopt;
    return qint64(truncated);
}

// The largest calendar unit in which the two dates differ, with its signed count, as a
// relative-date phrase counts them ("1 wk. ago" for eight days).
std::pair<double, URelativeDateTimeUnit> relativeUnit(const QDateTime &date, const QDateTime &now)
{
    const bool past = date < now;
    const QDateTime from = (past ? date : now).toLocalTime();
    const QDateTime to = (past ? now : date).toLocalTime();

    int years = to.date().year() - from.date().year();
    if (from.addYears(years) > to)
        --years;
    QDateTime base = from.addYears(years);
    int months =
        (to.date().year() - base.date().year()) * 12 + to.date().month() - base.date().month();
    if (base.addMonths(months) > to)
        --months;
    base = base.addMonths(months);
    qint64 days = base.daysTo(to);
    if (base.addDays(days) > to)
        --days;
    base = base.addDays(days);
    const qint64 seconds = base.secsTo(to);

    const std::pair<qint64, URelativeDateTimeUnit> units[] = {
        {years, UDAT_REL_UNIT_YEAR},          {months, UDAT_REL_UNIT_MONTH},
        {days / 7, UDAT_REL_UNIT_WEEK},       {days % 7, UDAT_REL_UNIT_DAY},
        {seconds / 3600, UDAT_REL_UNIT_HOUR}, {seconds % 3600 / 60, UDAT_REL_UNIT_MINUTE},
    };
    const double sign = past ? -1 : 1;
    for (const auto &[count, unit] : units) {
        if (count > 0)
            return {sign * double(count), unit};
    }
    return {sign * double(seconds % 60), UDAT_REL_UNIT_SECOND};
}

} // namespace

// The patterns here end in \z: "$" also matches before a final line feed.
std::optional<QDateTime> Format::internetDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?"
        "(Z|([+-])([0-9]{2}):([0-9]{2}))\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };

    const QDate day(number(1), number(2), number(3));
    // Milliseconds are what QDateTime holds; further digits are dropped.
    const int millis = match.captured(7).leftJustified(3, QLatin1Char('0'), true).toInt();
    const QTime time(number(4), number(5), number(6), millis);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (match.captured(8) != QLatin1String("Z")) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.captured(9) == "-" ? -1 : 1);
    }
    return QDateTime(day, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

std::optional<QDateTime> Format::leadingCalendarDay(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
    const QRegularExpressionMatch match = pattern.match(text.left(10));
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(),
                    match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day.startOfDay(Qt::LocalTime).toUTC();
}

std::optional<QDateTime> Format::date(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    if (auto parsed = internetDateTime(*text))
        return parsed;
    return leadingCalendarDay(*text);
}

QString Format::compact(std::optional<double> number)
{
    // Not finite is no count at all; printf would show "nan" or "inf".
    if (!number || !std::isfinite(*number))
        return missing();
    const double x = *number;
    const double magnitude = std::fabs(x);
    if (magnitude >= 1'000'000)
        return fixed(x / 1'000'000, 1, "M");
    if (magnitude >= 10'000)
        return fixed(x / 1'000, 0, "K");
    if (magnitude >= 1'000)
        return fixed(x / 1'000, 1, "K");
    if (x == std::trunc(x))
        return QString::number(qint64(x));
    return fixed(x, 1);
}

QString Format::price(std::optional<double> price, const std::optional<QString> &currency,
                      std::optional<bool> free)
{
    if (free.value_or(false))
        return QStringLiteral("Free");
    if (!price)
        return missing();
    if (*price == 0)
        return QStringLiteral("Free");

    const QString code = currency.value_or(QStringLiteral("USD"));
    // ICU would cut a longer text down to three letters and show a currency nobody named.
    static const QRegularExpression isoPattern(QStringLiteral("^[A-Za-z]{3}\\z"));
    if (!isoPattern.match(code).hasMatch())
        return QString::number(*price, 'g', QLocale::FloatingPointShortest);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString isoCode(reinterpret_cast<const char16_t *>(code.utf16()),
                               int32_t(code.size()));
    const icu::CurrencyUnit unit(isoCode.getTerminatedBuffer(), status);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(currentLocale())
                                            .unit(unit)
                                            .formatDouble(*price, status)
                                            .toString(status);
        if (U_SUCCESS(status) && !text.isEmpty())
            return fromICU(text);
    }
    return QString::number(*price, 'g', QLocale::FloatingPointShortest);
}

QString Format::relative(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return missing();
    if (std::llabs(date->msecsTo(now)) < 60'000)
        return QStringLiteral("just now");

    const auto [count, unit] = relativeUnit(*date, now);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(currentLocale(), nullptr, UDAT_STYLE_SHORT,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.formatNumeric(count, unit, text, status);
    if (U_SUCCESS(status) && !text.isEmpty())
        return fromICU(text);
    // Without locale data: the date itself.
    return QLocale().toString(*date, QLocale::ShortFormat);
}

QString Format::count(qint64 n, const QString &one, const QString &many)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString Format::days(std::optional<double> count)
{
    if (!count)
        return missing();
    const std::optional<qint64> n = truncatedInteger(*count);
    if (!n)
        return missing();
    if (*n == 0)
        return QStringLiteral("today");
    if (*n == 1)
        return QStringLiteral("1 day ago");
    return QString::number(*n) + QStringLiteral(" days ago");
}

QString Format::abbreviatedDate(const QDateTime &date)
{
    // The local day is taken here, where the rest of the formatting finds its time zone, and
    // handed to ICU as noon of that day in UTC, so ICU's own idea of the zone plays no part.
    const QDate day = date.toLocalTime().date();
    // Made once per locale and thread: making one loads the locale's patterns, which costs
    // more than formatting a screenful of dates with it.
    const icu::Locale locale = currentLocale();
    thread_local std::unique_ptr<icu::DateFormat> formatter;
    thread_local std::string formatterLocale;
    if (!formatter || formatterLocale != locale.getName()) {
        formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
        if (formatter)
            formatter->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
        formatterLocale = locale.getName();
    }
    if (formatter && day.isValid()) {
        const QDateTime noon(day, QTime(12, 0), QTimeZone::utc());
        icu::UnicodeString text;
        formatter->format(UDate(noon.toMSecsSinceEpoch()), text);
        if (!text.isEmpty())
            return fromICU(text);
    }
    return QLocale().toString(day, QStringLiteral("MMM d, yyyy"));
}

QString Format::shortTime(const QDateTime &date)
{
    // As for the date: the local wall time is taken here and handed to ICU as that time in UTC.
    const QDateTime local = date.toLocalTime();
    const std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, currentLocale()));
    if (formatter && local.isValid()) {
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
        const QDateTime wall(local.date(), local.time(), QTimeZone::utc());
        icu::UnicodeString text;
        formatter->format(UDate(wall.toMSecsSinceEpoch()), text);
        if (!text.isEmpty())
            return fromICU(text);
    }
    return QLocale().toString(local.time(), QLocale::ShortFormat);
}

QString Format::updateAge(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return missing();
    const qint64 d = date->toLocalTime().date().daysTo(now.toLocalTime().date());
    if (d >= 0)
        return days(double(d));
    if (d == -1)
        return QStringLiteral("in 1 day");
    return QStringLiteral("in ") + QString::number(-d) + QStringLiteral(" days");
}

} // namespace Orvane
