// The main of every benchmark program: the application object lives here, for the whole run,
// and what the benchmarks kept goes before it, with the settings saved and their threads joined.
// Programs built with ORVANE_BENCH_WIDGETS get a QApplication drawing offscreen.
#include "BenchMain.h"

#include "Storage/UserDefaults.h"
#include "Support/NetworkModule.h"

#include <QCoreApplication>
#ifdef ORVANE_BENCH_WIDGETS
#include <QApplication>
#endif

#include <benchmark/benchmark.h>

#include <vector>

namespace Orvane::Bench {

namespace {

std::vector<std::function<void()>> &cleanUps()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void atEnd(std::function<void()> cleanUp)
{
    cleanUps().push_back(std::move(cleanUp));
}

} // namespace Orvane::Bench

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
#ifdef ORVANE_BENCH_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(appArgc, appArgv);
#else
    QCoreApplication app(appArgc, appArgv);
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto &cleanUps = Orvane::Bench::cleanUps();
    while (!cleanUps.empty()) {
        const std::function<void()> cleanUp = std::move(cleanUps.back());
        cleanUps.pop_back();
        cleanUp();
    }
    Orvane::UserDefaults::finishSaving();
    Orvane::NetworkModule::endThreadSession();
    return 0;
}
