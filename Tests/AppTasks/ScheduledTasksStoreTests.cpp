// The Scheduled Tasks page's state: loading the tasks, the selected task's runs, its latest run
// and the change a run waits on; answers for a task the user has left; the page's actions and
// its background and notification switches.
#include "AppState/StateTestSupport.h"
#include "Tasks/ScheduledTasksStore.h"
#include "TaskEngine.h"

#include <QRegularExpression>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A notification centre whose answer the test sets.
class SetCenter final : public WorkflowNotifications::Center {
public:
    // Read when isAuthorised() runs, not when the store is made, so a test can flip it between two
    // permission checks on the same store.
    bool authorised = true;
    QCoro::Task<bool> isAuthorised() override { co_return authorised; }
    // Takes the notification and drops it. The tests here count deliveries through the platform's
    // deliverNotifications hook, not through this centre.
    QCoro::Task<bool> post(WorkflowNotifications::Notification) override { co_return true; }
};

// The fixed clock of these tests, in local time: a Saturday at 8:00. Against it a run on the 19th
// reads as today, one on the 20th as tomorrow, and one on the 21st by its weekday and date.
const QDateTime now(QDate(2026, 12, 19), QTime(8, 0));

// Gives a full hour of a day in December 2026, the month of the fixed clock, so expected texts can
// be worked out by hand from `day` and `hour`.
QString at(int day, int hour)
{
    // A local time with its offset, as the engine's texts carry one.
    const QDateTime local(QDate(2026, 12, day), QTime(hour, 0));
    // Qt writes a plain local time in ISO form without an offset, so the time is first turned into
    // one with a fixed offset. In a zone one hour ahead of UTC, at(21, 9) gives
    // 2026-12-21T09:00:00+01:00; with no offset from UTC the text ends in Z.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// Builds a task record as list_workflows returns it. Without the optional arguments it is a paused
// task that has never run and has no next run.
JSONValue task(const QString &id, const QString &name, bool enabled = false,
               std::optional<QString> lastStatus = std::nullopt, std::optional<QString> next = std::nullopt)
{
    // 1440 minutes are 24 times 60, one day, which is why the schedule line of these tasks begins
    // with "Every day".
    JSONValue::Object object{{"id", JSONValue(id)}, {"name", JSONValue(name)}, {"enabled", JSONValue(enabled)},
                             {"definition", json(R"({"trigger": {"kind": "schedule", "every_minutes": 1440}})")}};
    // The next run and the last run are set to null when they are not given, so the keys are
    // present in the record either way.
    object.insert_or_assign("next_run_at", next ? JSONValue(*next) : JSONValue());
    object.insert_or_assign("last_run",
                            lastStatus ? JSONValue::object({{"status", *lastStatus}}) : JSONValue());
    return JSONValue(std::move(object));
}

// Builds a run record. Every run has the same created_at, so it is the order in which a test lists
// runs, not their time, that makes one the latest.
JSONValue run(const QString &id, const QString &workflow, const QString &status,
              std::optional<QString> changeID = std::nullopt)
{
    JSONValue::Array steps{JSONValue::object({{"step_id", "research"}, {"status", "succeeded"},
                                              {"output", JSONValue::object({{"notice", "Checked."}})}})};
    // A change id adds a second step that waits and carries the id in its output. That is where
    // the page finds the change to ask for, so a run built without one has nothing to review even
    // if its status says it waits.
    if (changeID)
        steps.push_back(JSONValue::object({{"step_id", "approve"}, {"status", "waiting"},
                                           {"output", JSONValue::object({{"change_id", *changeID}})}}));
    return JSONValue::object({{"id", id},
                              {"workflow_id", workflow},
                              {"status", status},
                              {"created_at", "2026-12-18T09:00:00Z"},
                              {"steps", JSONValue(steps)}});
}

// Runs the page's store over an engine whose answers, failures and delays the test sets. Stores
// are made inside the tests, so they are gone before the fixture members their hooks point to.
class ScheduledTasksPage : public StateTest {
protected:
    ScheduledTasksPage()
    {
        m_root = makeStandInRoot(m_engine.caller());
        m_center->authorised = true;
    }

    // Gives the store hooks that count instead of acting on the desktop. The hooks capture the
    // fixture, and `background` is a plain pointer, so both must outlive the store made from the
    // result. The poll timer is left as it is by default; the test that steps polls by hand sets
    // its own.
    ScheduledTasksStore::Platform platform(BackgroundSync *background = nullptr)
    {
        ScheduledTasksStore::Platform platform;
        platform.background = background;
        platform.notifications = m_center;
        platform.openNotificationSettings = [this] {
            ++m_settingsOpened;
            return true;
        };
        // Counts the call and finishes without suspending, so the count is already up to date when
        // an awaited refresh returns.
        platform.deliverNotifications = [this]() -> QCoro::Task<> {
            ++m_deliveries;
            co_return;
        };
        platform.now = [] { return now; };
        return platform;
    }

    // The store comes back neither refreshed nor started: a test loads it with refresh() for one
    // awaited pass, or with start() for polling. This leaves room to set up holds and failures
    // first.
    std::unique_ptr<ScheduledTasksStore> makeStore(BackgroundSync *background = nullptr)
    {
        auto store = std::make_unique<ScheduledTasksStore>(*m_root, platform(background));
        return store;
    }

    // Two tasks: "listing_improvement" waits for review (so it sorts first) on change chg_1;
    // "weekly_report" ran last.
    void twoTasks()
    {
        // The engine lists the weekly task first while the page shows the waiting one first, so a
        // test can tell the two orders apart. Tests rely on these positions: workflows[0] is the
        // weekly task and workflows[1] the listing one.
        m_engine.workflows = {task("weekly_report", "Weekly ASO report", true, "succeeded", at(21, 9)),
                              task("listing_improvement", "Listing improvement", false, "waiting_approval")};
        m_engine.runs["listing_improvement"] = {run("run_l2", "listing_improvement", "waiting_approval", "chg_1"),
                                                run("run_l1", "listing_improvement", "succeeded")};
        m_engine.runs["weekly_report"] = {run("run_w1", "weekly_report", "succeeded")};
        // The page reads a task's runs by workflow id and a single run by run id, so each listed
        // run is also filed under its own id. This has to come after the lists are filled; a run
        // added later needs its own entry, as secondReview() makes.
        for (const auto &[id, runs] : m_engine.runs)
            for (const JSONValue &record : runs)
                m_engine.fullRuns[record["id"].stringOr("")] = record;
        m_engine.changes["chg_1"] = stagedChange("chg_1", "Habit Tracker");
        // No run refers to this change yet: it is staged here for the run that secondReview()
        // adds.
        m_engine.changes["chg_2"] = stagedChange("chg_2", "Other App", 1);
    }

    // A third task whose run also waits, on change chg_2.
    void secondReview()
    {
        // Call it after twoTasks(), which stages chg_2 and assigns the whole task list. With it
        // two tasks wait, and "Keyword refresh" sorts before "Listing improvement" on the page
        // though it comes last in the engine.
        m_engine.workflows.push_back(task("keyword_refresh", "Keyword refresh", false, "waiting_approval"));
        const JSONValue waiting = run("run_k1", "keyword_refresh", "waiting_approval", "chg_2");
        m_engine.runs["keyword_refresh"] = {waiting};
        m_engine.fullRuns["run_k1"] = waiting;
    }

    // Gives no value both when nothing waits and when a run waits but its change could not be
    // read. A test that must tell these apart looks at pending() itself.
    static std::optional<QString> pendingChange(const ScheduledTasksStore &store)
    {
        if (!store.pending() || !store.pending()->change)
            return std::nullopt;
        return store.pending()->change->id;
    }

    // Made first, so it outlives the state whose engine it is.
    TaskEngine m_engine;
    std::unique_ptr<AppState> m_root;
    // Shared with the platforms handed to the stores, so setting `authorised` here changes the
    // answer of the very centre a store asks.
    std::shared_ptr<SetCenter> m_center = std::make_shared<SetCenter>();
    int m_settingsOpened = 0;
    int m_deliveries = 0;
};

// Follows one refresh from an empty store to a full page, then checks the engine calls behind it
// and the texts made from the loaded records.
TEST_F(ScheduledTasksPage, ARefreshLoadsTheTasksTheSelectionsRunsAndItsReview)
{
    twoTasks();
    auto store = makeStore();
    EXPECT_FALSE(store->loaded());
    await(store->refresh());

    EXPECT_TRUE(store->loaded());
    EXPECT_EQ(store->workflows().size(), 2u);
    // Nothing was selected before, so the refresh picks a task itself: the waiting one leads the
    // page's order although the engine lists it second.
    EXPECT_EQ(store->selected(), QString("listing_improvement")) << "the first of the list's order";
    ASSERT_EQ(store->history().size(), 2u);
    ASSERT_TRUE(store->detail());
    EXPECT_EQ((*store->detail())["id"].string(), QString("run_l2"));
    EXPECT_EQ(pendingChange(*store), QString("chg_1"));
    EXPECT_EQ(store->pending()->run["id"].string(), QString("run_l2"));
    EXPECT_EQ(store->reviewCount(), 1);
    EXPECT_EQ(store->current().value_or(JSONValue())["name"].string(), QString("Listing improvement"));
    // The listing task is paused and has no next run, which leaves the weekly one. Its run on the
    // 21st is two days after the fixed clock, past today and tomorrow, so the status line names
    // the weekday and date.
    EXPECT_EQ(store->nextRunWorkflow().value_or(JSONValue())["id"].string(), QString("weekly_report"));
    EXPECT_EQ(store->nextRunStatusText(), "Next run Mon, 21 Dec at 9:00 AM");
    EXPECT_FALSE(store->backgroundOn()) << "no background agent here";
    // The centre would answer yes, yet the flag is still false: a plain refresh() does not ask it.
    EXPECT_TRUE(store->notificationsEnabled() == false) << "permission is read by the live cycle";
    EXPECT_EQ(m_deliveries, 1) << "a listed refresh delivers the queued notifications";

    // One engine call after the other: the list, the task's runs, its latest run, the waiting
    // run and its one change.
    EXPECT_EQ(m_engine.tools(), QStringList({"list_workflows", "get_workflow_run", "get_workflow_run",
                                             "get_workflow_run", "list_changes"}));
    // The same tool serves two questions: with a workflow id it lists the task's runs, with a run
    // id it reads one run. The last call asks for the one change named in the waiting step, not
    // for the whole list of changes.
    EXPECT_EQ(m_engine.sent()[1].arguments, json(R"({"workflow_id": "listing_improvement"})"));
    EXPECT_EQ(m_engine.sent()[2].arguments, json(R"({"run_id": "run_l2"})"));
    EXPECT_EQ(m_engine.sent()[4].arguments, json(R"({"ids": ["chg_1"]})"));

    // Derived texts of the selected and the other task.
    const JSONValue weekly = m_engine.workflows[0];
    EXPECT_EQ(store->scheduleLine(weekly), "Every day · next Mon, 21 Dec at 9:00 AM");
    EXPECT_EQ(store->nextText(weekly), "next Mon 21 Dec");
    EXPECT_EQ(store->latestRun(weekly).value_or(JSONValue())["status"].string(), QString("succeeded"))
        << "another task's latest run is its last run";
    // The selected task's latest run is the full record that was loaded, so it has an id. The
    // weekly task is not selected and falls back to its last_run, which holds just a status.
    EXPECT_EQ((*store->latestRun(m_engine.workflows[1]))["id"].string(), QString("run_l2"));
}

TEST_F(ScheduledTasksPage, ShownThePagePollsAtOnce)
{
    twoTasks();
    auto store = makeStore();
    // Unlike refresh(), start() gives nothing to await: the loads go on in the event loop. The
    // wait that follows therefore asks for the review, which needs the list and the run to have
    // been read, and not for the list alone.
    store->start();
    EXPECT_TRUE(store->isPolling());
    ASSERT_TRUE(waitUntil([&] { return store->loaded() && store->pending().has_value(); }));
    EXPECT_TRUE(store->notificationsEnabled()) << "the cycle reads the permission";
    EXPECT_EQ(m_engine.tools().value(0), "list_workflows");
    store->stop();
    EXPECT_FALSE(store->isPolling());
}

// Takes the selection through each change of the engine's list: a task chosen by the user, that
// task deleted, a task with no id, and no tasks left.
TEST_F(ScheduledTasksPage, TheSelectionFollowsTheEngineList)
{
    twoTasks();
    auto store = makeStore();
    await(store->refresh());
    // select() returns before its loads are done, so the detail is waited for. The second argument
    // opens the detail in the narrow layout, which compactDetail() reports.
    store->select("weekly_report", true);
    ASSERT_TRUE(waitUntil([&] { return store->detail().has_value(); }));
    EXPECT_TRUE(store->compactDetail());
    EXPECT_FALSE(store->pending()) << "the weekly task waits on nothing";

    // Selecting the selected task again only moves the focus.
    m_engine.clear();
    store->select("weekly_report", false);
    EXPECT_TRUE(m_engine.sent().empty());
    EXPECT_EQ(store->focusedTask(), QString("weekly_report"));

    // Deleted in the engine: the next refresh takes the first of the order, and the narrow
    // layout goes back to the list.
    m_engine.workflows.erase(m_engine.workflows.begin());
    await(store->refresh());
    EXPECT_EQ(store->selected(), QString("listing_improvement"));
    EXPECT_FALSE(store->compactDetail());
    EXPECT_EQ(pendingChange(*store), QString("chg_1"));

    // A listed task without an id is selected with the empty id.
    m_engine.workflows = {json(R"({"name": "No id"})")};
    await(store->refresh());
    EXPECT_EQ(store->selected(), QString(""));
    // No runs are stored under the empty id, so no single run is read after the list of runs and
    // that list is the last call made.
    EXPECT_EQ(m_engine.sentOf("get_workflow_run").back().arguments, json(R"({"workflow_id": ""})"));

    m_engine.workflows.clear();
    await(store->refresh());
    // No selection at all, which differs from the empty id a moment ago: an empty id is a real
    // selection and its runs were asked for.
    EXPECT_EQ(store->selected(), std::nullopt);
    EXPECT_TRUE(store->history().empty());
    EXPECT_FALSE(store->detail());
    EXPECT_FALSE(store->pending());
    EXPECT_EQ(store->nextRunStatusText(), "No tasks yet");
}

// Two answers are made late in turn: first the list of the weekly task's runs, then its latest
// run. In both cases the answer lands after the listing task has loaded again and must be dropped.
TEST_F(ScheduledTasksPage, AnswersForATaskNoLongerSelectedChangeNothing)
{
    twoTasks();
    auto store = makeStore();
    await(store->refresh());

    // The weekly task's runs arrive after the user went back to the listing task.
    const Completion<> sent = m_engine.hold("get_workflow_run", JSONValue("weekly_report"));
    store->select("weekly_report", true);
    // The held call must have reached the engine before the user goes back. Otherwise the
    // selection could change before there is a request whose answer can come late.
    ASSERT_TRUE(waitUntil([&] { return sent.isDone(); }));
    store->select("listing_improvement", true);
    ASSERT_TRUE(waitUntil([&] { return pendingChange(*store).has_value(); }));
    // Released only once the listing task's review is on the page, so the weekly answer is the
    // last to land. The listing task has two runs and the weekly one has one, so the size alone
    // shows whose runs the page kept.
    ASSERT_TRUE(m_engine.releaseAndSettle());
    ASSERT_EQ(store->history().size(), 2u);
    EXPECT_EQ(store->history()[0]["workflow_id"].string(), QString("listing_improvement"));
    EXPECT_EQ((*store->detail())["workflow_id"].string(), QString("listing_improvement"));
    EXPECT_EQ(pendingChange(*store), QString("chg_1"));

    // Now the weekly task's latest run is late: when it lands, neither it nor the weekly
    // task's "nothing waits" touches the listing task's review.
    const Completion<> latest = m_engine.hold("get_workflow_run", JSONValue("run_w1"));
    store->select("weekly_report", true);
    // This hold is keyed by the run id, so the weekly task's list of runs passes and the load
    // stops one step further on, at the read of its latest run.
    ASSERT_TRUE(waitUntil([&] { return latest.isDone(); }));
    store->select("listing_improvement", true);
    ASSERT_TRUE(waitUntil([&] { return pendingChange(*store).has_value(); }));
    ASSERT_TRUE(m_engine.releaseAndSettle());
    EXPECT_EQ((*store->detail())["id"].string(), QString("run_l2"));
    EXPECT_EQ(pendingChange(*store), QString("chg_1"));
}

// The mend: the change of the old task's waiting run, read after the user picked another task,
// never becomes that task's review, so Discard cannot act on it.
TEST_F(ScheduledTasksPage, ThePendingReviewIsCheckedAgainAfterTheChangeArrives)
{
    twoTasks();
    secondReview();
    auto store = makeStore();
    await(store->refresh());
    // Both tasks wait, so the name decides: "Keyword refresh" comes before "Listing improvement".
    // Starting on chg_2 also means that chg_1 has not been shown when the listing task is picked.
    ASSERT_EQ(store->selected(), QString("keyword_refresh")) << "waiting tasks sort by name";
    ASSERT_EQ(pendingChange(*store), QString("chg_2"));

    // The listing task's change is held while the user moves on to the weekly task, which waits
    // on nothing.
    const Completion<> sent = m_engine.hold("list_changes");
    store->select("listing_improvement", true);
    // By now the listing task's runs have been read while it was still selected, and just its
    // change is outstanding. A check made before that last read would pass, so the selection has
    // to be compared again after it.
    ASSERT_TRUE(waitUntil([&] { return sent.isDone(); }));
    store->select("weekly_report", true);
    // The weekly run has no waiting step, so it needs no change and loads to its end while the
    // listing task's change is still held.
    ASSERT_TRUE(waitUntil([&] { return store->detail().has_value(); }));
    EXPECT_FALSE(store->pending());

    ASSERT_TRUE(m_engine.releaseAndSettle());
    EXPECT_EQ(store->selected(), QString("weekly_report"));
    EXPECT_FALSE(store->pending()) << "the listing task's proposal showed under the weekly task";

    m_engine.clear();
    // With no pending review the discard sends nothing. Had the late change been taken over, this
    // call would have discarded chg_1 while the page showed the weekly task.
    await(store->discardReview());
    EXPECT_TRUE(m_engine.sentOf("discard_change").empty()) << "nothing to discard under this task";
}

// Fails the three reads one after the other, the list, the runs and the change, to show what each
// failure leaves on the page.
TEST_F(ScheduledTasksPage, FailedLoadsKeepThePageAndTellItOnce)
{
    twoTasks();
    auto store = makeStore();
    await(store->refresh());
    const std::vector<JSONValue> listed = store->workflows();

    // Failures are set by tool name and last until they are cleared, so the second refresh meets
    // the same failure as the first.
    m_engine.failures["list_workflows"] = "The engine is busy.";
    await(store->refresh());
    ASSERT_TRUE(store->error());
    EXPECT_TRUE(store->error()->text.contains("The engine is busy.")) << store->error()->text.toStdString();
    EXPECT_EQ(store->workflows(), listed);
    EXPECT_EQ(store->selected(), QString("listing_improvement"));
    EXPECT_TRUE(store->loaded());
    // The text of a repeated failure is the same, so it cannot show whether the error was told
    // again. The occurrence number can: it changes when an error is told anew.
    const std::uint64_t first = store->error()->occurrence;
    const int deliveries = m_deliveries;
    await(store->refresh());
    EXPECT_EQ(store->error()->occurrence, first) << "the same failure on the next poll is not told again";
    EXPECT_EQ(m_deliveries, deliveries) << "no delivery after a failed list";

    // The runs of the task fail: what was loaded stays.
    m_engine.failures.clear();
    m_engine.failures["get_workflow_run"] = "Runs unavailable.";
    await(store->refresh());
    EXPECT_TRUE(store->error()->text.contains("Runs unavailable."));
    // The list itself loads again here, and the selected task's runs, detail and review are kept
    // from the last good read instead of being emptied.
    EXPECT_EQ(store->history().size(), 2u);
    EXPECT_EQ(pendingChange(*store), QString("chg_1"));

    // The change cannot be read: the review shows without it; a success leaves the error.
    m_engine.failures.clear();
    m_engine.failures["list_changes"] = "No changes.";
    await(store->refresh());
    // That the run waits is known from the run itself, so the review is still pending; just its
    // change is empty. The failed read of the change is not told either, since the text is still
    // that of the runs.
    ASSERT_TRUE(store->pending());
    EXPECT_FALSE(store->pending()->change);
    EXPECT_TRUE(store->error()->text.contains("Runs unavailable.")) << "a successful load clears no error";
}

// The mends of the page's loads: a reload that answers late under a newer one is dropped, and a
// failure that comes back after a good poll is told again.
TEST_F(ScheduledTasksPage, PollsByTheTimerDropALateAnswerAndTellAFailureThatComesBack)
{
    struct Ticks {
        // Holds the callback for the next poll, or nothing when no poll is planned. It is shared
        // because the store owns the timer while the test has to reach the callback.
        std::function<void()> fire;
    };
    class HandTimer final : public ScreenPoller::Timer {
    public:
        explicit HandTimer(std::shared_ptr<Ticks> ticks) : m_ticks(std::move(ticks)) {}
        // Ignores the interval and keeps the callback, so a poll happens when the test calls it
        // and no real time passes.
        void start(std::chrono::milliseconds, std::function<void()> fire) override { m_ticks->fire = std::move(fire); }
        void stop() override { m_ticks->fire = nullptr; }

    private:
        std::shared_ptr<Ticks> m_ticks;
    };
    const auto ticks = std::make_shared<Ticks>();
    const auto tick = [&] {
        ASSERT_TRUE(waitUntil([&] { return bool(ticks->fire); })) << "the page is not waiting for its next poll";
        // The callback is taken out before it is called, because the call may plan the next poll.
        // Emptying it afterwards could wipe that new one, and a filled `fire` would no longer mean
        // that a new wait has begun.
        std::exchange(ticks->fire, nullptr)();
    };
    twoTasks();
    ScheduledTasksStore::Platform timed = platform();
    timed.pollTimer = [ticks] { return std::make_unique<HandTimer>(ticks); };
    ScheduledTasksStore store(*m_root, timed);
    store.start();
    ASSERT_TRUE(waitUntil([&] { return store.loaded() && store.pending().has_value(); }));

    // A poll's list is held; a write's reload lists the task renamed meanwhile. The poll's
    // answer, older, lands last and changes nothing.
    const Completion<> held = m_engine.hold("list_workflows");
    tick();
    // The task may be renamed only after the held call has arrived, so that call belongs to the
    // time before the rename.
    ASSERT_TRUE(waitUntil([&] { return held.isDone(); }));
    m_engine.workflows[0] = task("weekly_report", "Weekly report, renamed", true, "succeeded", at(21, 9));
    // This refresh calls the same tool and is answered at once while the poll's call stays held,
    // so the newer list is on the page before the older answer is released.
    await(store.refresh());
    ASSERT_TRUE(m_engine.releaseAndSettle());
    // Turns the event loop a few more times so that a late answer has had its chance to overwrite
    // the list before the name is checked.
    spinEventLoop(5);
    EXPECT_EQ(store.workflows()[0]["name"].string(), QString("Weekly report, renamed"));

    // Failing, failing the same, good, failing again: told on the first and on the last.
    m_engine.failures["list_workflows"] = "The engine is busy.";
    const auto pollOnce = [&] {
        // The count is read before the tick so that answers to earlier polls don't satisfy the
        // wait. A new answer together with a timer waiting again means this poll has run to its
        // end.
        const int answered = m_engine.answered();
        tick();
        ASSERT_TRUE(waitUntil([&] { return m_engine.answered() > answered && bool(ticks->fire); }));
    };
    pollOnce();
    ASSERT_TRUE(store.error());
    const std::uint64_t first = store.error()->occurrence;
    pollOnce();
    EXPECT_EQ(store.error()->occurrence, first) << "the same failure poll after poll is told once";
    m_engine.failures.clear();
    // This good poll is what makes the next failure a new one. The text is the same as before, so
    // without a success in between it would count as a repeat and keep its occurrence.
    pollOnce();
    m_engine.failures["list_workflows"] = "The engine is busy.";
    pollOnce();
    ASSERT_TRUE(store.error());
    EXPECT_NE(store.error()->occurrence, first) << "the engine failed again after it had recovered";

    store.stop();
    EXPECT_FALSE(ticks->fire) << "hidden: no next poll";
}

TEST_F(ScheduledTasksPage, AFrozenPageShowsItsFixture)
{
    const JSONValue waiting = run("run_l2", "listing_improvement", "waiting_approval", "chg_1");
    // With no "selected" key the page takes the task of the given run, and the run also serves as
    // the history, the detail and the pending review.
    const JSONValue fixture = JSONValue::object(
        {{"workflows", JSONValue::array({task("listing_improvement", "Listing improvement")})},
         {"run", waiting},
         {"change", stagedChange("chg_1", "Habit Tracker")}});
    ScheduledTasksStore store(*m_root, platform(), fixture);
    store.start();

    EXPECT_TRUE(store.isSnapshot());
    EXPECT_TRUE(store.loaded());
    EXPECT_EQ(store.selected(), QString("listing_improvement")) << "the waiting run's task";
    EXPECT_EQ(store.history(), std::vector<JSONValue>{waiting});
    EXPECT_EQ(pendingChange(store), QString("chg_1"));
    EXPECT_TRUE(store.backgroundOn()) << "background runs show as on without a member";
    EXPECT_FALSE(store.notificationsEnabled());
    EXPECT_FALSE(store.isPolling());
    EXPECT_TRUE(m_engine.sent().empty()) << "a frozen page never calls the engine";

    // Here the fixture sets each part itself, with two values of the wrong kind. A history that is
    // not an array counts as empty, a change that is not a change record leaves the review without
    // one, and "selected" wins over the waiting run's own task.
    const JSONValue other = JSONValue::object({{"selected", "weekly_report"},
                                               {"pending_run", waiting},
                                               {"history", "none"},
                                               {"change", "not a change"},
                                               {"background_enabled", false},
                                               {"notifications_enabled", true}});
    ScheduledTasksStore second(*m_root, platform(), other);
    EXPECT_EQ(second.selected(), QString("weekly_report"));
    EXPECT_TRUE(second.history().empty());
    ASSERT_TRUE(second.pending());
    EXPECT_FALSE(second.pending()->change);
    EXPECT_FALSE(second.backgroundOn());
    EXPECT_TRUE(second.notificationsEnabled());
}

// The cases are read against the fixed clock, the 19th at 8:00. A paused task's next run does not
// count, and "soon" is no date, so it counts as none. Of the 22nd and the 19th the earlier is
// named, though it is listed second. The 20th at 7:00 is only 23 hours away but falls on the next
// calendar day, so it reads as tomorrow.
TEST_F(ScheduledTasksPage, TheStatusLineSaysWhatRunsNext)
{
    const struct {
        std::vector<JSONValue> tasks;
        const char *text;
    } cases[] = {
        {{}, "No tasks yet"},
        {{task("a", "A"), task("b", "B", false, std::nullopt, at(20, 9))}, "All tasks paused"},
        {{task("a", "A", true), task("b", "B", true, std::nullopt, "soon")}, "No next run scheduled"},
        {{task("a", "A", true, std::nullopt, at(22, 9)), task("b", "B", true, std::nullopt, at(19, 15))},
         "Next run today at 3:00 PM"},
        {{task("a", "A", true, std::nullopt, at(20, 7))}, "Next run tomorrow at 7:00 AM"},
    };
    for (const auto &c : cases) {
        // The tasks are given as a fixture, so the line can be read at once, without a refresh.
        ScheduledTasksStore store(*m_root, platform(), JSONValue::object({{"workflows", JSONValue(c.tasks)}}));
        EXPECT_EQ(store.nextRunStatusText(), c.text);
    }
}

TEST_F(ScheduledTasksPage, KeyboardSteppingStaysWithinTheList)
{
    twoTasks();
    m_engine.workflows.push_back(task("competitor_watch", "Competitor watch"));
    auto store = makeStore();
    // The order: listing_improvement (review), weekly_report (next run), competitor_watch.
    const struct {
        const char *from;
        int step;
        const char *to;
    } cases[] = {
        {"weekly_report", +1, "competitor_watch"},
        {"competitor_watch", +1, "competitor_watch"},
        {"listing_improvement", -1, "listing_improvement"},
        {"competitor_watch", -1, "weekly_report"},
    };
    await(store->refresh());
    for (const auto &c : cases) {
        // Each case selects its own starting task, so the cases don't depend on one another. A
        // step past either end stays on the last or the first task and does not wrap around.
        store->select(c.from, false);
        store->stepSelection(c.step);
        EXPECT_EQ(store->selected(), QString(c.to)) << c.from << " " << c.step;
        EXPECT_EQ(store->focusedTask(), QString(c.to));
    }
    // With nothing focused or selected, +1 goes to the second task.
    ScheduledTasksStore blank(*m_root, platform(), JSONValue::object({{"workflows", JSONValue(m_engine.workflows)}}));
    // Without a selection the step counts from the first task, so +1 lands on the second of the
    // page's order, the weekly one.
    blank.stepSelection(+1);
    EXPECT_EQ(blank.selected(), QString("weekly_report"));
    // The step also sets off loads that end in a detail; the wait lets them land while `blank`
    // still exists.
    ASSERT_TRUE(waitUntil([&] { return blank.detail().has_value(); }));
}

// Goes through save, duplicate, run and delete. The engine's log is cleared before the calls under
// test, so entry 0 is the write itself and what follows is the page's reload.
TEST_F(ScheduledTasksPage, WritesSendTheTaskAndReloadThePage)
{
    twoTasks();
    auto store = makeStore();
    await(store->refresh());
    const JSONValue definition = json(R"({"trigger": {"kind": "manual"}})");

    // Saving: the record's id and name, "Workflow" without a name, the empty id without one.
    m_engine.clear();
    await(store->save(m_engine.workflows[0], definition, false));
    EXPECT_EQ(m_engine.sent()[0].tool, "schedule_workflow");
    EXPECT_EQ(m_engine.sent()[0].arguments,
              json(R"({"workflow_id": "weekly_report", "name": "Weekly ASO report",
                       "definition": {"trigger": {"kind": "manual"}}, "enabled": false})"));
    EXPECT_EQ(m_engine.sent()[1].tool, "list_workflows") << "a write reloads the page";
    EXPECT_FALSE(store->busy());
    m_engine.clear();
    await(store->save(json("{}"), definition, true));
    EXPECT_EQ(m_engine.sent()[0].arguments["workflow_id"], JSONValue(""));
    EXPECT_EQ(m_engine.sent()[0].arguments["name"], JSONValue("Workflow"));

    // Duplicating: a paused copy with the same definition, cut to 100 characters, selected.
    m_engine.clear();
    JSONValue::Object longName = m_engine.workflows[0].objectValue();
    // 98 letters and " copy" make 103 characters, three over the limit of 100, so the copy's name
    // ends in " c".
    longName.insert_or_assign("name", JSONValue(QString(98, u'n')));
    await(store->duplicate(JSONValue(longName)));
    const JSONValue copy = m_engine.sentOf("schedule_workflow").at(0).arguments;
    const QString copyID = copy["workflow_id"].stringOr("");
    // Six hex digits after the original's id tell copies of the same task apart.
    EXPECT_TRUE(QRegularExpression("^weekly_report_copy_[0-9a-f]{6}$").match(copyID).hasMatch()) << copyID.toStdString();
    EXPECT_EQ(copy["name"], JSONValue(QString(98, u'n') + " c"));
    EXPECT_EQ(copy["enabled"], JSONValue(false));
    EXPECT_EQ(copy["definition"], m_engine.workflows[0]["definition"]);
    EXPECT_EQ(store->selected(), copyID);
    EXPECT_TRUE(store->compactDetail());
    m_engine.clear();
    await(store->duplicate(json(R"({"id": "bare"})")));
    // Without a name the copy starts from "Task", where a save falls back to "Workflow".
    EXPECT_EQ(m_engine.sent()[0].arguments["name"], JSONValue("Task copy"));
    EXPECT_EQ(m_engine.sent()[0].arguments["definition"], JSONValue()) << "no definition is sent as null";

    // Running a task that is not selected selects it.
    store->select("listing_improvement", false);
    m_engine.clear();
    await(store->runNow("weekly_report"));
    EXPECT_EQ(m_engine.sent()[0].arguments, json(R"({"workflow_id": "weekly_report"})"));
    EXPECT_EQ(store->selected(), QString("weekly_report"));

    // Deleting another task keeps the selection and its runs; deleting the selected empties it.
    await(store->refresh());
    ASSERT_FALSE(store->history().empty());
    m_engine.clear();
    await(store->deleteTask(m_engine.workflows[1]));
    EXPECT_EQ(m_engine.sent()[0].arguments, json(R"({"workflow_id": "listing_improvement"})"));
    EXPECT_EQ(store->selected(), QString("weekly_report"));
    EXPECT_FALSE(store->history().empty());
    const Completion<> emptied = m_engine.hold("list_workflows");
    // Not awaited on purpose: its reload is held, so awaiting it here would never return.
    store->deleteTask(m_engine.workflows[0]);
    // Once the held list call has arrived, the delete has been answered and the reload has begun.
    // That is the moment between the two in which the page must be empty and still busy.
    ASSERT_TRUE(waitUntil([&] { return emptied.isDone(); }));
    EXPECT_EQ(store->selected(), std::nullopt) << "the detail empties before the reload";
    EXPECT_TRUE(store->history().empty());
    EXPECT_TRUE(store->busy());
    m_engine.release();
    // Lets the reload finish, so the delete started above has ended before the test does.
    ASSERT_TRUE(waitUntil([&] { return !store->busy(); }));
}

TEST_F(ScheduledTasksPage, FailedWritesTellTheirErrorAndReloadNothing)
{
    twoTasks();
    auto store = makeStore();
    await(store->refresh());

    m_engine.failures["delete_workflow"] = "Built-in tasks can be paused but not deleted.";
    m_engine.clear();
    await(store->deleteTask(m_engine.workflows[0]));
    EXPECT_EQ(m_engine.tools(), QStringList({"delete_workflow"})) << "no reload after a failure";
    ASSERT_TRUE(store->error());
    EXPECT_TRUE(store->error()->text.contains("Built-in tasks can be paused but not deleted."));
    EXPECT_EQ(store->workflows().size(), 2u);
    EXPECT_FALSE(store->busy());

    // Cancelling after that failure leaves its text in place.
    const ScreenError before = *store->error();
    await(store->cancel("run_l2"));
    EXPECT_EQ(m_engine.sentOf("cancel_workflow_run").at(0).arguments, json(R"({"run_id": "run_l2"})"));
    // The comparison takes in the occurrence as well as the text, so a successful cancel neither
    // clears the old error nor tells it again.
    EXPECT_EQ(store->error(), before);

    // Running clears it first; its own failure replaces it.
    m_engine.failures["run_workflow"] = "This task is already running.";
    await(store->runNow("weekly_report"));
    EXPECT_TRUE(store->error()->text.contains("already running"));
    EXPECT_NE(store->error()->occurrence, before.occurrence);

    // A failed save goes back to its caller: no error here, not busy.
    m_engine.failures["schedule_workflow"] = "Repeat every must be at least 1 minute.";
    // Cleared first, so that the check for no error at the end speaks for the save alone. The
    // failure reaches the caller as an exception, which lets an editor keep its sheet open and
    // show the text there.
    store->clearError();
    try {
        await(store->save(m_engine.workflows[0], json("{}"), true));
        ADD_FAILURE() << "the save succeeded";
    } catch (const EngineError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("at least 1 minute"));
    }
    // The exception leaves through save(), and the busy flag has to be reset on that way out too,
    // or the page's actions would stay blocked.
    EXPECT_FALSE(store->busy());
    EXPECT_FALSE(store->error());
}

TEST_F(ScheduledTasksPage, RunsOpenInTheRunSheet)
{
    twoTasks();
    auto store = makeStore();
    await(store->refresh());
    m_engine.clear();
    store->openRun(json(R"({"status": "succeeded"})"));
    EXPECT_TRUE(m_engine.sent().empty()) << "a run without an id opens nothing";

    // openRunNow() can be awaited, which makes the absence of a sheet certain at this point; after
    // openRun() it might simply not have arrived yet.
    await(store->openRunNow(json(R"({"id": "run_gone"})")));
    EXPECT_FALSE(store->runSheet());
    EXPECT_FALSE(store->error()) << "an unknown run is no failure";

    store->openRun(json(R"({"id": "run_w1"})"));
    ASSERT_TRUE(waitUntil([&] { return store->runSheet().has_value(); }));
    EXPECT_EQ(store->runSheet()->id, "run_w1");
    EXPECT_EQ(store->runSheet()->value["workflow_id"].string(), QString("weekly_report"));
}

TEST_F(ScheduledTasksPage, DiscardingTheReviewGoesThroughTheChangeStore)
{
    twoTasks();
    auto store = makeStore();
    await(store->refresh());
    ASSERT_EQ(pendingChange(*store), QString("chg_1"));
    m_engine.clear();
    await(store->discardReview());
    ASSERT_FALSE(m_engine.sentOf("discard_change").empty());
    EXPECT_EQ(m_engine.sentOf("discard_change")[0].arguments, json(R"({"id": "chg_1"})"));
    EXPECT_TRUE(m_engine.tools().contains("list_workflows")) << "the page reloads afterwards";
    // Read from the store's own changes and not from the engine: the discard also updates the copy
    // that the page shows.
    EXPECT_EQ(store->changes().change("chg_1").value_or(StagedChange{}).status, "discarded");
    EXPECT_FALSE(store->busy());
}

TEST_F(ScheduledTasksPage, ReviewsAndTheFirstTask)
{
    twoTasks();
    secondReview();
    auto store = makeStore();
    await(store->refresh());
    // Starts on a task that waits on nothing, so the jump to a review shows as a change of
    // selection.
    store->select("weekly_report", false);
    store->showFirstReview();
    // The engine lists the weekly, listing and keyword tasks in that order, so the listing task is
    // the first one waiting there, while the page would show the keyword task first.
    EXPECT_EQ(store->selected(), QString("listing_improvement")) << "the engine's order, not the list's";
    EXPECT_TRUE(store->compactDetail());

    const JSONValue none = task("a", "A");
    ScheduledTasksStore quiet(*m_root, platform(), JSONValue::object({{"workflows", JSONValue::array({none})},
                                                                       {"selected", "a"}}));
    quiet.showFirstReview();
    // With nothing to review the call leaves the selection as it was.
    EXPECT_EQ(quiet.selected(), QString("a"));

    // The template takes its country from the storefront chosen in the app; its language stays
    // en-US even for GB.
    m_root->navigation().setStorefront("GB");
    const JSONValue blank = store->firstTaskTemplate();
    EXPECT_TRUE(QRegularExpression("^task_[0-9a-f]{8}$").match(blank["id"].stringOr("")).hasMatch());
    EXPECT_EQ(blank["name"], JSONValue("Weekly ASO report"));
    EXPECT_EQ(blank["enabled"], JSONValue(true));
    // The key must be present and hold null. Looking at both tells an explicit null from a key
    // that was left out.
    EXPECT_TRUE(blank["next_run_at"].isNull() && blank.contains("next_run_at"));
    EXPECT_EQ(blank["definition"]["inputs"],
              json(R"({"country": "GB", "locale": "en-US", "include_superwall": false,
                       "competitor_ids": [], "keywords": []})"))
        << "no app selected, no app id";
    EXPECT_EQ(blank["definition"]["steps"],
              json(R"([{"id": "research", "type": "engine", "tool": "watch_sync", "depends_on": []},
                       {"id": "result", "type": "engine", "tool": "weekly_report", "depends_on": ["research"]},
                       {"id": "suggest", "type": "ai", "depends_on": ["result"]},
                       {"id": "notify", "type": "notify", "depends_on": ["suggest"]}])"));
    // 10080 minutes are 7 times 24 times 60, one week.
    EXPECT_EQ(blank["definition"]["trigger"], json(R"({"kind": "schedule", "every_minutes": 10080})"));
    EXPECT_EQ(blank["definition"]["retry"], json(R"({"max_attempts": 3, "backoff_seconds": 60})"));
    // Each call makes a fresh id, so two tasks made from the template don't overwrite one another
    // when saved.
    EXPECT_NE(store->firstTaskTemplate()["id"], blank["id"]);

    storeApps({100000001});
    auto withApp = makeRoot();
    withApp->setSelectedAppID(100000001);
    ScheduledTasksStore appStore(*withApp, platform());
    EXPECT_EQ(appStore.firstTaskTemplate()["definition"]["inputs"]["app_id"], JSONValue("100000001"))
        << "the app id as text";
    // Opens the template in the editor as a new task.
    appStore.createFirstTask();
    EXPECT_TRUE(appStore.editingIsNew());
    ASSERT_TRUE(appStore.editing());
}

// The button has two outcomes: with permission it opens the desktop's settings, without it an
// error explains where to turn notifications on.
TEST_F(ScheduledTasksPage, NotificationsFollowTheDesktopsOneAnswer)
{
    auto store = makeStore();
    m_center->authorised = true;
    await(store->updateNotificationPermission());
    EXPECT_TRUE(store->notificationsEnabled());
    await(store->notificationAction());
    EXPECT_EQ(m_settingsOpened, 1) << "allowed: the button opens the desktop's settings";
    EXPECT_FALSE(store->error());

    // Turned off on the desktop: the next check sees it, and the button then explains.
    m_center->authorised = false;
    await(store->updateNotificationPermission());
    EXPECT_FALSE(store->notificationsEnabled());
    await(store->notificationAction());
    ASSERT_TRUE(store->error());
    EXPECT_EQ(store->error()->text,
              "Notifications are off. Turn them on for Orvane in your desktop's notification settings. "
              "Approvals and results remain visible here.");
    // Still the one opening from before: without permission the settings are not opened, and the
    // text alone guides the user.
    EXPECT_EQ(m_settingsOpened, 1);

    // Outside the installed app there is no centre at all.
    ScheduledTasksStore::Platform uninstalled = platform();
    uninstalled.notifications = nullptr;
    ScheduledTasksStore development(*m_root, uninstalled);
    await(development.updateNotificationPermission());
    EXPECT_FALSE(development.notificationsEnabled());
    // Without a centre there is nobody to ask, so the request ends in a text of its own and not in
    // the one about permission being off.
    await(development.requestNotifications());
    EXPECT_EQ(development.error().value_or(ScreenError{}).text,
              "Native notifications are available in the installed app.");
}

// Adds a background agent over a temporary app layout and a fake systemctl, so that registering it
// touches no real service. `m_agent` is declared last and so is destroyed first, before the runner
// and the folders it was given.
class ScheduledTasksBackground : public ScheduledTasksPage {
protected:
    ScheduledTasksBackground()
    {
        m_layoutRoot = makeLayout(m_layoutDir, 0);
        m_agent = std::make_unique<BackgroundSync>(layoutOf(m_layoutRoot), m_layoutDir.file("units"),
                                                   UserDefaults::atPath(m_layoutDir.file("bg.json")),
                                                   m_fakeSystemctl.runner());
    }

    TempDir m_layoutDir;
    QString m_layoutRoot;
    FakeSystemctl m_fakeSystemctl;
    std::unique_ptr<BackgroundSync> m_agent;
};

TEST_F(ScheduledTasksBackground, TheSwitchRegistersTheAgent)
{
    twoTasks();
    auto store = makeStore(m_agent.get());
    await(store->refresh());
    EXPECT_FALSE(store->backgroundOn());

    // The task is kept and not awaited at once, because the flag for a switch under way is true
    // only between the start and the end of the call.
    QCoro::Task<> switching = store->toggleBackground();
    EXPECT_TRUE(store->switchingBackground()) << "its buttons wait while the agent is registered";
    await(std::move(switching));
    EXPECT_FALSE(store->switchingBackground());
    EXPECT_TRUE(store->backgroundOn());
    // The fake's own state shows that the agent really was enabled, which the store's flag alone
    // would not prove.
    EXPECT_TRUE(m_fakeSystemctl.enabled);
    EXPECT_FALSE(store->error());
    await(store->toggleBackground());
    EXPECT_FALSE(store->backgroundOn());
    EXPECT_FALSE(store->error()) << "switching off says nothing";

    // Saving a switched-on task switches background runs on; a paused one does not.
    await(store->save(m_engine.workflows[1], json("{}"), false));
    EXPECT_FALSE(m_fakeSystemctl.enabled);
    await(store->save(m_engine.workflows[1], json("{}"), true));
    EXPECT_TRUE(m_fakeSystemctl.enabled);
    EXPECT_TRUE(store->backgroundOn());
    // The log is emptied so that it holds just what the next save runs. Registering reloads the
    // service manager, so a missing daemon-reload shows that no registration took place.
    m_fakeSystemctl.commands.clear();
    await(store->save(m_engine.workflows[1], json("{}"), true));
    EXPECT_FALSE(m_fakeSystemctl.commands.contains("daemon-reload")) << "already on: no registration";

    // A failing systemctl tells its reason; without a user manager, what that means first, from
    // the switch and from a task switched on alike.
    await(store->toggleBackground());
    // Fails the enabling and lets the reload pass. The error then quotes the full command and what
    // systemctl said, with no advice put before it.
    m_fakeSystemctl.failures["enable"] = "Failed to enable unit: Unit file is masked.";
    await(store->toggleBackground());
    EXPECT_FALSE(store->backgroundOn());
    EXPECT_EQ(store->error().value_or(ScreenError{}).text,
              "systemctl --user enable --now app.orvane.Orvane.agent.timer failed: Failed to enable unit: Unit "
              "file is masked.");
    m_fakeSystemctl.failures.clear();
    m_fakeSystemctl.failures["daemon-reload"] = "Failed to connect to bus: No medium found";
    // Used twice below: as the whole error after the switch, and after an opening sentence when a
    // task is switched on.
    const QString noManager = "Background tasks need the per-user service manager (systemd --user), which isn't "
                              "running in this session. systemctl --user daemon-reload said: Failed to connect to "
                              "bus: No medium found";
    // Cleared so that the next text can only come from the toggle under test and not from the
    // failed enable above.
    store->clearError();
    await(store->toggleBackground());
    EXPECT_EQ(store->error().value_or(ScreenError{}).text, noManager);
    store->clearError();
    // The save does not throw here: the task itself is stored, and the failed registration becomes
    // the page's error. The expected error borrows its occurrence from the actual one, so the
    // check is about the text and the title.
    await(store->save(m_engine.workflows[1], json("{}"), true));
    // Titled by the background runs that did not start, not by the task, which is on.
    EXPECT_EQ(store->error().value_or(ScreenError{}),
              (ScreenError{"The task is on; it runs only while Orvane is open. " + noManager, store->error()->occurrence,
                           "Background tasks couldn't be turned on"}))
        << "switching a task on";
    EXPECT_FALSE(store->backgroundOn());
}

// The page reads the agent as it is made: a listing that fails says nothing about it.
TEST_F(ScheduledTasksBackground, ThePageShowsTheAgentOnWhileListingFails)
{
    // The agent is switched on before the store exists, so the store has to find that out for
    // itself.
    await(m_agent->setEnabled(true));
    m_engine.failures["list_workflows"] = "The engine stopped.";
    auto store = makeStore(m_agent.get());
    // The agent's state arrives through the event loop after the store is made, and this wait ends
    // before any refresh has been asked for.
    ASSERT_TRUE(waitUntil([&] { return store->backgroundOn(); }));
    await(store->refresh());
    EXPECT_TRUE(store->error()) << "the listing failed";
    EXPECT_TRUE(store->backgroundOn()) << "and the agent is still shown as on";
}

TEST_F(ScheduledTasksBackground, WithoutSystemctlOrAnInstalledAppTheSwitchExplains)
{
    const struct {
        const char *name;
        // Whether the agent is given the layout of an installed app. Without one the switch
        // answers with the first text, whatever systemctl would say.
        bool available;
        const char *error;
    } cases[] = {
        {"a development build", false,
         "Background tasks are available in the installed app. Open Settings → Sync for details."},
        {"no systemctl", true,
         "Background tasks can't be set up on this desktop: systemctl --user isn't available."},
    };
    for (const auto &c : cases) {
        BackgroundSync unusable(c.available ? std::optional(layoutOf(m_layoutRoot)) : std::nullopt,
                                m_layoutDir.file("units-" + QString::fromLatin1(c.name)),
                                UserDefaults::atPath(m_layoutDir.file("none.json")),
                                [](QStringList) -> QCoro::Task<BackgroundSync::CommandResult> {
                                    // The answer of a command that could not be started at all,
                                    // which is told in its own words and not as a failed systemctl
                                    // call.
                                    co_return BackgroundSync::CommandResult{-1, "No such file or directory"};
                                });
        // `unusable` is declared before the store that points to it, so the store goes first at
        // the end of each pass.
        auto store = makeStore(&unusable);
        await(store->toggleBackground());
        EXPECT_FALSE(store->backgroundOn()) << c.name;
        EXPECT_EQ(store->error().value_or(ScreenError{}).text, c.error) << c.name;
        // The task is saved all the same.
        m_engine.clear();
        // An enabled task also asks for background runs, which fail in both cases. The save has to
        // go out to the engine before that and must not throw because of it.
        await(store->save(task("a", "A"), json("{}"), true));
        EXPECT_EQ(m_engine.tools().value(0), "schedule_workflow") << c.name;
    }
}

} // namespace
