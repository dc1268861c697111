// From process start to the first painted main window (offscreen): the application's start
// against a bare QMainWindow program started the same way, and against a plain window drawing
// as much text in the same fonts. Each repetition starts a fresh
// process and stops the clock when it reports its first frame; the settings and data folders
// are shared by the repetitions (a first, untimed run makes them), as for a user who has opened
// the app before.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

QString benchDirectory()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

class Home {
public:
    Home()
    {
        QDir().mkpath(m_dir.filePath("config/Orvane"));
        // The first-run flow has been completed: the main view opens.
        QFile settings(m_dir.filePath("config/Orvane/app.orvane.Orvane.json"));
        settings.open(QIODevice::WriteOnly);
        settings.write(R"({"meetYourAppTourComplete":true,"appTourVisited":true})");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        environment.insert("HOME", m_dir.path());
        environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        environment.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        environment.insert("XDG_CACHE_HOME", m_dir.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", m_dir.path());
        environment.insert("ORVANE_DATA_DIR", m_dir.filePath("data/Orvane"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

private:
    QTemporaryDir m_dir;
};

// Starts the program and returns the seconds until it printed its first frame.
double timeToFirstPaint(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const auto start = std::chrono::steady_clock::now();
    process.start(program, {});
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(30000))
            throw std::runtime_error("no first frame from " + program.toStdString());
    }
    const auto painted = std::chrono::steady_clock::now();
    if (process.readLine().trimmed() != "painted")
        throw std::runtime_error("unexpected output");
    process.waitForFinished(30000);
    return std::chrono::duration<double>(painted - start).count();
}

void firstPaint(benchmark::State &state, const char *helper)
{
    const Home home;
    const QString program = benchDirectory() + QLatin1Char('/') + QLatin1String(helper);
    timeToFirstPaint(program, home.environment());
    for (auto _ : state)
        state.SetIterationTime(timeToFirstPaint(program, home.environment()));
}

void BM_OrvaneFirstPaint(benchmark::State &state) { firstPaint(state, "orvane_first_paint"); }
void BM_BareMainWindowFirstPaint(benchmark::State &state) { firstPaint(state, "bare_first_paint"); }
void BM_TextWindowFirstPaint(benchmark::State &state) { firstPaint(state, "text_first_paint"); }

// The three programs started in turns, 30 rounds: on a shared machine the load changes between
// the separate runs above more than the figures differ, while a round's three starts see about
// the same machine. Reports the medians and Orvane's ratios to them. With
// ORVANE_FIRST_PAINT_BEFORE naming an older build's orvane_first_paint, that program takes its
// turn in each round too, so a change is measured against the build before it in one run.
void BM_InTurns(benchmark::State &state)
{
    const Home home;
    const QString directory = benchDirectory() + QLatin1Char('/');
    QStringList programs = {directory + QStringLiteral("bare_first_paint"), directory + QStringLiteral("text_first_paint"),
                            directory + QStringLiteral("orvane_first_paint")};
    const QString before = qEnvironmentVariable("ORVANE_FIRST_PAINT_BEFORE");
    if (!before.isEmpty())
        programs.append(before);
    for (const QString &program : programs)
        timeToFirstPaint(program, home.environment());
    std::vector<std::vector<double>> times(programs.size());
    for (auto _ : state) {
        for (int round = 0; round < 30; ++round)
            for (qsizetype index = 0; index < programs.size(); ++index)
                times[index].push_back(timeToFirstPaint(programs[index], home.environment()));
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2] * 1000;
    };
    const double bare = median(times[0]), text = median(times[1]), orvane = median(times[2]);
    state.counters["bare_ms"] = bare;
    state.counters["text_ms"] = text;
    state.counters["orvane_ms"] = orvane;
    state.counters["orvane_per_text"] = orvane / text;
    state.counters["orvane_per_bare"] = orvane / bare;
    if (!before.isEmpty()) {
        const double earlier = median(times[3]);
        state.counters["before_ms"] = earlier;
        state.counters["before_per_text"] = earlier / text;
        state.counters["orvane_per_before"] = orvane / earlier;
    }
}

BENCHMARK(BM_BareMainWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
BENCHMARK(BM_TextWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
BENCHMARK(BM_OrvaneFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
BENCHMARK(BM_InTurns)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
