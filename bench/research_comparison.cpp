// One keyword comparison of the research screen: the search term and 20 related searches in one
// "analyze_keywords_bulk" batch against the engine over the recorded store answers. The engine's
// part (the batch call alone, timed on the client from sending to the decoded answer) and the
// application's part (the store's run around it: the gateway's bookkeeping, decoding the rows,
// the counts and kept values, and the table's sort) are measured apart, then together.
#include "BenchMain.h"
#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/BuildInfo.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace Orvane;

constexpr int relatedCount = 20;
// Each cold run asks about keywords the engine has not analysed yet.
constexpr int coldRuns = 12;

// No minimum pause: only the work is timed.
class ImmediateClock final : public Clock {
public:
    QCoro::Task<> sleep(std::chrono::milliseconds, CancellationToken) override { co_return; }
};


QString seed(int run) { return QStringLiteral("habit tracker %1").arg(run); }

QStringList keywordsOf(int run)
{
    QStringList keywords{seed(run)};
    for (int index = 0; index < relatedCount; ++index)
        keywords.append(seed(run) + QStringLiteral(" idea %1").arg(index));
    return keywords;
}

// The recorded store answers, plus the search field's suggestions for every run's search term.
void writeFixtures(const QString &into)
{
    const QString source = QString::fromUtf8(BuildInfo::sourceRoot) + "/engine/test/fixtures/store";
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = into + file.mid(source.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
    QDir().mkpath(into + "/hints/US");
    for (int run = 0; run < 2 * coldRuns + 2; ++run) {
        JSONValue::Array hints;
        for (const QString &keyword : keywordsOf(run).mid(1))
            hints.push_back(JSONValue::object({{"term", keyword}}));
        QFile file(into + "/hints/US/" + seed(run) + ".json");
        if (file.open(QIODevice::WriteOnly))
            file.write(JSONValue::object({{"hints", JSONValue(std::move(hints))}}).serialize());
    }
}

JSONValue::Object comparisonArguments(int run)
{
    JSONValue::Array keywords;
    for (const QString &keyword : keywordsOf(run))
        keywords.push_back(JSONValue(keyword));
    return {{"keywords", JSONValue(std::move(keywords))}, {"country", JSONValue("US")}, {"top_n", JSONValue(10)}};
}

// The batch call's answer; a failure ends the program (waitFor would never return from a task
// that throws).
JSONValue compare(AppState &state, JSONValue::Object arguments)
{
    auto guarded = [](AppState *state, JSONValue::Object arguments) -> QCoro::Task<std::optional<JSONValue>> {
        try {
            const QString tool = QStringLiteral("analyze_keywords_bulk");
            const QString operation = QStringLiteral("keywords");
            EngineCall call{tool, arguments, CancellationToken(), operation};
            co_return co_await state->requests().sender().callTool(std::move(call));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "research_comparison: the batch failed: %s\n", error.what());
            co_return std::nullopt;
        }
    };
    const std::optional<JSONValue> answer = QCoro::waitFor(guarded(&state, std::move(arguments)));
    if (!answer)
        std::exit(1);
    return *answer;
}

struct World {
    QTemporaryDir data;
    QTemporaryDir fixtures;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ErrorToastCenter> toasts;
    // A recorded answer of the engine, for the stand-in of the application's part.
    std::optional<JSONValue> answer;
    int nextRun = 0;

    World()
    {
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        writeFixtures(fixtures.path());
        AppState::Host host;
        const QString stage = QCoreApplication::applicationDirPath() + "/../stage/share/orvane";
        if (QFileInfo::exists(stage + "/engine/server.mjs"))
            host.bundleResources = stage;
        host.engineExtras = {{"ASO_STORE_FIXTURES", fixtures.path()}};
        state = std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(), data.path(),
                                           "bench.orvane.workspace", true, AppState::Demo{}, host);
        toasts = std::make_unique<ErrorToastCenter>(std::make_shared<ImmediateClock>());
        // Starts the engine outside the measured runs; the answer is kept for the stand-in.
        answer = compare(*state, comparisonArguments(nextRun++));
    }
};

World &world()
{
    World &made = Bench::shared<World>();
    return made;
}

double secondsOf(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e9; }

// The engine's part: the batch call alone, as the store makes it, on keywords not analysed yet.
void BM_EngineCold(benchmark::State &bench)
{
    World &w = world();
    for (auto _ : bench) {
        const JSONValue::Object arguments = comparisonArguments(w.nextRun++);
        QElapsedTimer timer;
        timer.start();
        const JSONValue answer = compare(*w.state, arguments);
        bench.SetIterationTime(secondsOf(timer));
        if (answer["keywords"].count() != std::size_t(relatedCount + 1))
            bench.SkipWithError("the engine did not analyse every keyword");
    }
}
BENCHMARK(BM_EngineCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(coldRuns);

// The same keywords again: the engine answers from the analyses it keeps, so this is mostly
// the batch's own cost (pipe, JSON both ways, progress).
void BM_EngineWarm(benchmark::State &bench)
{
    World &w = world();
    const JSONValue::Object arguments = comparisonArguments(0);
    for (auto _ : bench) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(compare(*w.state, arguments));
        bench.SetIterationTime(secondsOf(timer));
    }
}
BENCHMARK(BM_EngineWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The application's part: the store's whole comparison over a stand-in that hands back the
// recorded answer at once, then the table's rows in the initial order and after a header click.
void BM_Application(benchmark::State &bench)
{
    World &w = world();
    const JSONValue recorded = *w.answer;
    AppState::Demo demo = [&recorded](const QString &tool, const JSONValue::Object &) {
        if (tool == QLatin1String("analyze_keywords_bulk"))
            return recorded;
        JSONValue::Array related;
        for (const QString &keyword : keywordsOf(0).mid(1))
            related.push_back(JSONValue::object({{"keyword", keyword}}));
        return JSONValue::object({{"suggestions", JSONValue(std::move(related))}});
    };
    AppState standIn(nullptr, std::nullopt, UserDefaults::standard(), w.data.path(), "bench.orvane.workspace",
                     false, demo);
    KeywordDiscoverStore store(standIn, *w.toasts, std::make_shared<ImmediateClock>());
    store.setQuery(seed(0));
    QCoro::waitFor(store.analyze());
    for (auto _ : bench) {
        QCoro::waitFor(store.compareAll());
        benchmark::DoNotOptimize(store.sortedBulk());
        store.setBulkSort(BulkSort::clicked(store.bulkSort(), BulkSort::Key::Keyword));
        benchmark::DoNotOptimize(store.sortedBulk());
    }
    if (store.bulk().size() != relatedCount + 1)
        bench.SkipWithError("the stand-in's rows did not arrive");
}
BENCHMARK(BM_Application)->Unit(benchmark::kMicrosecond);

// Both together: the store's comparison against the engine, on keywords not analysed yet.
void BM_WholeComparisonCold(benchmark::State &bench)
{
    World &w = world();
    KeywordDiscoverStore store(*w.state, *w.toasts, std::make_shared<ImmediateClock>());
    for (auto _ : bench) {
        bench.PauseTiming();
        store.setQuery(seed(w.nextRun++));
        QCoro::waitFor(store.analyze());
        bench.ResumeTiming();
        QCoro::waitFor(store.compareAll());
        benchmark::DoNotOptimize(store.sortedBulk());
    }
    if (store.bulk().size() != relatedCount + 1 || store.comparisonKeywords().size() != relatedCount + 1)
        bench.SkipWithError("the comparison did not cover 21 keywords");
}
BENCHMARK(BM_WholeComparisonCold)->Unit(benchmark::kMillisecond)->Iterations(coldRuns);

} // namespace
