/*
 * Decodes one analytics answer from JSON, works out the UTC date range that a request covers, and
 * flattens an answer into CSV. The two tables pair a member name with a struct field, and the
 * figure table serves both the decoding of totals and the CSV cells, so names and columns come
 * from one place. Range arithmetic runs on whole day numbers counted from the UTC epoch, and text
 * appears only at the end.
 */
#include "Rules/PaywallAnalytics.h"

#include "Rules/AnalyticsSeries.h"
#include "Rules/CSV.h"

#include <QDate>

namespace Orvane {

namespace {

// csv() hands this table to figureCells, so adding or moving an entry also means changing the last
// three names of its header.
const std::array<AnalyticsSeries::Figure<PaywallMetrics>, 3> figureTable{{
    {"paywall_users", &PaywallMetrics::paywallUsers},
    {"converted_users", &PaywallMetrics::convertedUsers},
    {"conversion_rate_pct", &PaywallMetrics::conversionRate},
}};

const std::array<AnalyticsSeries::Flag<PaywallAnalytics::Day>, 1> dayFlags{{
    {"provisional", &PaywallAnalytics::Day::provisional},
}};

constexpr qint64 msecsPerDay = 86'400'000;

// The UTC calendar day that holds the instant, counted from 1970-01-01, rounding toward the
// past so that instants before 1970 land in their own day too.
qint64 utcDayNumber(const QDateTime &instant)
{
    const qint64 msecs = instant.toMSecsSinceEpoch();
    // Integer division truncates toward zero, so a negative instant needs its magnitude rounded
    // up. One millisecond before the epoch gives -((1 + 86399999) / 86400000) = -1, the last day
    // of 1969; exactly one day before also gives -1, not -2.
    return msecs >= 0 ? msecs / msecsPerDay : -((-msecs + msecsPerDay - 1) / msecsPerDay);
}

QString dayText(qint64 dayNumber)
{
    return QDate(1970, 1, 1).addDays(dayNumber).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

PaywallMetrics PaywallMetrics::decode(const StrictObject &object)
{
    return AnalyticsSeries::figures(object, figureTable);
}

PaywallAnalytics PaywallAnalytics::decode(const JSONValue &value)
{
    const StrictObject root(value);
    PaywallAnalytics answer;
    answer.appID = root.string(QStringLiteral("app_id"));
    answer.organizationID = root.string(QStringLiteral("organization_id"));
    answer.applicationID = root.string(QStringLiteral("application_id"));
    answer.environment = root.string(QStringLiteral("environment"));
    answer.dataMode = root.string(QStringLiteral("data_mode"));
    answer.start = root.string(QStringLiteral("start"));
    answer.end = root.string(QStringLiteral("end"));
    answer.status = root.string(QStringLiteral("status"));
    answer.freshness = root.string(QStringLiteral("freshness"));
    answer.collectedAt = root.string(QStringLiteral("collected_at"));
    answer.partialPeriod = root.boolean(QStringLiteral("partial_period"));
    answer.provisional = root.boolean(QStringLiteral("provisional"));
    answer.totals = PaywallMetrics::decode(root.object(QStringLiteral("totals")));
    answer.previous = PaywallMetrics::decode(root.object(QStringLiteral("previous")));
    const StrictObject comparison = root.object(QStringLiteral("comparison"));
    // change_pct has the same three members as the totals, so the same decoder reads it, though
    // its values are percent changes rather than figures.
    answer.comparison = {
        comparison.string(QStringLiteral("start")), comparison.string(QStringLiteral("end")),
        PaywallMetrics::decode(comparison.object(QStringLiteral("change_pct"))),
        comparison.optionalNumber(QStringLiteral("conversion_rate_change_pp"))};
    answer.daily = AnalyticsSeries::days(root, dayFlags);
    answer.groups = AnalyticsSeries::groups<Group>(root);
    answer.supportedDimensions = root.strings(QStringLiteral("supported_dimensions"));
    answer.limitations = root.strings(QStringLiteral("limitations"));
    answer.breakdownTruncated = root.boolean(QStringLiteral("breakdown_truncated"));
    return answer;
}

std::pair<QString, QString> PaywallAnalytics::bounds(int days, const QDateTime &now)
{
    // The day that holds `now` is still running, so the range stops one day earlier. Both ends are
    // inclusive, hence days - 1: with `now` in day 100 and 7 days, end is 99 and start is 93. One
    // day gives start equal to end.
    const qint64 end = utcDayNumber(now) - 1;
    const qint64 start = end - (days - 1);
    return {dayText(start), dayText(end)};
}

QString PaywallAnalytics::csv() const
{
    // Columns line up by position alone: eight from `lead`, then row type, date or group, flag,
    // and the three figures. A change here has to be repeated in `lead` and in both row loops.
    static const QStringList header = {
        "data_mode",   "organization_id", "application_id",       "app_id",
        "environment", "timezone",        "collected_at",         "freshness",
        "row_type",    "date_or_group",   "provisional",          "paywall_users_approx",
        "sdk_converted_users_approx",     "sdk_event_time_ratio_pct"};
    const QStringList lead = {dataMode,    organizationID,        applicationID, appID,
                              environment, QStringLiteral("UTC"), collectedAt,   freshness};
    std::vector<QStringList> rows;
    rows.reserve(daily.size() + groups.size());
    for (const Day &day : daily)
        rows.push_back(lead + QStringList{QStringLiteral("day")} +
                       AnalyticsSeries::dayCells(day, dayFlags) +
                       AnalyticsSeries::figureCells(day.metrics, figureTable));
    // Groups have no flag of their own; they take the whole answer's.
    for (const Group &group : groups)
        rows.push_back(lead +
                       QStringList{QStringLiteral("group"), group.key,
                                   AnalyticsSeries::flagText(provisional)} +
                       AnalyticsSeries::figureCells(group.metrics, figureTable));
    // An answer without days and groups still passes the header, with no rows under it.
    return CSV::make(header, rows);
}

} // namespace Orvane
