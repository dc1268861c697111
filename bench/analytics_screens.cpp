// The conversion screen's content for a year of daily figures grouped by 40 territories: the
// engine's answer parsed, decoded, set on the content (cards, daily chart, breakdown table) and
// the whole content laid out and painted. The target is under 100 ms for the lot.
#include "Analytics/ConversionContent.h"
#include "Analytics/DailyChart.h"
#include "Rules/ConversionAnalytics.h"
#include "Support/JSONValue.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace Orvane;

// Counted from 1 January 2025, 365 days end on 31 December, the day the answer gives as its last
// sync.
constexpr int dayCount = 365;
constexpr int territoryCount = 40;


// The derived figures agree with each other: redownloads are a fifth of the first-time downloads,
// so the total is 1.2 times them, and the rate is that total over the views. 900 views and 50
// downloads give 60 in total and a rate of about 6.67. `views` is a divisor and must not be zero.
JSONValue::Object metrics(double views, double downloads)
{
    return {{"impressions", JSONValue(views * 4.2)},
            {"product_page_views", JSONValue(views)},
            {"first_time_downloads", JSONValue(downloads)},
            {"redownloads", JSONValue(downloads / 5)},
            {"total_downloads", JSONValue(downloads * 1.2)},
            {"download_to_page_view_rate_pct", JSONValue(downloads * 1.2 / views * 100)}};
}

QByteArray conversionAnswer()
{
    JSONValue::Array daily;
    const QDate first(2025, 1, 1);
    for (int i = 0; i < dayCount; ++i) {
        // The remainders make the days uneven yet the same on every run: views stay within 900 to
        // 1299, downloads within 50 to 109. Day 11 gets 907 and 73.
        JSONValue::Object day = metrics(900 + (i * 37) % 400, 50 + (i * 13) % 60);
        day["date"] = JSONValue(first.addDays(i).toString("yyyy-MM-dd"));
        day["engagement"] = JSONValue(true);
        day["downloads"] = JSONValue(true);
        // Only the last two days, 30 and 31 December, are provisional.
        day["provisional"] = JSONValue(i >= dayCount - 2);
        daily.push_back(JSONValue(std::move(day)));
    }
    JSONValue::Array groups;
    JSONValue::Array territories;
    for (int t = 0; t < territoryCount; ++t) {
        // Two letters counted in base 26, so that keys stay distinct: 0 is AA, 25 is AZ, 26 is BA
        // and 39 is BN.
        const QString code = QString(QChar('A' + t / 26)) + QChar('A' + t % 26);
        // A long tail, from 20000 views down to 500 for the fortieth group; the rate is 9 for
        // each, as both figures shrink alike.
        JSONValue::Object group = metrics(20000.0 / (t + 1), 1500.0 / (t + 1));
        group["key"] = JSONValue(code);
        groups.push_back(JSONValue(std::move(group)));
        territories.push_back(JSONValue(code));
    }
    JSONValue::Object answer{
        {"app_id", JSONValue("123")},
        {"data_mode", JSONValue("live")},
        {"status", JSONValue("ready")},
        {"totals", JSONValue(metrics(400000, 30000))},
        {"daily", JSONValue(std::move(daily))},
        {"groups", JSONValue(std::move(groups))},
        {"coverage", JSONValue::object({{"days_with_data", dayCount}, {"matched_days", dayCount},
                                        {"requested_days", dayCount}})},
        {"limitations", JSONValue::array({"Impressions exclude product-page views."})},
        {"available_territories", JSONValue(std::move(territories))},
        {"available_sources", JSONValue::array({"App Store search"})},
        {"last_synced_at", JSONValue("2025-12-31T08:30:00Z")},
        {"last_sync", JSONValue()}};
    return JSONValue(std::move(answer)).serialize();
}

void paintWhole(QWidget &widget)
{
    // A height for width of zero or less means the widget has none to offer, hence the 1400.
    widget.resize(1100, widget.heightForWidth(1100) > 0 ? widget.heightForWidth(1100) : 1400);
    widget.adjustSize();
    // `adjustSize` may have changed the width, so 1100 is set again, now with the height the
    // content asks for. The image must be made after this, as it takes the final size.
    widget.resize(1100, widget.sizeHint().height());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    widget.render(&painter);
}

void BM_ConversionYearByTerritory(benchmark::State &state)
{
    const QByteArray answer = conversionAnswer();
    for (auto _ : state) {
        // Made anew in each pass, so building and destroying the widgets is timed too and no pass
        // profits from the last.
        ConversionContent content;
        const ConversionAnalytics data = ConversionAnalytics::decode(JSONValue::parse(answer));
        content.setData(data, QStringLiteral("territory"));
        paintWhole(content);
        benchmark::DoNotOptimize(content.chart()->markCount());
    }
    state.counters["bytes"] = double(answer.size());
}
BENCHMARK(BM_ConversionYearByTerritory)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Only the answer read: how much of the whole is decoding.
void BM_ConversionDecodeOnly(benchmark::State &state)
{
    const QByteArray answer = conversionAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(ConversionAnalytics::decode(JSONValue::parse(answer)));
}
BENCHMARK(BM_ConversionDecodeOnly)->Unit(benchmark::kMillisecond);

} // namespace
