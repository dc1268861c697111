/*
 * Supplies tests with engine-like JSON answers and with an application state to show them in. The
 * answer builders return plain objects, so a test can change or erase members before wrapping them
 * in a JSONValue. Their figures come from fixed formulas over the day or group index, which makes
 * repeated runs and screenshots show the same data. The fixture class then builds the state, owns
 * it, and switches the shared theme for light and dark pictures.
 */
#pragma once

#include "AppState/StateTestSupport.h"
#include "Kit/AppearancePreference.h"
#include "Kit/Theme.h"
#include "Support/Completion.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/HeldEngine.h"

#include <QDate>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace Orvane::Testing {

// Engine answers of the analytics tools, built as the engine writes them.
namespace Answers {

// An empty optional becomes a JSON null, so the member stays in the object instead of
// disappearing.
inline JSONValue number(std::optional<double> value) { return value ? JSONValue(*value) : JSONValue(); }

// Derives the dependent figures from first-time downloads: a quarter as redownloads, and the sum
// of both as the total. With 1000 views and 200 first-time downloads this gives 50 redownloads,
// 250 in total and a rate of 25 percent. Without first-time downloads, both derived counts are
// null.
inline JSONValue::Object conversionMetrics(std::optional<double> views, std::optional<double> firstTime,
                                           std::optional<double> impressions = 5000)
{
    JSONValue::Object metrics{{"impressions", number(impressions)},
                              {"product_page_views", number(views)},
                              {"first_time_downloads", number(firstTime)},
                              {"redownloads", number(firstTime ? std::optional(*firstTime / 4) : std::nullopt)},
                              {"total_downloads", number(firstTime ? std::optional(*firstTime * 1.25) : std::nullopt)}};
    // Unlike the other figures, the rate is left out entirely when it cannot be computed. The test
    // for views above zero also prevents a division by zero.
    if (views && firstTime && *views > 0)
        metrics["download_to_page_view_rate_pct"] = JSONValue(*firstTime * 1.25 / *views * 100);
    return metrics;
}

// `days` days from `start`, every day covered, with `groups` source groups.
inline JSONValue::Object conversion(const QString &appID = "123", const QString &mode = "live", int days = 30,
                                    const QString &start = "2025-02-13", int groups = 3)
{
    JSONValue::Array daily;
    // The start must be written as yyyy-MM-dd; any other form gives an invalid date, and every day
    // would then carry an empty date text.
    const QDate first = QDate::fromString(start, "yyyy-MM-dd");
    for (int i = 0; i < days; ++i) {
        // The remainders make the figures vary while keeping them in fixed ranges: views 900 to
        // 1199, first-time downloads 60 to 99, impressions 4000 to 5999. Day 10 has 970, 70 and
        // 4910.
        JSONValue::Object day = conversionMetrics(900 + (i * 37) % 300, 60 + (i * 13) % 40, 4000 + (i * 91) % 2000);
        day["date"] = JSONValue(first.addDays(i).toString("yyyy-MM-dd"));
        day["engagement"] = JSONValue(true);
        day["downloads"] = JSONValue(true);
        // The last two days are provisional. With the defaults these are 13 and 14 March 2025.
        day["provisional"] = JSONValue(i >= days - 2);
        daily.push_back(JSONValue(std::move(day)));
    }
    JSONValue::Array groupList;
    const QStringList keys{"App Store search", "App Store browse", "Web referrer", "App referrer", "Unavailable"};
    for (int i = 0; i < groups; ++i) {
        // Both figures shrink as the index grows, so groups come out in descending order: 30000
        // views and 1000 first-time downloads, then 15000 and about 667.
        JSONValue::Object group = conversionMetrics(30000.0 / (i + 1), 2000.0 / (i + 2));
        // Past the five named sources the key is made from the index, so the sixth group is
        // "Source 5" and keys stay distinct.
        group["key"] = JSONValue(i < keys.size() ? keys[i] : QString("Source %1").arg(i));
        groupList.push_back(JSONValue(std::move(group)));
    }
    // The totals are constants and not the sum of the days, so they stay the same whatever day
    // count is asked for.
    return {{"app_id", JSONValue(appID)},
            {"data_mode", JSONValue(mode)},
            {"status", JSONValue("ready")},
            {"totals", JSONValue(conversionMetrics(1000, 200, 150000))},
            {"daily", JSONValue(std::move(daily))},
            {"groups", JSONValue(std::move(groupList))},
            {"coverage", JSONValue::object({{"days_with_data", days}, {"matched_days", days}, {"requested_days", days}})},
            {"limitations", JSONValue::array({"Impressions exclude product-page views.",
                                              "Apple reports can change for recent days."})},
            {"available_territories", JSONValue::array({"US", "GB", "DE"})},
            {"available_sources", JSONValue::array({"App Store search", "Web referrer"})},
            {"last_synced_at", JSONValue("2025-03-14T08:30:00Z")},
            {"last_sync", JSONValue::object({{"setup_required", false}, {"remaining_instances", 0},
                                             {"errors", JSONValue::array({})}})}};
}

inline JSONValue::Object paywallMetrics(std::optional<double> users, std::optional<double> converted,
                                        std::optional<double> rate)
{
    return {{"paywall_users", number(users)}, {"converted_users", number(converted)}, {"conversion_rate_pct", number(rate)}};
}

// Only the app, environment, dates, days and groups follow the arguments. Totals, previous and
// comparison are constants that agree with one another: 1290 against 1200 users is 7.5 percent,
// and a rate of 7.13 against 7.0 is 0.13 points. The comparison range ends on 27 February 2025, so
// it directly precedes the period only with the default start.
inline JSONValue::Object paywall(const QString &appID = "123", const QString &environment = "production",
                                 int days = 30, const QString &start = "2025-02-28", int groups = 0)
{
    JSONValue::Array daily;
    const QDate first = QDate::fromString(start, "yyyy-MM-dd");
    for (int i = 0; i < days; ++i) {
        // Users stay between 40 and 69, so the rate below never divides by zero. Day 0 has 3 of
        // 40, or 7.5 percent.
        const double users = 40 + (i * 17) % 30;
        const double converted = 3 + (i * 7) % 5;
        JSONValue::Object day = paywallMetrics(users, converted, converted / users * 100);
        day["date"] = JSONValue(first.addDays(i).toString("yyyy-MM-dd"));
        day["provisional"] = JSONValue(i == days - 1);
        daily.push_back(JSONValue(std::move(day)));
    }
    JSONValue::Array groupList;
    for (int i = 0; i < groups; ++i) {
        // Users fall by 10 and converted users by 1 per group. Converted users reach zero at index
        // 30, so up to 30 groups keep every count positive. The literal 30.0 makes the division
        // floating point; with integers the rate would be cut to 0.
        JSONValue::Object group = paywallMetrics(400 - i * 10, 30 - i, (30.0 - i) / (400 - i * 10) * 100);
        group["key"] = JSONValue(QString("paywall_%1").arg(i + 1));
        groupList.push_back(JSONValue(std::move(group)));
    }
    // The end day is included, so 30 days from 28 February 2025 end on 29 March.
    const QString end = first.addDays(days - 1).toString("yyyy-MM-dd");
    return {{"app_id", JSONValue(appID)},
            {"organization_id", JSONValue("org_42")},
            {"application_id", JSONValue("app_7")},
            {"environment", JSONValue(environment)},
            {"data_mode", JSONValue("live")},
            {"start", JSONValue(start)},
            {"end", JSONValue(end)},
            {"status", JSONValue("ready")},
            {"freshness", JSONValue("fresh")},
            {"collected_at", JSONValue("2025-03-31T00:30:00Z")},
            {"partial_period", JSONValue(false)},
            {"provisional", JSONValue(true)},
            {"totals", JSONValue(paywallMetrics(1290, 92, 7.13))},
            {"previous", JSONValue(paywallMetrics(1200, 84, 7.0))},
            {"comparison", JSONValue::object({{"start", "2025-01-29"},
                                              {"end", "2025-02-27"},
                                              {"change_pct", JSONValue(paywallMetrics(7.5, 9.52, 1.86))},
                                              {"conversion_rate_change_pp", 0.13}})},
            {"daily", JSONValue(std::move(daily))},
            {"groups", JSONValue(std::move(groupList))},
            {"supported_dimensions", JSONValue::array({"paywall", "placement"})},
            {"limitations", JSONValue::array({"Users can appear on several days."})},
            {"breakdown_truncated", JSONValue(false)}};
}

} // namespace Answers

// The id doubles as the display name, and credentials are required in every case, so configured is
// the only state a caller varies.
inline ProviderStatus providerStatus(const QString &id, bool configured)
{
    ProviderStatus status;
    status.id = id;
    status.name = id;
    status.requiresCredentials = true;
    status.configured = configured;
    return status;
}

// A state whose data sources are set by the test, with or without a selected own app.
class AnalyticsTest : public StateTest {
protected:
    AnalyticsTest() { installLightLook(); }
    // The theme is shared by the whole process, so it is put back to light here even if a test
    // ended while dark was set.
    ~AnalyticsTest() override { Theme::shared().setPreference(AppearancePreference::Light); }

    // The root with app 123 selected (when `withApp`), engine off: the stores are given a
    // stand-in caller.
    AppState &state(bool withApp = true, QList<ProviderStatus> providers = {})
    {
        // Apps and selection are stored before the root is created, so they are already in place
        // when it starts.
        if (withApp) {
            storeApps({123});
            standard()->set("selectedAppID", JSONValue(123));
        }
        // A second call replaces the root and destroys the earlier one, so references from a
        // previous call must not be used afterwards.
        m_root = makeRoot(false);
        m_root->connections().setProviders(std::move(providers));
        return *m_root;
    }

    // Grabs the widget light and dark as <name>-light.png and <name>-dark.png.
    void shootBoth(QWidget &widget, const QString &name, QSize size = QSize(1100, 900))
    {
        // Light comes first and dark second. A failed picture is only an EXPECT, so the other look
        // is still tried and the preference is always set back after the loop.
        for (bool dark : {false, true}) {
            Theme::shared().setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
            const QImage image = renderToPNG(widget, name + (dark ? "-dark" : "-light"), size);
            EXPECT_FALSE(image.isNull()) << name.toStdString();
        }
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    // 10:00 UTC on 15 March 2025.
    static QDateTime march15() { return QDateTime(QDate(2025, 3, 15), QTime(10, 0), QTimeZone::utc()); }

    // Owns the state for the length of the test; widgets that refer to it must be gone before the
    // fixture is destroyed.
    std::unique_ptr<AppState> m_root;
};

} // namespace Orvane::Testing
