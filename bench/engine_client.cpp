// Round trips of EngineClient::call on a trivial tool, one at a time and 1,000 at once,
// against the MCP SDK's own Node client (engine_client_sdk.mjs) calling the same engine in
// the same run. Prints the C++/SDK ratios after the benchmarks, of wall time and of each
// client's own CPU per call (its whole process, not the engine's); no call may be lost.
#include "Engine/EngineClient.h"
#include "Support/BuildInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <memory>
#include <optional>

using namespace Orvane;

namespace {

constexpr int concurrentCalls = 1000;
const QString trivialTool = QStringLiteral("get_data_capabilities");

QString checkout() { return QString::fromUtf8(BuildInfo::sourceRoot); }
QString fixtures() { return checkout() + "/engine/test/fixtures/store"; }

std::optional<EngineLocator> benchEngine()
{
    const QString stage = QCoreApplication::applicationDirPath() + "/../stage/share/orvane";
    if (auto staged = EngineLocator::bundled(stage))
        return staged;
    return EngineLocator::development(EngineLocator::processEnvironment(), checkout());
}

struct Figures {
    double roundTripMicros = 0;
    double batchMillis = 0;
    qint64 lost = 0;
    // The client process's own CPU per call (user and system, every thread; the engine is a
    // child and not counted), sequential and in the 1,000-call batches.
    double roundTripCpuMicros = 0;
    double batchCpuMicros = 0;
};

// CPU this process has used so far, in microseconds: what process.cpuUsage() gives the SDK
// client.
double processCpuMicros()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval &time) { return double(time.tv_sec) * 1e6 + double(time.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

Figures g_cpp;
std::unique_ptr<EngineClient> g_client;

// Runs the event loop until the task ends; counts a failure as a lost call.
template <typename T>
bool finish(QCoro::Task<T> &&task)
{
    bool ok = false;
    bool done = false;
    QEventLoop loop;
    auto runner = [](QCoro::Task<T> task, bool *ok, bool *done, QEventLoop *loop) -> QCoro::Task<> {
        try {
            co_await task;
            *ok = true;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "call failed: %s\n", error.what());
        }
        *done = true;
        loop->quit();
    };
    runner(std::move(task), &ok, &done, &loop);
    if (!done)
        loop.exec();
    return ok;
}

QCoro::Task<int> callMany(EngineClient *client, int count)
{
    std::vector<QCoro::Task<JSONValue>> calls;
    calls.reserve(count);
    for (int i = 0; i < count; ++i)
        calls.push_back(client->call(trivialTool, {}));
    int answered = 0;
    for (auto &call : calls) {
        try {
            if (!(co_await call).isNull())
                ++answered;
        } catch (const std::exception &) {
        }
    }
    co_return answered;
}

// One coroutine awaits the calls one after another, as the SDK client's loop does (and as the
// app's stores do): no event loop of its own per call.
QCoro::Task<> callInTurn(EngineClient *client, benchmark::State *state, qint64 *calls,
                         qint64 *lost)
{
    const QString tool = trivialTool;
    for (auto _ : *state) {
        ++*calls;
        try {
            QCoro::Task<JSONValue> calling = client->call(tool, {});
            const JSONValue answer = co_await calling;
            if (answer.isNull())
                ++*lost;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "call failed: %s\n", error.what());
            ++*lost;
        }
    }
}

void BM_EngineClientRoundTrip(benchmark::State &state)
{
    QElapsedTimer clock;
    qint64 lost = 0;
    qint64 calls = 0;
    const double cpuStart = processCpuMicros();
    clock.start();
    finish(callInTurn(g_client.get(), &state, &calls, &lost));
    g_cpp.roundTripMicros = double(clock.nsecsElapsed()) / 1000.0 / double(std::max<qint64>(calls, 1));
    g_cpp.roundTripCpuMicros = (processCpuMicros() - cpuStart) / double(std::max<qint64>(calls, 1));
    g_cpp.lost += lost;
    state.counters["lost"] = double(lost);
    state.counters["process_cpu_us"] = g_cpp.roundTripCpuMicros;
}
BENCHMARK(BM_EngineClientRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_EngineClient1000Concurrent(benchmark::State &state)
{
    qint64 lost = 0;
    std::vector<double> batchTimes;
    const double cpuStart = processCpuMicros();
    for (auto _ : state) {
        int answered = 0;
        auto runner = [](EngineClient *client, int *answered) -> QCoro::Task<> {
            *answered = co_await callMany(client, concurrentCalls);
        };
        QElapsedTimer clock;
        clock.start();
        finish(runner(g_client.get(), &answered));
        batchTimes.push_back(double(clock.nsecsElapsed()) / 1e6);
        lost += concurrentCalls - answered;
    }
    g_cpp.batchCpuMicros = (processCpuMicros() - cpuStart) / double(batchTimes.size() * concurrentCalls);
    // The median, as for the SDK client: steadier on a busy machine.
    std::sort(batchTimes.begin(), batchTimes.end());
    g_cpp.batchMillis = batchTimes[batchTimes.size() / 2];
    g_cpp.lost += lost;
    state.counters["lost"] = double(lost);
    state.counters["process_cpu_us"] = g_cpp.batchCpuMicros;
}
BENCHMARK(BM_EngineClient1000Concurrent)->Unit(benchmark::kMillisecond)->MinTime(2.0);

std::optional<Figures> sdkFigures(const EngineLocator &engine, const QString &home,
                                  int rounds = 5000, int batches = 30, int warmUp = 200)
{
    QProcess node;
    node.setProgram(engine.node);
    node.setArguments({"--no-warnings", checkout() + "/bench/engine_client_sdk.mjs", engine.node,
                       engine.server, home, fixtures(), QString::number(rounds),
                       QString::number(concurrentCalls), QString::number(batches),
                       QString::number(warmUp)});
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start();
    if (!node.waitForFinished(600000) || node.exitCode() != 0)
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    return Figures{json["roundTripMicros"].toDouble(), json["batchMillis"].toDouble(),
                   qint64(json["lost"].toDouble()), json["roundTripCpuMicros"].toDouble(),
                   json["batchCpuMicros"].toDouble()};
}

struct PerCall {
    double wallMicros = 0;
    double cpuMicros = 0;
};

// Wall and process CPU microseconds per sequential round trip over `rounds` calls.
PerCall sequentialMicros(int rounds)
{
    QElapsedTimer clock;
    const double cpuStart = processCpuMicros();
    clock.start();
    auto run = [](EngineClient *client, int rounds) -> QCoro::Task<> {
        const QString tool = trivialTool;
        for (int i = 0; i < rounds; ++i) {
            QCoro::Task<JSONValue> calling = client->call(tool, {});
            const JSONValue answer = co_await calling;
            if (answer.isNull())
                ++g_cpp.lost;
        }
    };
    if (!finish(run(g_client.get(), rounds)))
        ++g_cpp.lost;
    return {double(clock.nsecsElapsed()) / 1000.0 / rounds, (processCpuMicros() - cpuStart) / rounds};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir data;
    qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
    const auto engine = benchEngine();
    if (!engine) {
        std::fprintf(stderr, "engine_client: the project's engine was not found\n");
        return 1;
    }
    g_client = std::make_unique<EngineClient>(*engine, 240, [] {
        return EngineLocator::Environment{{"ASO_STORE_FIXTURES", fixtures()}};
    });
    // Start and warm the engine outside the measured loops.
    for (int i = 0; i < 200; ++i)
        finish(g_client->call(trivialTool, {}));

    // The SDK client runs before and after ours and keeps its better figures, so a busy
    // machine cannot flatter the C++ client.
    QTemporaryDir sdkHome;
    auto sdk = sdkFigures(*engine, sdkHome.path());
    benchmark::RunSpecifiedBenchmarks();
    QTemporaryDir sdkHomeAfter;
    if (const auto after = sdkFigures(*engine, sdkHomeAfter.path()); sdk && after) {
        sdk->roundTripMicros = std::min(sdk->roundTripMicros, after->roundTripMicros);
        sdk->batchMillis = std::min(sdk->batchMillis, after->batchMillis);
        sdk->roundTripCpuMicros = std::min(sdk->roundTripCpuMicros, after->roundTripCpuMicros);
        sdk->batchCpuMicros = std::min(sdk->batchCpuMicros, after->batchCpuMicros);
        sdk->lost += after->lost;
    }
    if (!sdk) {
        std::fprintf(stderr, "engine_client: the SDK client run failed\n");
        return 1;
    }
    std::printf("\n%-28s %12s %12s %8s\n", "", "C++ client", "SDK client", "ratio");
    std::printf("%-28s %9.1f us %9.1f us %8.2f\n", "round trip (sequential)", g_cpp.roundTripMicros,
                sdk->roundTripMicros, g_cpp.roundTripMicros / sdk->roundTripMicros);
    std::printf("%-28s %9.1f us %9.1f us %8.2f\n", "  CPU per call (sequential)", g_cpp.roundTripCpuMicros,
                sdk->roundTripCpuMicros, g_cpp.roundTripCpuMicros / sdk->roundTripCpuMicros);
    // The sequential figures again, in turns: a short run of the SDK client, then as many
    // calls of ours, five times over. The load of a shared machine changes within seconds,
    // so each pair's ratio is taken in the same moments and the median ratio printed. The SDK
    // client's engine is new each time: it is warmed with as many calls as ours had before.
    if (g_client) {
        constexpr int pairs = 5;
        constexpr int rounds = 3000;
        std::vector<double> cppTimes, sdkTimes, ratios, cppCpu, sdkCpu, cpuRatios;
        for (int pair = 0; pair < pairs; ++pair) {
            QTemporaryDir home;
            const auto sdkRun = sdkFigures(*engine, home.path(), rounds, 0, 20000);
            if (!sdkRun)
                break;
            sdk->lost += sdkRun->lost;
            const PerCall ours = sequentialMicros(rounds);
            cppTimes.push_back(ours.wallMicros);
            sdkTimes.push_back(sdkRun->roundTripMicros);
            ratios.push_back(ours.wallMicros / sdkRun->roundTripMicros);
            cppCpu.push_back(ours.cpuMicros);
            sdkCpu.push_back(sdkRun->roundTripCpuMicros);
            cpuRatios.push_back(ours.cpuMicros / sdkRun->roundTripCpuMicros);
        }
        if (!ratios.empty()) {
            std::printf("%-28s %9.1f us %9.1f us %8.2f  (%d pairs in turn, medians; ratios %.2f-%.2f)\n",
                        "round trip, in turns", median(cppTimes), median(sdkTimes), median(ratios),
                        int(ratios.size()), *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()));
            std::printf("%-28s %9.1f us %9.1f us %8.2f  (ratios %.2f-%.2f)\n", "  CPU per call, in turns",
                        median(cppCpu), median(sdkCpu), median(cpuRatios),
                        *std::min_element(cpuRatios.begin(), cpuRatios.end()),
                        *std::max_element(cpuRatios.begin(), cpuRatios.end()));
        }
    }
    std::printf("%-28s %9.1f ms %9.1f ms %8.2f\n", "1,000 concurrent (median)", g_cpp.batchMillis,
                sdk->batchMillis, g_cpp.batchMillis / sdk->batchMillis);
    std::printf("%-28s %9.1f us %9.1f us %8.2f\n", "  CPU per call (concurrent)", g_cpp.batchCpuMicros,
                sdk->batchCpuMicros, g_cpp.batchCpuMicros / sdk->batchCpuMicros);
    std::printf("%-28s %12lld %12lld\n", "calls lost", static_cast<long long>(g_cpp.lost),
                static_cast<long long>(sdk->lost));
    g_client.reset();
    benchmark::Shutdown();
    return g_cpp.lost == 0 && sdk->lost == 0 ? 0 : 1;
}
