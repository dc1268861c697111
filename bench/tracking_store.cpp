// The tracking tab with 5,000 tracked keywords and a year of daily checks each: the load
// (answers parsed and decoded into rank histories, difficulties from the cache), the figures
// drawn from them (statistics, sparklines, insights), and a filter or sort change.
#include "BenchMain.h"
#include "EngineAPI/TrackingAPI.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingDashboardStore.h"
#include "Tracking/TrackingInsights.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Orvane;

// Times the tracking tab's work on synthetic data held in memory. The JSON answers are built once
// as text, a fixture hands them to the store through an in-process callback, and the benchmarks
// then measure the load or the figures computed from the loaded items. The benchmarks share one
// fixture, which is loaded before their timed loops begin, so a store setting changed by one stays
// in place for the next.
constexpr int keywordCount = 5000;
constexpr int dayCount = 365;
// The JSON texts below spell this number out by hand, as a string in the watch list and as a
// number in the histories, so a change here must be made there too.
constexpr std::int64_t appID = 100000001;


// Index 17 gives "retouch editor 17". The word pairs repeat after 144 keywords, and the number
// keeps each text unique. It must remain the third space-separated part, because the fixture reads
// it back to find the keyword's history.
QString keywordText(int index)
{
    static const QStringList words{"photo", "editor", "collage", "filter", "camera", "retouch",
                                   "blur",  "sticker", "frame",  "selfie", "beauty", "art"};
    return words[index % 12] + u' ' + words[(index / 12) % 12] + u' ' + QString::number(index);
}

// The engine's answers as text, as they come off the pipe.
struct Answers {
    QByteArray watchList;
    std::vector<QByteArray> histories;
};

// Built on the first call and kept for the life of the process, so the fixture's callback can hold
// a reference to it.
const Answers &answers()
{
    static const Answers made = [] {
        Answers a;
        QByteArray list = R"({"keywords":[)";
        for (int k = 0; k < keywordCount; ++k) {
            if (k)
                list += ',';
            list += R"({"app_id":"100000001","country":"US","keyword":")" + keywordText(k).toUtf8() + "\"}";
        }
        a.watchList = list + "]}";
        const QDateTime start = QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
        for (int k = 0; k < keywordCount; ++k) {
            QByteArray history = R"({"series":[{"app_id":100000001,"points":[)";
            for (int d = 0; d < dayCount; ++d) {
                if (d)
                    history += ',';
                // Positions run from 1 to 80 and move by 1 to 5 places a day, wrapping round.
                // Those above 60 are left out of the point, which gives histories with unranked
                // days: keyword 1 has position 60 on day 26, and on day 27 the sum gives 62, so no
                // position is written.
                const int position = 1 + (k * 7 + d * (k % 5 + 1)) % 80;
                // The seconds spread the keywords' checks over the hour from 09:00:00 to 09:59:59.
                history += R"({"ts":")" + start.addDays(d).addSecs(k % 3600).toString(Qt::ISODate).toUtf8()
                           + R"(","results_checked":100)"
                           + (position <= 60 ? R"(,"position":)" + QByteArray::number(position) : QByteArray())
                           + R"(,"top3":["Lumen","Snap","Pixel"]})";
            }
            history += R"(]}],"volume_by_country":{"US":{"band":"medium","score":)"
                       + QByteArray::number(k % 100) + R"(,"confidence":"low"}}})";
            a.histories.push_back(history);
        }
        return a;
    }();
    return made;
}

// A state answered in-process from the texts above, and the tab's store on it.
struct Fixture {
    // Members are destroyed in reverse order: the store goes before the toasts and the state it
    // was given, and the folder goes last.
    QTemporaryDir data;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ErrorToastCenter> toasts;
    std::unique_ptr<TrackingDashboardStore> store;

    Fixture()
    {
        // Set before the state is constructed, so that whatever reads these variables from then on
        // finds the temporary folder.
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        const Answers &texts = answers();
        AppState::Demo demo = [&texts](const QString &tool, const JSONValue::Object &arguments) {
            if (tool == QLatin1String("watch_list"))
                return JSONValue::parse(texts.watchList);
            if (tool == QLatin1String("get_keyword_history"))
                return TrackingAPI::historyAnswer(arguments, [&texts](const QString &keyword) {
                    // Section 2 of "retouch editor 17" is "17", the index of its history.
                    return JSONValue::parse(texts.histories[std::size_t(keyword.section(u' ', 2).toInt())]);
                });
            // Any other tool gets an empty object.
            return JSONValue::object({});
        };
        state = std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(),
                                           data.path(), "bench.orvane.workspace", true, demo);
        toasts = std::make_unique<ErrorToastCenter>();
        store = std::make_unique<TrackingDashboardStore>(*state, QString(), *toasts);
        // Every difficulty is known: the load makes no analysis call.
        for (int k = 0; k < keywordCount; ++k)
            TrackingCache::difficulty().insert(TrackingCache::key("US", keywordText(k)), k % 101);
    }

    // Blocks until the coroutine finishes, so a timed call covers the whole load.
    void load() { QCoro::waitFor(store->load(appID)); }
};

Fixture &loaded()
{
    Fixture &fixture = Bench::shared<Fixture>();
    // The static's initializer runs the load on the first call only; the comma expression just
    // gives it a value to store.
    static const bool once = (fixture.load(), true);
    (void)once;
    return fixture;
}

void BM_Load(benchmark::State &state)
{
    // The first load happens here, outside the timing, so the loop measures repeated loads on a
    // store that is already filled.
    Fixture &fixture = loaded();
    for (auto _ : state) {
        fixture.load();
        benchmark::DoNotOptimize(fixture.store->items().size());
    }
    // 5,000 keywords times 365 days is 1,825,000 points for each load.
    state.counters["points"] = double(keywordCount) * dayCount;
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Statistics(benchmark::State &state)
{
    const QList<TrackedKeyword> items = loaded().store->items();
    const QDateTime now = loaded().store->now();
    for (auto _ : state)
        benchmark::DoNotOptimize(TrackingStats(items, now));
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

void BM_Sparklines(benchmark::State &state)
{
    const QList<TrackedKeyword> items = loaded().store->items();
    for (auto _ : state)
        benchmark::DoNotOptimize(TrackingSparklines(items, QTimeZone::systemTimeZone()));
}
BENCHMARK(BM_Sparklines)->Unit(benchmark::kMillisecond);

void BM_Insights(benchmark::State &state)
{
    const QList<TrackedKeyword> items = loaded().store->items();
    const QDateTime now = loaded().store->now();
    // Ten of the twelve keyword words occur here in some form; "beauty" and "art" do not.
    const ListingText listing{"Photo Editor - Collage Maker", "Filters, frames and stickers",
                              "camera,retouch,blur,selfie"};
    const QList<ListingChange> changes{{now.addDays(-2), {"subtitle"}}};
    for (auto _ : state)
        benchmark::DoNotOptimize(TrackingMetrics::insights(items, listing, changes, now, 3));
}
BENCHMARK(BM_Insights)->Unit(benchmark::kMillisecond);

// What the table does when a chip or a column header is clicked.
void BM_FilterAndSort(benchmark::State &state)
{
    TrackingDashboardStore &store = *loaded().store;
    bool flip = false;
    for (auto _ : state) {
        // Alternates between two filter and sort pairs, so each pass after the first really
        // changes both. The reported time is an average over the two directions.
        flip = !flip;
        store.setFilter(flip ? TrackingFilter::MovingUp : TrackingFilter::All);
        store.setSortOrder({{flip ? TrackingDashboardStore::SortKey::Change7d
                                  : TrackingDashboardStore::SortKey::Keyword,
                             !flip}});
        benchmark::DoNotOptimize(store.visibleRows().size());
    }
}
BENCHMARK(BM_FilterAndSort)->Unit(benchmark::kMillisecond);

// The whole redraw after a load: stat cards, filter counts and the table.
void BM_Recompute(benchmark::State &state)
{
    TrackingDashboardStore &store = *loaded().store;
    const QList<TrackedKeyword> items = store.items();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh list, so nothing cached is reused.
        QList<TrackedKeyword> copy = items;
        // QList shares its data on copy; detaching gives this one its own storage, and the pause
        // keeps that cost out of the result.
        copy.detach();
        state.ResumeTiming();
        const TrackingStats stats(copy, store.now());
        const TrackingSparklines series(copy, QTimeZone::systemTimeZone());
        benchmark::DoNotOptimize(TrackingStatCard::cards(stats, series));
        benchmark::DoNotOptimize(TrackingFilter::counts(copy));
        // Insights are computed here without a listing or any changes, unlike in the benchmark
        // above.
        benchmark::DoNotOptimize(TrackingMetrics::insights(copy, std::nullopt, {}, store.now(), 3));
        benchmark::DoNotOptimize(store.visibleRows().size());
    }
}
BENCHMARK(BM_Recompute)->Unit(benchmark::kMillisecond);

} // namespace
