/*
 * Decodes a conversion report from JSON and writes its days as CSV. Two tables drive both
 * directions: figureTable and dayFlags pair a name with a struct member, and the AnalyticsSeries
 * helpers take them to fill the structs and later to produce the cells. The order of the table
 * rows therefore has to match the order of the CSV header.
 */
#include "Rules/ConversionAnalytics.h"

#include "Rules/AnalyticsSeries.h"
#include "Rules/CSV.h"

namespace Orvane {

namespace {

// The names are the member names in the JSON, not the CSV columns: "impressions" is exported as
// "impressions_excluding_page_views". A new figure needs a row here, a larger array size and a
// header column in the same place.
const std::array<AnalyticsSeries::Figure<ConversionMetrics>, 6> figureTable{{
    {"impressions", &ConversionMetrics::impressions},
    {"product_page_views", &ConversionMetrics::productPageViews},
    {"first_time_downloads", &ConversionMetrics::firstTimeDownloads},
    {"redownloads", &ConversionMetrics::redownloads},
    {"total_downloads", &ConversionMetrics::totalDownloads},
    {"download_to_page_view_rate_pct", &ConversionMetrics::downloadToPageViewRate},
}};

const std::array<AnalyticsSeries::Flag<ConversionAnalytics::Day>, 3> dayFlags{{
    {"engagement", &ConversionAnalytics::Day::engagement},
    {"downloads", &ConversionAnalytics::Day::downloads},
    {"provisional", &ConversionAnalytics::Day::provisional},
}};

} // namespace

ConversionMetrics ConversionMetrics::decode(const StrictObject &object)
{
    return AnalyticsSeries::figures(object, figureTable);
}

ConversionAnalytics ConversionAnalytics::decode(const JSONValue &value)
{
    const StrictObject root(value);
    ConversionAnalytics report;
    report.appID = root.string(QStringLiteral("app_id"));
    report.dataMode = root.string(QStringLiteral("data_mode"));
    report.status = root.string(QStringLiteral("status"));
    report.totals = ConversionMetrics::decode(root.object(QStringLiteral("totals")));
    report.daily = AnalyticsSeries::days(root, dayFlags);
    report.groups = AnalyticsSeries::groups<Group>(root);
    const StrictObject coverage = root.object(QStringLiteral("coverage"));
    // The braces fill Coverage in the order of its declaration. All three members have the same
    // type, so a swapped pair would compile and silently exchange the figures.
    report.coverage = {coverage.integer(QStringLiteral("days_with_data")),
                       coverage.integer(QStringLiteral("matched_days")),
                       coverage.integer(QStringLiteral("requested_days"))};
    report.availableTerritories = root.strings(QStringLiteral("available_territories"));
    report.availableSources = root.strings(QStringLiteral("available_sources"));
    report.limitations = root.strings(QStringLiteral("limitations"));
    report.lastSyncedAt = root.optionalString(QStringLiteral("last_synced_at"));
    // The whole "last_sync" object may be absent, which leaves lastSync empty; once it is present,
    // its three members are read as required ones.
    if (const std::optional<StrictObject> sync = root.optionalObject(QStringLiteral("last_sync")))
        report.lastSync = Sync{sync->boolean(QStringLiteral("setup_required")),
                               sync->integer(QStringLiteral("remaining_instances")),
                               sync->strings(QStringLiteral("errors"))};
    return report;
}

bool ConversionAnalytics::isSample() const
{
    return dataMode == QLatin1String("sample");
}

QString ConversionAnalytics::dailyCSV() const
{
    // Twelve columns: the data mode and app ID, then the date and the three flags in the order of
    // dayFlags, then the six figures in the order of figureTable. Nothing checks this match, so
    // header and tables must change together.
    static const QStringList header = {
        "data_mode",           "app_id",          "date",
        "engagement_report_available", "download_report_available", "provisional",
        "impressions_excluding_page_views", "product_page_views", "first_time_downloads",
        "redownloads",         "total_downloads", "download_to_page_view_ratio_pct"};
    std::vector<QStringList> rows;
    rows.reserve(daily.size());
    for (const Day &day : daily)
        rows.push_back(QStringList{dataMode, appID} + AnalyticsSeries::dayCells(day, dayFlags) +
                       AnalyticsSeries::figureCells(day.metrics, figureTable));
    // A report without days still gives the header line. Quoting and the formula guard are left to
    // CSV::make.
    return CSV::make(header, rows);
}

} // namespace Orvane
