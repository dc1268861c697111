// The tracking tab's load and "add a keyword, then sync" against the engine over the recorded
// store answers, with 100 and 1,000 tracked keywords: engine round trips (counted by the state)
// and wall time. The histories are also read the way the tab read them before they came in one
// call (one "get_keyword_history" per keyword, all in flight at once), for comparison.
#include "BenchMain.h"
#include "EngineAPI/TrackingAPI.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/BuildInfo.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingDashboardStore.h"
#include "Kit/ErrorToastCenter.h"
#include "State/Models/SavedApp.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace Orvane;

constexpr std::int64_t appID = 100000001;


QString keywordText(int k) { return QStringLiteral("focus idea %1").arg(k); }

// Ends the program on a failure: waitFor never returns from a task that throws.
template <typename T> T orExit(QCoro::Task<T> task, const char *what)
{
    auto guarded = [](QCoro::Task<T> task, const char *what) -> QCoro::Task<std::optional<T>> {
        try {
            T value = co_await task;
            co_return value;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "dashboard_load: %s failed: %s\n", what, error.what());
            co_return std::nullopt;
        }
    };
    std::optional<T> value = QCoro::waitFor(guarded(std::move(task), what));
    if (!value)
        std::exit(1);
    return std::move(*value);
}

QCoro::Task<bool> done(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}

// One data folder and engine per keyword count, with that many keywords tracked.
struct World {
    QTemporaryDir data;
    std::unique_ptr<AppState> root;
    AppState *app = nullptr;
    std::unique_ptr<ErrorToastCenter> toasts;
    int added = 0;

    explicit World(int count)
    {
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        AppState::Host host;
        const QString stage = QCoreApplication::applicationDirPath() + "/../stage/share/orvane";
        if (QFileInfo::exists(stage + "/engine/server.mjs"))
            host.bundleResources = stage;
        host.engineExtras = {{"ASO_STORE_FIXTURES",
                              QString::fromUtf8(BuildInfo::sourceRoot) + "/engine/test/fixtures/store"}};
        const auto defaults = UserDefaults::standard();
        defaults->set("myApps", JSONValue(JSONValue::Array{
                                    SavedApp{appID, "Focus", "Focus Labs", std::nullopt, std::nullopt}.encode()}));
        defaults->set("selectedAppID", JSONValue(double(appID)));
        root = std::make_unique<AppState>(nullptr, std::nullopt, defaults, data.path(),
                                          "bench.orvane.workspace", true, AppState::Demo{}, host);
        app = root->appContext() ? root->appContext() : root.get();
        toasts = std::make_unique<ErrorToastCenter>();
        // Tracked without a first rank check, so the set-up stays quick; every difficulty is
        // known, so no load waits for an analysis.
        const EngineRequests::Door engine = app->requests().door();
        for (int k = 0; k < count; ++k) {
            orExit(engine.call(TrackingAPI::watchAdd, TrackingAPI::WatchTarget::keywordOf(keywordText(k), appID, "US")),
                   "watch_add");
            TrackingCache::difficulty().insert(TrackingCache::key("US", keywordText(k)), k % 101);
        }
    }
};

World &world(int count)
{
    auto &worlds = Bench::shared<std::map<int, std::unique_ptr<World>>>();
    auto &made = worlds[count];
    if (!made)
        made = std::make_unique<World>(count);
    return *made;
}

void BM_DashboardLoad(benchmark::State &bench)
{
    World &w = world(int(bench.range(0)));
    TrackingDashboardStore store(*w.app, QString(), *w.toasts);
    std::int64_t calls = 0;
    for (auto _ : bench) {
        const std::int64_t before = w.app->gateway().engineCalls();
        orExit(done(store.load(appID)), "the load");
        calls = w.app->gateway().engineCalls() - before;
    }
    bench.counters["round_trips"] = double(calls);
    if (store.items().size() != bench.range(0))
        bench.SkipWithError("the tab did not load every keyword");
}
BENCHMARK(BM_DashboardLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The histories as one call (as the tab reads them) and one call per keyword (as it did).
void BM_Histories(benchmark::State &bench)
{
    World &w = world(int(bench.range(0)));
    const bool perKeyword = bench.range(1) != 0;
    QStringList keywords;
    for (int k = 0; k < bench.range(0); ++k)
        keywords.append(keywordText(k));
    const EngineRequests::Door engine = w.app->requests().door();
    for (auto _ : bench) {
        if (!perKeyword) {
            benchmark::DoNotOptimize(orExit(engine.call(TrackingAPI::keywordHistories, {keywords, appID, "US", 60}),
                                            "the histories"));
            continue;
        }
        auto all = [](EngineRequests::Door engine, QStringList keywords) -> QCoro::Task<QList<TrackedKeyword>> {
            std::vector<QCoro::Task<TrackedKeyword>> requests;
            for (const QString &keyword : keywords)
                requests.push_back(engine.call(TrackingAPI::keywordHistory, {keyword, appID, "US", 60}));
            QList<TrackedKeyword> out;
            for (QCoro::Task<TrackedKeyword> &request : requests) {
                TrackedKeyword tracked = co_await request;
                out.append(std::move(tracked));
            }
            co_return out;
        };
        benchmark::DoNotOptimize(orExit(all(engine, keywords), "the histories"));
    }
    bench.counters["round_trips"] = perKeyword ? double(bench.range(0)) : 1.0;
}
BENCHMARK(BM_Histories)
    ->ArgNames({"keywords", "per_keyword"})
    ->Args({100, 0})->Args({100, 1})->Args({1000, 0})->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One keyword added from the tab (tracked and rank-checked), then Sync Now and the tab's
// reload that follows; the keyword is removed again between runs.
void BM_AddThenSync(benchmark::State &bench)
{
    World &w = world(int(bench.range(0)));
    TrackingDashboardStore store(*w.app, QString(), *w.toasts);
    store.start();
    orExit(done(store.load(appID)), "the first load");
    std::int64_t calls = 0;
    for (auto _ : bench) {
        const QString keyword = QStringLiteral("added keyword %1").arg(w.added++);
        TrackingCache::difficulty().insert(TrackingCache::key("US", keyword), 5);
        const std::int64_t before = w.app->gateway().engineCalls();
        orExit(done(store.trackSuggestions({keyword}, appID)), "the add");
        orExit(done(w.app->sync().syncNow()), "the sync");
        // The tab's reload after the sync runs from the event loop.
        while (store.loading() || w.app->sync().syncing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        while (store.loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        calls = w.app->gateway().engineCalls() - before;
        bench.PauseTiming();
        orExit(done(w.app->requests().untrack(keyword, appID)), "the removal");
        bench.ResumeTiming();
    }
    store.stop();
    bench.counters["round_trips"] = double(calls);
    // The same calls whatever the number of keywords: no list is split into batches.
    auto &counted = Bench::shared<std::map<int, std::int64_t>>();
    counted[int(bench.range(0))] = calls;
    if (counted.size() > 1 && counted.begin()->second != calls)
        bench.SkipWithError("the round trips grow with the keywords");
}
BENCHMARK(BM_AddThenSync)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
