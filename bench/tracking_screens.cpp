// The tracking tab drawn with 5,000 tracked keywords and a year of daily checks each: its first
// paint (the dashboard built on the kept keyword list, laid out and painted whole), one scroll
// step of the keyword table (three rows, painted) and the table's rows painted in place.
#include "BenchMain.h"
#include "EngineAPI/TrackingAPI.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/MemoryTrim.h"
#include "Tracking/TrackedKeywordsView.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingTableModel.h"
#include "Tracking/TrackingTableSection.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <memory>

namespace {

using namespace Orvane;

constexpr int keywordCount = 5000;
// ORVANE_BENCH_DAYS sets another history length (to see what grows with it).
const int dayCount = qEnvironmentVariableIsSet("ORVANE_BENCH_DAYS") ? qEnvironmentVariableIntValue("ORVANE_BENCH_DAYS") : 365;
constexpr std::int64_t appID = 100000001;


std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The process's resident size now (not its peak), whole and its anonymous part (the heap, the
// stacks and the graphics buffers, without the mapped program and libraries): "VmRSS" and
// "RssAnon" of /proc/self/status.
struct Resident {
    double whole = 0;
    double anonymous = 0;
};

Resident residentMB()
{
    Resident resident;
    std::FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        unsigned long kB = 0;
        if (std::sscanf(line, "VmRSS: %lu kB", &kB) == 1)
            resident.whole = double(kB) * 1024 / 1e6;
        else if (std::sscanf(line, "RssAnon: %lu kB", &kB) == 1)
            resident.anonymous = double(kB) * 1024 / 1e6;
    }
    if (status)
        std::fclose(status);
    return resident;
}

// ORVANE_BENCH_VARIED_TOP=1 gives each keyword top apps that change every few days (drawn from
// 200 names), where by default every check names the same three.
const bool variedTop = qEnvironmentVariableIsSet("ORVANE_BENCH_VARIED_TOP");

QByteArray topThree(int keyword, int day)
{
    if (!variedTop)
        return R"(["Lumen","Snap","Pixel"])";
    const auto name = [](int n) { return "\"Photo App " + QByteArray::number(n % 200) + '"'; };
    return '[' + name(keyword + day / 10) + ',' + name(keyword * 3 + day / 30) + ',' + name(keyword * 7) + ']';
}

QString keywordText(int index)
{
    static const QStringList words{"photo", "editor", "collage", "filter", "camera", "retouch",
                                   "blur",  "sticker", "frame",  "selfie", "beauty", "art"};
    return words[index % 12] + u' ' + words[(index / 12) % 12] + u' ' + QString::number(index);
}

// One keyword's history as the engine writes it, made when asked: like the engine's answers, the
// text is gone once the load has read it.
QByteArray historyText(int k)
{
    const QDateTime start = QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    QByteArray history = R"({"series":[{"app_id":100000001,"points":[)";
    for (int d = 0; d < dayCount; ++d) {
        const int position = 1 + (k * 7 + d * (k % 5 + 1)) % 80;
        history += (d ? "," : "") + (R"({"ts":")" + start.addDays(d).addSecs(k % 3600).toString(Qt::ISODate).toUtf8() +
                                     R"(","results_checked":100)" +
                                     (position <= 60 ? R"(,"position":)" + QByteArray::number(position) : QByteArray()) +
                                     R"(,"top3":)" + topThree(k, d) + '}');
    }
    return history + R"(]}],"volume_by_country":{"US":{"band":"medium","score":)" + QByteArray::number(k % 100) +
           R"(,"confidence":"low"}}})";
}

// The engine's answers: the full list until the fixture has loaded it once; then the list call
// fails at once, so a view that loads on showing keeps drawing the kept list.
struct Fixture {
    QTemporaryDir data;
    QByteArray watchList;
    bool answering = true;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ErrorToastCenter> toasts;

    Fixture()
    {
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        QByteArray list = R"({"keywords":[)";
        for (int k = 0; k < keywordCount; ++k)
            list += (k ? "," : "") + (R"({"app_id":"100000001","country":"US","keyword":")" + keywordText(k).toUtf8() + "\"}");
        watchList = list + "]}";
        AppState::Demo demo = [this](const QString &tool, const JSONValue::Object &arguments) {
            if (tool == QLatin1String("watch_list")) {
                if (!answering)
                    throw OrvaneError(QStringLiteral("not answering"));
                return JSONValue::parse(watchList);
            }
            if (tool == QLatin1String("get_keyword_history"))
                return TrackingAPI::historyAnswer(arguments, [this](const QString &keyword) {
                    return JSONValue::parse(historyText(keyword.section(u' ', 2).toInt()));
                });
            return JSONValue::object({});
        };
        const std::size_t heapBefore = heapInUse();
        UserDefaults::standard()->set("myApps", JSONValue(JSONValue::Array{
            SavedApp{appID, "Lumen", "Lumen Labs", std::nullopt, std::nullopt}.encode()}));
        UserDefaults::standard()->set("selectedAppID", JSONValue(double(appID)));
        state = std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(), data.path(),
                                           "bench.orvane.workspace", true, demo);
        toasts = std::make_unique<ErrorToastCenter>();
        for (int k = 0; k < keywordCount; ++k)
            TrackingCache::difficulty().insert(TrackingCache::key("US", keywordText(k)), k % 101);
        AppState &shown = state->appContext() ? *state->appContext() : *state;
        TrackingDashboardStore store(shown, QString(), *toasts);
        QCoro::waitFor(store.load(appID));
        if (store.items().size() != keywordCount)
            qFatal("the fixture loaded %d keywords", int(store.items().size()));
        // ORVANE_BENCH_MEMORY=1 prints what the loaded keywords hold on the heap (the engine's
        // answers made up here are not counted), then the whole live heap and the resident size
        // once the made-up answers are gone too and any trim the load asked for has ended.
        if (qEnvironmentVariableIsSet("ORVANE_BENCH_MEMORY"))
            fprintf(stderr, "%d keywords x %d days: %.1f MB on the heap, %.0f bytes a point\n", keywordCount,
                    dayCount, double(heapInUse() - heapBefore) / 1e6,
                    double(heapInUse() - heapBefore) / (double(keywordCount) * dayCount));
        answering = false;
        QElapsedTimer waited;
        waited.start();
        QCoreApplication::processEvents();
        MemoryTrim::waitForTrims();
        if (qEnvironmentVariableIsSet("ORVANE_BENCH_MEMORY"))
            fprintf(stderr, "after the load: %.1f MB live heap, %.1f MB resident (%.1f MB anonymous); "
                    "%.1f ms waited for the trim\n", double(heapInUse()) / 1e6, residentMB().whole,
                    residentMB().anonymous, double(waited.nsecsElapsed()) / 1e6);
    }

    AppState &shown() { return state->appContext() ? *state->appContext() : *state; }
};

Fixture &fixture()
{
    Fixture &made = Bench::shared<Fixture>();
    return made;
}

void BM_FirstPaint(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        TrackedKeywordsView view(f.shown(), *f.toasts);
        view.resize(1200, 1200);
        view.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage image = view.grab().toImage();
        if (view.tableSection()->model()->rowCount() != keywordCount)
            state.SkipWithError("the dashboard does not show the kept keywords");
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollStep(benchmark::State &state)
{
    Fixture &f = fixture();
    TrackedKeywordsView view(f.shown(), *f.toasts);
    view.resize(1200, 1200);
    view.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTableView &table = *view.tableSection()->table();
    QScrollBar &bar = *table.verticalScrollBar();
    for (auto _ : state) {
        // One wheel notch: three rows.
        int next = bar.value() + 3 * TrackingTableModel::rowHeight;
        if (next > bar.maximum())
            next = 0;
        bar.setValue(next);
        table.viewport()->repaint();
    }
}

// The table's rows painted again without moving: what a scroll step costs beyond the paint.
void BM_TableRepaintOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    TrackedKeywordsView view(f.shown(), *f.toasts);
    view.resize(1200, 1200);
    view.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTableView &table = *view.tableSection()->table();
    for (auto _ : state)
        table.viewport()->repaint();
}
BENCHMARK(BM_TableRepaintOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

} // namespace
