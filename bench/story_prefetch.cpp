// The whole first-run story fetch of the recorded app against the project's engine over the
// recorded store answers: wall time per story, and which call was the slowest. A story whose
// calls ran one after another would take about the sum of its calls; side by side it takes
// about its longest chain.
#include "Engine/EngineClient.h"
#include "EngineOnboarding/EngineOnboarding.h"
#include "OnboardingStory/OnboardingPrefetch.h"
#include "Support/BuildInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

using namespace Orvane;

namespace {

QString checkout() { return QString::fromUtf8(BuildInfo::sourceRoot); }

// Prefers the engine staged next to the binary and falls back to the one in the checkout; main
// gives up when the result is empty. It needs the QCoreApplication to exist, since the staged path
// starts from applicationDirPath().
std::optional<EngineLocator> benchEngine()
{
    const QString stage = QCoreApplication::applicationDirPath() + "/../stage/share/orvane";
    if (auto staged = EngineLocator::bundled(stage))
        return staged;
    return EngineLocator::development(EngineLocator::processEnvironment(), checkout());
}

// Times every call it passes on.
class TimedEngine final : public OnboardingEngine {
public:
    explicit TimedEngine(std::shared_ptr<OnboardingEngine> inner) : m_inner(std::move(inner)) {}

    struct Slowest {
        QString tool;
        double millis = 0;
    };
    Slowest slowest;
    // Calls that overlap each add their full time, so this sum can be well above the story's wall
    // time; the gap shows how much ran side by side.
    double summedMillis = 0;

    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments,
                                CancellationToken cancellation) override
    {
        QElapsedTimer clock;
        clock.start();
        // Kept before `tool` is moved into the inner call, as the slowest record needs the name
        // afterwards.
        const QString name = tool;
        QCoro::Task<JSONValue> calling = m_inner->call(std::move(tool), std::move(arguments), cancellation);
        // An exception from the inner call leaves through this line, so a failed call is passed on
        // to the caller but enters neither the sum nor the slowest record.
        JSONValue answer = co_await calling;
        const double millis = double(clock.nsecsElapsed()) / 1e6;
        summedMillis += millis;
        if (millis > slowest.millis)
            slowest = {name, millis};
        co_return answer;
    }

private:
    std::shared_ptr<OnboardingEngine> m_inner;
};

std::unique_ptr<EngineClient> g_client;

void settle(OnboardingPrefetch &prefetch)
{
    bool done = false;
    QEventLoop loop;
    // The coroutine takes pointers to settle's locals, which stay valid because settle returns
    // only once `done` is set and the loop has ended.
    auto waiting = [](OnboardingPrefetch *prefetch, bool *done, QEventLoop *loop) -> QCoro::Task<> {
        QCoro::Task<> settling = prefetch->waitUntilSettled();
        co_await settling;
        *done = true;
        loop->quit();
    };
    waiting(&prefetch, &done, &loop);
    // If the prefetch has already settled, the coroutine finishes before this line and its quit()
    // reaches a loop that isn't running, which has no effect. Entering exec() then would wait
    // forever.
    if (!done)
        loop.exec();
}

void BM_WholeStory(benchmark::State &state)
{
    const OnboardingApp app(100000001, "walk", "", std::nullopt, "US", false);
    TimedEngine::Slowest slowest;
    double summed = 0;
    qint64 fallbacks = 0;
    for (auto _ : state) {
        // The timer and the prefetch are new in each round, so no story starts with the previous
        // one's cards or times; only the client is shared.
        auto timed = std::make_shared<TimedEngine>(std::make_shared<EngineOnboarding>(g_client.get()));
        OnboardingPrefetch prefetch(timed, OnboardingPrefetch::defaultTimeout);
        prefetch.start(app);
        settle(prefetch);
        if (timed->slowest.millis > slowest.millis)
            slowest = timed->slowest;
        summed += timed->summedMillis;
        for (OnboardingCard card : allOnboardingCards())
            fallbacks += prefetch.snapshot().hasData(card) ? 0 : 1;
    }
    state.counters["slowest_call_ms"] = slowest.millis;
    // kAvgIterations divides by the number of rounds: 900 ms over 3 rounds shows as 300. The
    // slowest call is instead the maximum over all rounds, not an average.
    state.counters["calls_summed_ms"] = benchmark::Counter(summed, benchmark::Counter::kAvgIterations);
    state.counters["fallback_cards"] = benchmark::Counter(double(fallbacks), benchmark::Counter::kAvgIterations);
    state.SetLabel(("slowest: " + slowest.tool).toStdString());
}
// Wall time is used because this thread mostly waits in the event loop, and its CPU time would
// leave that waiting out.
BENCHMARK(BM_WholeStory)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir data;
    qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
    const auto engine = benchEngine();
    if (!engine) {
        std::fprintf(stderr, "story_prefetch: the project's engine was not found\n");
        return 1;
    }
    g_client = std::make_unique<EngineClient>(*engine, 240, [] {
        return EngineLocator::Environment{
            {"ASO_STORE_FIXTURES", checkout() + "/engine/test/fixtures/store"}};
    });
    benchmark::RunSpecifiedBenchmarks();
    // The client is stopped and destroyed here, while the application object and the temporary
    // data directory still exist; as a global it would otherwise outlive both.
    g_client->stop();
    g_client.reset();
    return 0;
}
