// The competitor change timeline with 500 and 5,000 recorded events: from the store's answer to
// the first painted frame, inside a scrolling page as the app shows it (cards made only near the
// view) and outside any scrolling viewport (every event made as a card, as the timeline did
// before), and one wheel step in the page. One event shows what the timeline costs besides
// its cards.
#include "BenchMain.h"
#include "Competitors/CompetitorEventCard.h"
#include "Competitors/CompetitorTimeline.h"
#include "Competitors/CompetitorTimelineStore.h"
#include "Kit/PageScroll.h"
#include "State/AppState.h"
#include "State/EngineGateway.h"
#include "Storage/UserDefaults.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace Orvane;


// A mix of what syncs record: long descriptions (word comparisons with "Show full text"),
// subtitles, prices on one line and screenshot sets without images.
JSONValue eventsAnswer(int count)
{
    const QString description = QStringLiteral(
        "Track every run, walk and ride with precise GPS, live pace and heart rate zones. Plan your week with "
        "adaptive training plans, join monthly challenges with friends and see your progress in clear charts. "
        "Sync with your watch and export workouts whenever you like.");
    JSONValue::Array events;
    for (int i = 0; i < count; ++i) {
        JSONValue::Object event{{"id", JSONValue(std::int64_t(i + 1))},
                                {"app_id", JSONValue(std::int64_t(200000000 + i % 40))},
                                {"name", QStringLiteral("Rival %1").arg(i % 40)},
                                {"ts", QStringLiteral("2026-11-%1T08:00:00Z").arg(1 + i % 28, 2, 10, QChar(u'0'))},
                                {"country", "US"}};
        switch (i % 10) {
        case 0: case 1: case 2: case 3:
            event["field"] = "description";
            event["before"] = description;
            event["after"] = description + QStringLiteral(" Now with sleep tracking %1.").arg(i);
            break;
        case 4: case 5: case 6:
            event["field"] = "subtitle";
            event["before"] = "Run tracker and coach";
            event["after"] = QStringLiteral("Run tracker, coach and plans %1").arg(i);
            break;
        case 7: case 8:
            event["field"] = "price";
            event["before"] = "0.99";
            event["after"] = "1.99";
            break;
        default:
            event["field"] = "screenshots";
            event["before"] = JSONValue::array({});
            event["after"] = JSONValue::array({});
            break;
        }
        events.push_back(JSONValue(std::move(event)));
    }
    return JSONValue::object({{"events", JSONValue(std::move(events))}});
}

QCoro::Task<JSONValue> answerWith(JSONValue answer, EngineCall call)
{
    if (call.tool == QLatin1String("watch_list"))
        co_return JSONValue::object({{"apps", JSONValue::array({})}, {"keywords", JSONValue::array({})}});
    co_return answer;
}

struct Fixture {
    QTemporaryDir data;
    std::unique_ptr<AppState> state;

    Fixture()
    {
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        AppState::Demo demo = [](const QString &, const JSONValue::Object &) { return JSONValue::object({}); };
        state = std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(), data.path(),
                                           "bench.orvane.workspace", true, demo);
    }
};

Fixture &fixture()
{
    Fixture &made = Bench::shared<Fixture>();
    return made;
}

void settle(const std::function<bool()> &done)
{
    for (int i = 0; i < 1000 && !done(); ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One timeline loaded with `count` events and painted, in a page of 760 x 900 or on its own.
void showTimeline(benchmark::State &state, bool inPage)
{
    Fixture &f = fixture();
    const int count = int(state.range(0));
    const JSONValue answer = eventsAnswer(count);
    for (auto _ : state) {
        f.state->gateway().setStandIn([answer](EngineCall call) { return answerWith(answer, call); });
        auto *store = new CompetitorTimelineStore(*f.state, 200000001, false);
        std::unique_ptr<QWidget> top;
        auto *timeline = new CompetitorTimeline(*f.state, store);
        if (inPage) {
            auto *page = new PageScroll(16);
            page->column()->addWidget(timeline);
            top.reset(page);
        } else {
            top.reset(timeline);
        }
        top->resize(760, 900);
        top->show();
        settle([&] { return !store->loading() && store->events().size() == count && !timeline->cards().isEmpty(); });
        const QImage image = top->grab().toImage();
        benchmark::DoNotOptimize(image.bits());
        state.counters["cards"] = double(timeline->cards().size());
        state.PauseTiming();
        top.reset();
        state.ResumeTiming();
    }
}

void BM_ShownInPage(benchmark::State &state) { showTimeline(state, true); }
void BM_EveryCardMade(benchmark::State &state) { showTimeline(state, false); }

// One wheel step (120 pixels) down the page, painted, with the event loop's idle turns between
// steps left out of the time, as they come between a user's steps: the cards that come near are
// made in those turns.
void BM_ScrollStep(benchmark::State &state)
{
    Fixture &f = fixture();
    const JSONValue answer = eventsAnswer(int(state.range(0)));
    f.state->gateway().setStandIn([answer](EngineCall call) { return answerWith(answer, call); });
    auto *store = new CompetitorTimelineStore(*f.state, 200000001, false);
    PageScroll page(16);
    auto *timeline = new CompetitorTimeline(*f.state, store);
    page.column()->addWidget(timeline);
    page.resize(760, 900);
    page.show();
    settle([&] { return !store->loading() && store->events().size() == state.range(0) && !timeline->cards().isEmpty(); });
    QScrollBar &bar = *page.verticalScrollBar();
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int next = bar.value() + 120;
        if (next > bar.maximum())
            next = 0;
        bar.setValue(next);
        page.viewport()->repaint();
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cards"] = double(timeline->cards().size());
    state.counters["slowest_ms"] = slowest;
}

BENCHMARK(BM_ShownInPage)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EveryCardMade)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrollStep)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_ShownInPage)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
