// One poll of the Scheduled Tasks page with 20 tasks: the engine's answers decoded into the
// page's state and the page drawn from it, once when nothing changed since the last poll and
// once when every task's next run moved. The engine answers at once, so only the app's own
// time is measured (target: under 5 ms a poll).
#include "BenchMain.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Tasks/ScheduledTasksStore.h"
#include "Tasks/ScheduledTasksView.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Orvane;

constexpr int taskCount = 20;


JSONValue tasks(int shift)
{
    JSONValue::Array list;
    for (int t = 0; t < taskCount; ++t) {
        // Task t runs t + shift minutes after 09:00 UTC: with shift 0, task 2 is due at 09:02, and
        // with shift 1 at 09:03. Raising shift by one therefore changes this field in each task
        // and nothing else.
        const QString next = QDateTime(QDate(2026, 12, 21), QTime(9, 0), Qt::UTC).addSecs(60 * (t + shift)).toString(Qt::ISODate);
        list.push_back(JSONValue::parse(QStringLiteral(
            R"({"id": "task_%1", "name": "Task %1", "enabled": true, "next_run_at": "%2",
                "last_run": {"id": "run_%1", "status": "%3"},
                "definition": {"trigger": {"kind": "schedule", "every_minutes": 1440},
                               "steps": [{"id": "research", "type": "engine", "tool": "watch_sync"},
                                         {"id": "suggest", "type": "ai"}, {"id": "notify", "type": "notify"}],
                               "inputs": {"country": "US", "locale": "en-US"}}})")
                                            .arg(t)
                                            .arg(next, t % 3 ? QStringLiteral("succeeded") : QStringLiteral("failed"))));
    }
    return JSONValue::object({{"workflows", JSONValue(std::move(list))}});
}

JSONValue runs()
{
    JSONValue::Array list;
    for (int r = 0; r < 10; ++r) {
        list.push_back(JSONValue::parse(QStringLiteral(
            R"({"id": "run_%1", "workflow_id": "task_0", "status": "succeeded", "created_at": "2026-12-18T09:00:00Z",
                "steps": [{"step_id": "research", "status": "succeeded", "output": {"notice": "Checked 40 keywords."}}]})")
                                            .arg(r)));
    }
    return JSONValue::object({{"runs", JSONValue(std::move(list))}});
}

struct Fixture {
    QTemporaryDir data;
    int shift = 0;
    std::unique_ptr<AppState> state;
    ScheduledTasksView *view = nullptr;
    std::unique_ptr<ScheduledTasksView> owner;

    Fixture()
    {
        // Both variables are set before UserDefaults and AppState are first used below, and point
        // into the temporary directory.
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        // Parsed once and captured by value, so answering a history call costs no JSON parsing
        // during a poll.
        const JSONValue history = runs();
        AppState::Host host;
        host.engineStandIn = [this, history](EngineCall call) -> QCoro::Task<JSONValue> {
            if (call.tool == QLatin1String("list_workflows"))
                co_return tasks(shift);
            // This test must come before the next one, which matches the same tool without looking
            // at its arguments. Any run_id gets run_0; a call without one gets the whole list.
            if (call.tool == QLatin1String("get_workflow_run") && call.arguments.contains(QStringLiteral("run_id")))
                co_return JSONValue::object({{"run", history["runs"][0]}});
            if (call.tool == QLatin1String("get_workflow_run"))
                co_return history;
            // Any other tool gets an empty object rather than an error.
            co_return JSONValue::object({});
        };
        state = std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(), data.path(),
                                           "bench.orvane.workspace", true, AppState::Demo{}, std::move(host));
        ScheduledTasksStore::Platform platform;
        platform.deliverNotifications = []() -> QCoro::Task<> { co_return; };
        // A fixed clock two days before the first next run, so whatever the store works out from
        // the current time doesn't depend on the day the benchmark runs.
        platform.now = [] { return QDateTime(QDate(2026, 12, 19), QTime(8, 0)); };
        auto *store = new ScheduledTasksStore(*state, platform);
        owner = std::make_unique<ScheduledTasksView>(*state, store);
        view = owner.get();
        view->resize(1200, 800);
        // The first load and the events it posts are finished here, so the timed polls start from
        // a page that already holds its tasks.
        QCoro::waitFor(view->store().refresh());
        QCoreApplication::processEvents();
    }

    // waitFor returns when the refresh has ended, but work the widgets posted for later is still
    // queued. Delivering it here counts it in the poll that caused it, not in the next one.
    void poll()
    {
        QCoro::waitFor(view->store().refresh());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

Fixture &fixture()
{
    Fixture &made = Bench::shared<Fixture>();
    return made;
}

void BM_PollNothingNew(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.poll();
    // Checked once after the loop: a refresh that left the page without its 20 tasks would
    // otherwise be reported as a very fast poll.
    if (f.view->store().workflows().size() != taskCount)
        state.SkipWithError("the page does not hold the tasks");
}
BENCHMARK(BM_PollNothingNew)->Unit(benchmark::kMillisecond);

void BM_PollEveryTaskMoved(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        ++f.shift;
        f.poll();
    }
}
BENCHMARK(BM_PollEveryTaskMoved)->Unit(benchmark::kMillisecond);

} // namespace
