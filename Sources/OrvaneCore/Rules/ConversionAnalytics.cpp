#include "Rules/ConversionAnalytics.h"

#include "Rules/CSV.h"
#include "Rules/FigureText.h"
#include "Support/StrictJSON.h"

namespace Orvane {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

ConversionMetrics ConversionMetrics::decode(const StrictObject &object)
{
    ConversionMetrics metrics;
    metrics.impressions = object.optionalNumber(QStringLiteral("impressions"));
    metrics.productPageViews = object.optionalNumber(QStringLiteral("product_page_views"));
    metrics.firstTimeDownloads = object.optionalNumber(QStringLiteral("first_time_downloads"));
    metrics.redownloads = object.optionalNumber(QStringLiteral("redownloads"));
    metrics.totalDownloads = object.optionalNumber(QStringLiteral("total_downloads"));
    metrics.downloadToPageViewRate =
        object.optionalNumber(QStringLiteral("download_to_page_view_rate_pct"));
    return metrics;
}

ConversionAnalytics ConversionAnalytics::decode(const JSONValue &value)
{
    const StrictObject root(value);
    ConversionAnalytics report;
    report.appID = root.string(QStringLiteral("app_id"));
    report.dataMode = root.string(QStringLiteral("data_mode"));
    report.status = root.string(QStringLiteral("status"));
    report.totals = ConversionMetrics::decode(root.object(QStringLiteral("totals")));
    report.daily = root.objects(QStringLiteral("daily"), [](const StrictObject &day) {
        return Day{day.string(QStringLiteral("date")), day.boolean(QStringLiteral("engagement")),
                   day.boolean(QStringLiteral("downloads")),
                   day.boolean(QStringLiteral("provisional")), ConversionMetrics::decode(day)};
    });
    report.groups = root.objects(QStringLiteral("groups"), [](const StrictObject &group) {
        return Group{group.string(QStringLiteral("key")), ConversionMetrics::decode(group)};
    });
    const StrictObject coverage = root.object(QStringLiteral("coverage"));
    report.coverage = {coverage.integer(QStringLiteral("days_with_data")),
                       coverage.integer(QStringLiteral("matched_days")),
                       coverage.integer(QStringLiteral("requested_days"))};
    report.availableTerritories = root.strings(QStringLiteral("available_territories"));
    report.availableSources = root.strings(QStringLiteral("available_sources"));
    report.limitations = root.strings(QStringLiteral("limitations"));
    report.lastSyncedAt = root.optionalString(QStringLiteral("last_synced_at"));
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
    static const QStringList header = {
        "data_mode",           "app_id",          "date",
        "engagement_report_available", "download_report_available", "provisional",
        "impressions_excluding_page_views", "product_page_views", "first_time_downloads",
        "redownloads",         "total_downloads", "download_to_page_view_ratio_pct"};
    std::vector<QStringList> rows;
    rows.reserve(daily.size());
    for (const Day &day : daily) {
        const ConversionMetrics &m = day.metrics;
        rows.push_back({dataMode, appID, day.date, flag(day.engagement), flag(day.downloads),
                        flag(day.provisional), FigureText::cell(m.impressions),
                        FigureText::cell(m.productPageViews),
                        FigureText::cell(m.firstTimeDownloads), FigureText::cell(m.redownloads),
                        FigureText::cell(m.totalDownloads),
                        FigureText::cell(m.downloadToPageViewRate)});
    }
    return CSV::make(header, rows);
}

} // namespace Orvane
