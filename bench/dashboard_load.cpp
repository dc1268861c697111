// The tracking tab's load and "add a keyword, then sync" against the engine over the recorded
// store answers, with 100 and 1,000 tracked keywords: engine round trips (counted by the state)
// and wall time. The histories are also read the way the tab read them before they came in one
// call (one "get_keyword_history" per keyword, all in flight at once), for comparison. The
// many-checks cases give every keyword 60 recorded checks, so the histories pass the engine's
// answer limit: round trips, the answers' characters against that limit, and the engine's peak.
#include "BenchMain.h"
#include "EngineAPI/TrackingAPI.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/BuildInfo.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingDashboardStore.h"
#include "Kit/ErrorToastCenter.h"
#include "State/Models/SavedApp.h"

#include "Engine/EngineLocator.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

#include <algorithm>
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

// The engine's answer limit (ASO_MAX_RESPONSE_CHARS, which the state does not set).
constexpr double answerLimit = 2000000;

QString checkedKeywordText(int k) { return QStringLiteral("checked idea %1").arg(k); }

// One data folder and engine per keyword count (and checks a keyword), with that many keywords
// tracked.
struct World {
    QTemporaryDir data;
    std::unique_ptr<AppState> root;
    AppState *app = nullptr;
    std::unique_ptr<ErrorToastCenter> toasts;
    int added = 0;

    explicit World(int count, int checks = 0)
    {
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        AppState::Host host;
        const QString stage = QCoreApplication::applicationDirPath() + "/../stage/share/orvane";
        if (QFileInfo::exists(stage + "/engine/server.mjs"))
            host.bundleResources = stage;
        if (checks > 0) {
            // Written before the engine starts, as a long-used watch list would have left them.
            seedChecks(host.bundleResources, count, checks);
            for (int k = 0; k < count; ++k)
                TrackingCache::difficulty().insert(TrackingCache::key("US", checkedKeywordText(k)), k % 101);
            count = 0;
        }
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
        const EngineRequests::Sender &engine = app->requests().sender();
        for (int k = 0; k < count; ++k) {
            orExit(engine.write(TrackingAPI::watchAdd, TrackingAPI::WatchTarget::keywordOf(keywordText(k), appID, "US")),
                   "watch_add");
            TrackingCache::difficulty().insert(TrackingCache::key("US", keywordText(k)), k % 101);
        }
    }

    void seedChecks(const std::optional<QString> &resources, int count, int checks) const
    {
        const std::optional<EngineLocator> engine = resources ? EngineLocator::bundled(resources)
                                                              : EngineLocator::development();
        const QString folder = data.path() + QStringLiteral("/apps/%1").arg(appID);
        QDir().mkpath(folder);
        QProcess seed;
        seed.setProcessChannelMode(QProcess::ForwardedChannels);
        seed.start(engine ? engine->node : QStringLiteral("node"),
                   {QString::fromUtf8(BuildInfo::sourceRoot) + "/bench/engine/seed-checks.mjs",
                    folder + "/aso.db", QString::number(appID), QString::number(count),
                    QString::number(checks), QStringLiteral("checked idea")});
        if (!seed.waitForFinished(600000) || seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0) {
            std::fprintf(stderr, "dashboard_load: seeding %d keywords x %d checks failed\n", count, checks);
            std::exit(1);
        }
    }
};

World &world(int count, int checks = 0)
{
    auto &worlds = Bench::shared<std::map<std::pair<int, int>, std::unique_ptr<World>>>();
    auto &made = worlds[{count, checks}];
    if (!made)
        made = std::make_unique<World>(count, checks);
    return *made;
}

// The largest resident size any child of this process (the engines) has reached, in MB.
double enginePeakMegabytes()
{
    double peak = 0;
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(thread));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromUtf8(pid.trimmed())));
            if (pid.trimmed().isEmpty() || !status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    peak = std::max(peak, line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024);
            }
        }
    }
    return peak;
}

// What one history read cost on the wire.
struct HistoryRead {
    std::int64_t calls = 0;
    // Every answer's characters, and those of the answers kept (not cut).
    double characters = 0;
    double kept = 0;
    std::int64_t keywordsAsked = 0;
    // Answers the engine cut at its limit (each then read again in smaller runs).
    std::int64_t cut = 0;
};

// The read of `keywords`' histories through the state's sender, each answer measured as it comes.
HistoryRead readHistories(World &w, const QStringList &keywords)
{
    auto read = std::make_shared<HistoryRead>();
    const EngineRequests::SenderRef door = w.app->requests().sender();
    const EngineCaller counted = [door, read](EngineCall call) -> QCoro::Task<JSONValue> {
        read->calls += 1;
        const auto asked = call.arguments.find(QStringLiteral("keywords"));
        if (asked != call.arguments.end())
            read->keywordsAsked += std::int64_t(asked->second.count());
        QCoro::Task<JSONValue> sending = door.callTool(std::move(call));
        JSONValue answer = co_await sending;
        const double size = double(answer.serialize().size());
        const bool cut = TrackingAPI::truncated(answer);
        read->characters += size;
        read->kept += cut ? 0 : size;
        read->cut += cut ? 1 : 0;
        co_return answer;
    };
    const QList<TrackedKeyword> histories =
        orExit(TrackingAPI::keywordHistories(counted, {keywords, appID, "US", 60}), "the histories");
    if (histories.size() != keywords.size() || histories.back().points.size() != 60) {
        std::fprintf(stderr, "dashboard_load: the histories came back incomplete\n");
        std::exit(1);
    }
    return *read;
}

// The histories of a watch list whose keywords have 60 checks each: the answers' characters,
// the calls they took against the fewest the answer limit allows, and the engine's peak.
void BM_ManyChecksHistories(benchmark::State &bench)
{
    const int count = int(bench.range(0));
    World &w = world(count, 60);
    QStringList keywords;
    for (int k = 0; k < count; ++k)
        keywords.append(checkedKeywordText(k));
    HistoryRead read;
    for (auto _ : bench)
        read = readHistories(w, keywords);
    bench.counters["round_trips"] = double(read.calls);
    bench.counters["fewest_round_trips"] = std::ceil(read.kept / answerLimit);
    bench.counters["answer_mb"] = read.characters / 1e6;
    bench.counters["keywords_asked"] = double(read.keywordsAsked);
    bench.counters["cut_answers"] = double(read.cut);
    bench.counters["engine_peak_mb"] = enginePeakMegabytes();
}
BENCHMARK(BM_ManyChecksHistories)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tab's whole load over the same watch lists.
void BM_ManyChecksLoad(benchmark::State &bench)
{
    World &w = world(int(bench.range(0)), 60);
    TrackingDashboardStore store(*w.app, QString(), *w.toasts);
    std::int64_t calls = 0;
    for (auto _ : bench) {
        const std::int64_t before = w.app->gateway().engineCalls();
        orExit(done(store.load(appID)), "the load");
        calls = w.app->gateway().engineCalls() - before;
    }
    bench.counters["round_trips"] = double(calls);
    bench.counters["engine_peak_mb"] = enginePeakMegabytes();
    if (store.items().size() != bench.range(0))
        bench.SkipWithError("the tab did not load every keyword");
}
BENCHMARK(BM_ManyChecksLoad)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    const EngineRequests::SenderRef engine = w.app->requests().sender();
    for (auto _ : bench) {
        if (!perKeyword) {
            benchmark::DoNotOptimize(orExit(engine.call(TrackingAPI::keywordHistories, {keywords, appID, "US", 60}),
                                            "the histories"));
            continue;
        }
        auto all = [](EngineRequests::SenderRef engine, QStringList keywords) -> QCoro::Task<QList<TrackedKeyword>> {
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

// Add-then-sync over 1,000 keywords of 60 checks each. Its two history reads are the only calls
// that grow with the answers: "history_calls" is one read's calls over the histories as the
// sync left them, "fewest_history_calls" the fewest the answer limit allows for them.
void BM_AddThenSyncManyChecks(benchmark::State &bench)
{
    const int count = int(bench.range(0));
    World &w = world(count, 60);
    QStringList keywords;
    for (int k = 0; k < count; ++k)
        keywords.append(checkedKeywordText(k));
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
        while (store.loading() || w.app->sync().syncing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        while (store.loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        calls = w.app->gateway().engineCalls() - before;
        bench.PauseTiming();
        orExit(done(w.app->requests().untrack(keyword, appID)), "the removal");
        // The tab reloads after the removal too; over answers this size that reload would
        // still be running when the next add starts, and be counted with it.
        QCoreApplication::processEvents();
        while (store.loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        bench.ResumeTiming();
    }
    store.stop();
    // Measured on what the reads after a sync find: the sync's own checks of every keyword.
    const HistoryRead read = readHistories(w, keywords);
    bench.counters["round_trips"] = double(calls);
    bench.counters["history_calls"] = double(read.calls);
    bench.counters["fewest_history_calls"] = std::ceil(read.kept / answerLimit);
    bench.counters["cut_answers"] = double(read.cut);
}
BENCHMARK(BM_AddThenSyncManyChecks)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
