// The Scheduled Tasks page as drawn: its layouts by width, the list and the detail of the
// selected task, the review card and its confirmation, the run sheets, the editor's form and
// its failed saves, and polling only while the page is shown.
#include "AppState/StateTestSupport.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Kit/AppearancePreference.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HButton.h"
#include "Kit/ToastHost.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Tasks/ScheduledTasksRunViews.h"
#include "Tasks/ScheduledTasksView.h"
#include "Tasks/TaskRow.h"
#include "Tasks/WorkflowEditor.h"
#include "TaskEngine.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Builds one workflow record as the engine lists it. Each has the same next run and a weekly
// trigger: 10080 minutes is 7 * 24 * 60. Tests vary just the four arguments, so a difference
// between two drawn tasks comes from the id, the name, the enabled flag or the status of the last
// run.
JSONValue task(const QString &id, const QString &name, bool enabled, std::optional<QString> lastStatus)
{
    JSONValue::Object object{
        {"id", JSONValue(id)},
        {"name", JSONValue(name)},
        {"enabled", JSONValue(enabled)},
        {"next_run_at", JSONValue("2026-12-21T09:00:00Z")},
        {"definition", json(R"({"trigger": {"kind": "schedule", "every_minutes": 10080},
                                 "steps": [{"id": "research", "type": "engine", "tool": "watch_sync"},
                                           {"id": "suggest", "type": "ai"},
                                           {"id": "approve", "type": "approval"}]})")}};
    // The key is written either way. Without a status it holds a default JSONValue instead of an
    // object, which is how a task that has not run yet would be listed.
    object.insert_or_assign("last_run", lastStatus ? JSONValue::object({{"status", *lastStatus}}) : JSONValue());
    return JSONValue(std::move(object));
}

// Builds one run record. The status argument sets the run's own status only: the research and
// notify steps read "succeeded" even in a run marked "failed" or "running", so a test that needs a
// failed step has to replace the steps itself.
JSONValue run(const QString &id, const QString &workflow, const QString &status, std::optional<QString> changeID = {})
{
    // Two steps carry a notice, and tests tell them apart: the last result card is expected to
    // show the later one, "3 keywords moved.", and the run detail to show the suggestion "Add
    // sleep" as a bullet.
    JSONValue::Array steps{JSONValue::object({{"step_id", "research"}, {"status", "succeeded"},
                                              {"output", JSONValue::object({{"notice", "Checked 12 keywords."},
                                                                            {"title", "Keywords refreshed"},
                                                                            {"suggestions", JSONValue::array({"Add sleep"})}})}}),
                          JSONValue::object({{"step_id", "notify"}, {"status", "succeeded"},
                                             {"output", JSONValue::object({{"notice", "3 keywords moved."}})}})};
    // The waiting step ties a run to a staged change. Its change_id must match a key of the
    // engine's changes, as "chg_1" does in the fixture, or the review has nothing to load.
    if (changeID)
        steps.push_back(JSONValue::object({{"step_id", "approve"}, {"status", "waiting"},
                                           {"output", JSONValue::object({{"change_id", *changeID}})}}));
    return JSONValue::object({{"id", id}, {"workflow_id", workflow}, {"status", status},
                              {"created_at", "2026-12-18T09:00:00Z"}, {"steps", JSONValue(steps)},
                              {"logs", JSONValue::array({JSONValue::object({{"ts", "2026-12-18T09:00:01Z"}, {"message", "started"}})})}});
}

// Searches all descendants of root by object name, hidden ones included, but not root itself. The
// result is null when the name is missing or belongs to another type than W, so callers assert the
// pointer before they use it.
template <typename W = QWidget>
W *named(QWidget &root, const QString &name)
{
    return root.findChild<W *>(name);
}

// The match is on the whole text, so "Needs review" is not found in a label reading "1 needs
// review". Visibility is judged relative to root: a widget counts unless it, or a parent between
// it and root, is hidden, which lets a sheet be searched by itself.
bool showsText(QWidget &root, const QString &text)
{
    for (QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root) && label->text() == text)
            return true;
    }
    for (QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&root) && button->text() == text)
            return true;
    }
    return false;
}

class TasksScreen : public StateTest {
protected:
    // The application has to exist before any widget is made, so testApplication() comes first.
    // The order of the two workflows matters as well: tests reach them by position, weekly_report
    // as [0] and listing_improvement as [1].
    TasksScreen()
    {
        testApplication();
        m_root = makeStandInRoot(m_engine.caller());
        m_engine.workflows = {task("weekly_report", "Weekly ASO report", true, "succeeded"),
                              task("listing_improvement", "Listing improvement", false, "waiting_approval")};
        // Runs are listed newest first, so the waiting run stands ahead of the finished one. Tests
        // that add a newer run insert it at the front for the same reason.
        m_engine.runs["listing_improvement"] = {run("run_l2", "listing_improvement", "waiting_approval", "chg_1"),
                                                run("run_l1", "listing_improvement", "succeeded")};
        m_engine.runs["weekly_report"] = {run("run_w1", "weekly_report", "succeeded"), run("run_w0", "weekly_report", "failed")};
        // Each listed run is also stored under its id, where a single run is looked up. These are
        // separate copies: a test that adds a run or changes one must write it to both places, and
        // erasing it here alone makes a listed run that cannot be opened.
        for (const auto &[id, runs] : m_engine.runs)
            for (const JSONValue &record : runs)
                m_engine.fullRuns[record["id"].stringOr("")] = record;
        m_engine.changes["chg_1"] = stagedChange("chg_1", "Habit Tracker", 6);
    }

    // The theme is shared by the whole process. Several tests end in the dark appearance, and a
    // failed assertion can leave one early, so the reset belongs here and not at the end of each
    // test.
    ~TasksScreen() override { Theme::shared().setPreference(AppearancePreference::Light); }

    // Makes the page at a given width without showing it. Tests call show() themselves, mostly
    // after the selection is in place. The fixed clock, 19 December 2026 at 8:00, lies before the
    // next run of 21 December, so texts that depend on the time come out the same on every day the
    // tests run.
    std::unique_ptr<ScheduledTasksView> makeView(int width = 1200)
    {
        ScheduledTasksStore::Platform platform;
        // The lone co_return makes the lambda a coroutine that finishes without delivering
        // anything, so no desktop notification appears during a test.
        platform.deliverNotifications = []() -> QCoro::Task<> { co_return; };
        platform.now = [] { return QDateTime(QDate(2026, 12, 19), QTime(8, 0)); };
        auto *store = new ScheduledTasksStore(*m_root, platform);
        auto view = std::make_unique<ScheduledTasksView>(*m_root, store);
        view->resize(width, 800);
        return view;
    }

    // Brings the store to the state most tests start from: tasks loaded, one selected, its history
    // read. Selecting starts the history load without waiting for it, hence the wait. ASSERT_TRUE
    // needs a function returning void and, when it fails, leaves this helper only; the calling
    // test goes on.
    void loadAndSelect(ScheduledTasksView &view, const QString &id)
    {
        await(view.store().refresh());
        view.store().select(id, true);
        ASSERT_TRUE(waitUntil([&] { return view.store().history().size() >= 1 && view.store().selected() == id; }));
        // The first refresh ran before anything was selected; this one runs with the selection and
        // its history in place.
        await(view.store().refresh());
    }

    // Made first, so it outlives the state whose engine it is.
    TaskEngine m_engine;
    std::unique_ptr<AppState> m_root;
};

// The limit for the compact layout is 700: 699 is compact, 700 is not. The list takes 35% of the
// width less 48, held between 260 and 420. So 700 gives 228.2 and is raised to 260, 800 gives 752
// * 0.35 = 263.2, 1248 gives exactly 420, and 1400 gives 473.2 and is cut to 420.
TEST(TasksLayout, WidthPicksTheLayoutAndTheListColumn)
{
    struct Case {
        int width;
        bool compact;
        double list;
    };
    for (const Case &c : {Case{699, true, 260}, Case{700, false, 260}, Case{800, false, 263.2},
                          Case{1000, false, 333.2}, Case{1248, false, 420}, Case{1400, false, 420}}) {
        EXPECT_EQ(ScheduledTasksView::isCompact(c.width), c.compact) << c.width;
        // The list width is checked for the two-column layout only; the 260 in the compact case is
        // not compared with anything.
        if (!c.compact) {
            EXPECT_NEAR(ScheduledTasksView::listWidth(c.width), c.list, 0.001) << c.width;
        }
    }
}

TEST_F(TasksScreen, WideAndNarrowShowTheListTheDetailAndTheReview)
{
    auto view = makeView(1200);
    loadAndSelect(*view, "listing_improvement");
    view->show();
    // The pending review and the change it refers to are waited for together, because the rows and
    // the count on the card come from the change.
    ASSERT_TRUE(waitUntil([&] { return view->store().pending() && view->store().pending()->change; }));
    QApplication::processEvents();

    // The waiting task sorts first, its review card stands in the detail, and the pill counts it.
    auto *list = named<QScrollArea>(*view, "taskList");
    auto *detail = named<QScrollArea>(*view, "taskDetail");
    ASSERT_TRUE(list && detail);
    EXPECT_EQ(list->width(), 403) << "(1200 - 48) * 0.35, rounded down";
    EXPECT_TRUE(detail->isVisible());
    EXPECT_TRUE(showsText(*view, "TASKS"));
    EXPECT_TRUE(showsText(*view, "1 needs review"));
    // Needs a label of its own with just these words; the pill checked above does not satisfy an
    // exact match.
    EXPECT_TRUE(showsText(*view, "Needs review"));
    EXPECT_TRUE(showsText(*view, "+ 2 more fields")) << "six rows show four";
    EXPECT_TRUE(showsText(*view, "Review 6 changes"));
    EXPECT_FALSE(named(*view, "lastResult")) << "no last result while a review waits";
    EXPECT_FALSE(showsText(*view, "All tasks"));
    renderToPNG(*view, "tasks-wide-review", QSize(1200, 800));
    Theme::shared().setPreference(AppearancePreference::Dark);
    renderToPNG(*view, "tasks-wide-review-dark", QSize(1200, 800));
    Theme::shared().setPreference(AppearancePreference::Light);

    // Narrow: the detail replaces the list and "All tasks" goes back.
    view->resize(699, 800);
    QApplication::processEvents();
    // Both pointers were found in the wide layout and are used again here, so the test relies on
    // the page hiding and showing the same two scroll areas when the width changes, not making new
    // ones.
    EXPECT_FALSE(list->isVisible());
    ASSERT_TRUE(named<QAbstractButton>(*view, "allTasks"));
    renderToPNG(*view, "tasks-narrow-detail", QSize(699, 800));
    named<QAbstractButton>(*view, "allTasks")->click();
    QApplication::processEvents();
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(detail->isVisible());
    Theme::shared().setPreference(AppearancePreference::Dark);
    renderToPNG(*view, "tasks-narrow-list-dark", QSize(699, 800));
}

// Uses the task with no waiting approval, so the detail has a last result where the other task has
// its review card. The test then goes on in one view from the detail to a new run and to the
// history sheet.
TEST_F(TasksScreen, TheDetailShowsTheLastResultRecentRunsAndRunsNow)
{
    auto view = makeView(1100);
    loadAndSelect(*view, "weekly_report");
    view->show();
    QApplication::processEvents();
    ASSERT_TRUE(named(*view, "lastResult"));
    EXPECT_TRUE(showsText(*named(*view, "lastResult"), "3 keywords moved.")) << "the run's notice sums it up";
    EXPECT_TRUE(showsText(*view, "What happens"));
    EXPECT_TRUE(showsText(*view, "Succeeded"));
    EXPECT_TRUE(named(*view, "viewAllRuns"));
    renderToPNG(*view, "tasks-wide-detail", QSize(1100, 800));
    Theme::shared().setPreference(AppearancePreference::Dark);
    renderToPNG(*view, "tasks-wide-detail-dark", QSize(1100, 800));

    auto *runNow = named<QAbstractButton>(*view, "runNow");
    ASSERT_TRUE(runNow && runNow->isEnabled());
    runNow->click();
    // The click only starts the call. The test waits until the engine has recorded it before it
    // reads the arguments.
    ASSERT_TRUE(waitUntil([&] { return !m_engine.sentOf("run_workflow").empty(); }));
    EXPECT_EQ(m_engine.sentOf("run_workflow").front().arguments["workflow_id"].stringOr(""), "weekly_report");

    // The history sheet reads the picked run from the engine and shows it in place.
    named<QAbstractButton>(*view, "viewAllRuns")->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<RunHistorySheet *>(view->openSheet()); }));
    auto *history = qobject_cast<RunHistorySheet *>(view->openSheet());
    // Awaiting open() lets the engine's answer arrive before selected() is read. The same sheet is
    // used for both lookups, the one that succeeds and the one that fails.
    await(history->open(m_engine.fullRuns["run_w1"]));
    ASSERT_TRUE(history->selected());
    EXPECT_EQ(history->selected()->id, "run_w1");
    EXPECT_TRUE(showsText(*history, "Run detail"));
    // The engine sends "Add sleep" alone; the bullet is added by the sheet.
    EXPECT_TRUE(showsText(*history, "• Add sleep"));
    renderToPNG(*history, "tasks-run-history-detail-dark", QSize(680, 640));
    // The run stays in the task's list and is gone from the lookup by id, so opening it fails. The
    // record passed in needs no more than the id, since the rest is read from the engine.
    m_engine.fullRuns.erase("run_w0");
    await(history->open(JSONValue::object({{"id", "run_w0"}})));
    EXPECT_EQ(history->error(), std::optional<QString>("Run not found."));
    history->reject();
    // Closing the sheet has to reach the store too, whose flag says whether the history is open.
    ASSERT_TRUE(waitUntil([&] { return !view->store().historyOpen(); }));
}

TEST_F(TasksScreen, AFailedPauseIsThePagesErrorAndTheSwitchShowsTheStoredPosition)
{
    auto view = makeView(1100);
    loadAndSelect(*view, "weekly_report");
    view->show();
    QApplication::processEvents();
    // Failures are keyed by the tool's name, and the text is what the engine gives as the reason.
    m_engine.failures["schedule_workflow"] = "The task store is locked.";
    // Looks the switch up anew at each call, as the page may replace its widgets after a change.
    // The accessible name says what a press would do, so an enabled task is found under "Pause"
    // and would go by "Resume" once it was off.
    const auto pauseSwitch = [&]() -> QAbstractButton * {
        for (QAbstractButton *button : view->findChildren<QAbstractButton *>())
            if (button->accessibleName() == "Pause Weekly ASO report" && button->isVisibleTo(view.get()))
                return button;
        return nullptr;
    };
    ASSERT_TRUE(pauseSwitch());
    EXPECT_TRUE(pauseSwitch()->isChecked());
    pauseSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return view->store().error().has_value(); }));
    EXPECT_TRUE(view->store().error()->text.contains("The task store is locked."))
        << view->store().error()->text.toStdString();
    EXPECT_FALSE(view->store().busy());
    // A checkable button flips as soon as it is clicked, before the engine has answered. The wait
    // therefore ends when the page has put the switch back to what the engine holds, under its old
    // name.
    ASSERT_TRUE(waitUntil([&] { return pauseSwitch() && pauseSwitch()->isChecked(); })) << "still on, as stored";
}

// A row's switch takes the keyboard focus after its row: Space pauses the task from the list,
// the focus is back on the switch once the change is through, and the arrows move through the
// list from the switch as from the row.
TEST_F(TasksScreen, ATaskIsPausedFromTheListWithTheKeyboard)
{
    auto view = makeView(1100);
    loadAndSelect(*view, "weekly_report");
    view->show();
    // Qt reports no focus widget while no window of the application is active, so the key presses
    // below need the window activated first.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QApplication::processEvents();
    // Rows are replaced when the list is rebuilt, so a TaskRow pointer must not be kept across a
    // change. The lambda finds the current row each time and returns null while there is none.
    const auto rowOf = [&](const QString &id) -> TaskRow * {
        for (TaskRow *row : view->findChildren<TaskRow *>())
            if (row->id() == id && row->isVisibleTo(view.get()))
                return row;
        return nullptr;
    };
    ASSERT_TRUE(rowOf("weekly_report") && rowOf("weekly_report")->toggle());
    rowOf("weekly_report")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QAbstractButton *toggle = rowOf("weekly_report")->toggle();
    ASSERT_EQ(QApplication::focusWidget(), toggle) << "Tab from the row reaches its switch";
    EXPECT_EQ(toggle->accessibleName(), "Pause Weekly ASO report");
    // With the focus on the switch, its task is still the selected one and the one the store keeps
    // as focused. The arrow keys further down start from there.
    EXPECT_EQ(view->store().selected(), QString("weekly_report"));
    EXPECT_EQ(view->store().focusedTask(), QString("weekly_report"));

    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !m_engine.sentOf("schedule_workflow").empty(); }));
    const auto sent = m_engine.sentOf("schedule_workflow");
    EXPECT_EQ(sent.front().arguments["workflow_id"].stringOr(""), "weekly_report");
    EXPECT_EQ(sent.front().arguments["enabled"], JSONValue(false));
    // The row is fetched again and its new switch compared, because the toggle pointer from before
    // the change may belong to a row that is gone. Waiting for busy() to end as well keeps the
    // check from passing before the change is through.
    ASSERT_TRUE(waitUntil([&] {
        TaskRow *row = rowOf("weekly_report");
        return !view->store().busy() && row && QApplication::focusWidget() == row->toggle();
    })) << "the focus stays on the switch through the list's rebuilds";

    // The arrows move from the switch as from the row: up to the task that needs review, whose
    // row takes the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(view->store().selected(), QString("listing_improvement"));
    EXPECT_EQ(view->store().focusedTask(), QString("listing_improvement"));
    ASSERT_TRUE(waitUntil([&] {
        TaskRow *row = rowOf("listing_improvement");
        return row && row->hasFocus();
    }));
    // The arrow left the focus on the row, not on its switch, so one more Tab is needed. This task
    // is off, and its switch is therefore named "Resume".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), rowOf("listing_improvement")->toggle());
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), "Resume Listing improvement");
    renderToPNG(*view, "tasks-switch-focused", QSize(1100, 800));
}

// Without a user manager the page says what background tasks need, then systemctl's words.
TEST_F(TasksScreen, BackgroundTasksWithoutAUserManagerSayWhatTheyNeed)
{
    TempDir layoutDir;
    FakeSystemctl systemctl;
    systemctl.failures["daemon-reload"] = "Failed to connect to bus: No medium found";
    BackgroundSync agent(layoutOf(makeLayout(layoutDir, 0)), layoutDir.file("config/systemd/user"),
                         UserDefaults::atPath(layoutDir.file("bg.json")), systemctl.runner());
    ScheduledTasksStore::Platform platform;
    platform.deliverNotifications = []() -> QCoro::Task<> { co_return; };
    platform.now = [] { return QDateTime(QDate(2026, 12, 19), QTime(8, 0)); };
    platform.background = &agent;
    auto *store = new ScheduledTasksStore(*m_root, platform);
    // The toast center is shared by the process, so a toast left by another test would otherwise
    // be taken for this one's.
    ErrorToastCenter::shared().dismiss();
    QWidget window;
    ToastHost *host = toastHost(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the window the page's parent, so the page is deleted with the window and
    // needs no unique_ptr, unlike the views from makeView().
    auto *page = new ScheduledTasksView(*m_root, store);
    layout->addWidget(page);
    ScheduledTasksView &view = *page;
    window.resize(1200, 800);
    window.show();
    // Nothing calls refresh() here; showing the page is what loads it.
    ASSERT_TRUE(waitUntil([&] { return view.store().loaded(); }));
    named<QAbstractButton>(view, "backgroundToggle")->click();
    ASSERT_TRUE(waitUntil([&] { return view.store().error().has_value(); }));
    const QString text = "Background tasks need the per-user service manager (systemd --user), which isn't running "
                         "in this session. systemctl --user daemon-reload said: Failed to connect to bus: No medium "
                         "found";
    EXPECT_EQ(view.store().error()->text, text);
    // The card slides in, so the test waits for it to stand still before reading and drawing it.
    ASSERT_TRUE(waitUntil([&] { return host->card() && !host->isAnimating(); }));
    // The toast names what did not happen: the background runs.
    EXPECT_EQ(ErrorToastCenter::shared().toast().value_or(ErrorToast{}).title,
              std::optional<QString>("Background tasks couldn't be turned on"));
    EXPECT_EQ(ErrorToastCenter::shared().toast().value_or(ErrorToast{}).message, text);
    EXPECT_FALSE(QFileInfo::exists(layoutDir.file("config"))) << "the folders it made are gone again";
    renderToPNG(window, "tasks-background-no-user-manager", QSize(1200, 800));
    ErrorToastCenter::shared().dismiss();

    // Switching a paused task on saves it on; the toast says the background runs are what failed.
    QAbstractButton *resume = nullptr;
    for (QAbstractButton *button : view.findChildren<QAbstractButton *>())
        if (button->accessibleName() == "Resume Listing improvement" && button->isVisibleTo(&view))
            resume = button;
    ASSERT_TRUE(resume);
    // Sets what the engine will report after the switch. It is done before the click, so the
    // refresh that follows reads the task as on and only the background part is left to fail.
    m_engine.workflows[1] = task("listing_improvement", "Listing improvement", true, "waiting_approval");
    resume->click();
    // The switch must have run its whole course and the store be idle again; only then is the
    // toast on show the one for this switch and not the earlier one.
    ASSERT_TRUE(waitUntil([&] { return view.store().switchesEnded() == 1 && !view.store().busy(); }));
    EXPECT_EQ(m_engine.sentOf("schedule_workflow").front().arguments["enabled"], JSONValue(true));
    ASSERT_TRUE(waitUntil([&] { return host->card() && !host->isAnimating(); }));
    const ErrorToast toast = ErrorToastCenter::shared().toast().value_or(ErrorToast{});
    EXPECT_EQ(toast.title, std::optional<QString>("Background tasks couldn't be turned on"));
    EXPECT_EQ(toast.message, "The task is on; it runs only while Orvane is open. " + text);
    renderToPNG(window, "tasks-switched-on-without-background", QSize(1200, 800));
    renderToPNG(window, "tasks-switched-on-without-background-small", QSize(980, 641));
    ErrorToastCenter::shared().dismiss();
}

// A run the engine failed on a refused entry (a storefront an earlier version saved) says the
// engine's reason on the last result card, not only that something was rejected.
TEST_F(TasksScreen, AFailedRunShowsTheReasonTheEngineGave)
{
    JSONValue::Object failed = run("run_w2", "weekly_report", "failed").objectValue();
    // The step's error is a string that itself holds JSON, not a nested object. The card is
    // expected to take the message and the hint out of it and join them with a space; as the match
    // is exact, the code VALIDATION_FAILED must not appear in that label.
    failed.insert_or_assign(
        "steps", JSONValue::array({JSONValue::object(
                     {{"step_id", "research"},
                      {"status", "failed"},
                      {"error", R"({"error":{"code":"VALIDATION_FAILED","message":"\"ZZ\" isn't an App Store storefront. Use a two-letter country code such as US, GB or DE.","hint":"Edit the task and choose its storefront."}})"}})}));
    m_engine.workflows[0] = task("weekly_report", "Weekly ASO report", true, "failed");
    // The newer run goes to the front of the history and, below, into the lookup by id, so the
    // list and the full record agree.
    m_engine.runs["weekly_report"].insert(m_engine.runs["weekly_report"].begin(), JSONValue(failed));
    m_engine.fullRuns["run_w2"] = JSONValue(failed);
    auto view = makeView(1100);
    loadAndSelect(*view, "weekly_report");
    view->show();
    QApplication::processEvents();
    ASSERT_TRUE(named(*view, "lastResult"));
    EXPECT_TRUE(showsText(*named(*view, "lastResult"),
                          "\"ZZ\" isn't an App Store storefront. Use a two-letter country code such as US, GB or DE. "
                          "Edit the task and choose its storefront."));
    renderToPNG(*view, "tasks-failed-run-reason", QSize(1100, 800));
}

TEST_F(TasksScreen, DiscardAsksFirstAndCancelSendsNothing)
{
    auto view = makeView();
    loadAndSelect(*view, "listing_improvement");
    view->show();
    ASSERT_TRUE(waitUntil([&] { return named<QAbstractButton>(*view, "discardReview"); }));

    // The same view is asked twice, first answered with Cancel and then with Discard. That also
    // shows that a cancelled confirmation can be opened again.
    for (const bool confirmed : {false, true}) {
        named<QAbstractButton>(*view, "discardReview")->click();
        ASSERT_TRUE(waitUntil([&] { return view->openConfirmation(); }));
        QMessageBox *box = view->openConfirmation();
        EXPECT_EQ(box->text(), "Discard this proposed change?");
        for (QAbstractButton *button : box->buttons()) {
            // The button is picked by its text, so the labels are checked along with what they do.
            // If neither text matched, nothing would be clicked and the wait below would fail.
            if (button->text() == (confirmed ? "Discard" : "Cancel"))
                button->click();
        }
        ASSERT_TRUE(waitUntil([&] { return !view->store().confirmDiscard(); }));
        if (!confirmed) {
            // That nothing was sent cannot be waited for, so the event loop gets some time in
            // which a call would have shown up.
            spinEventLoop(20);
            EXPECT_TRUE(m_engine.sentOf("discard_change").empty());
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !m_engine.sentOf("discard_change").empty(); }));
    EXPECT_EQ(m_engine.sentOf("discard_change").front().arguments["id"].stringOr(""), "chg_1");
}

TEST_F(TasksScreen, TheReviewSheetShowsTheChangeCard)
{
    auto view = makeView();
    loadAndSelect(*view, "listing_improvement");
    view->show();
    ASSERT_TRUE(waitUntil([&] { return named<QAbstractButton>(*view, "openReview"); }));
    named<QAbstractButton>(*view, "openReview")->click();
    ASSERT_TRUE(waitUntil([&] { return view->openSheet(); }));
    QDialog *sheet = view->openSheet();
    EXPECT_TRUE(showsText(*sheet, "Review 6 changes"));
    EXPECT_TRUE(showsText(*sheet, "Listing improvement · Nothing is sent until you apply."));
    renderToPNG(*sheet, "tasks-review-sheet", QSize(720, 640));
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return !view->store().reviewOpen(); }));
}

TEST_F(TasksScreen, ThePagePollsOnlyWhileShown)
{
    auto view = makeView();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->store().loaded(); }));
    EXPECT_TRUE(view->store().isPolling());
    view->hide();
    EXPECT_FALSE(view->store().isPolling());
    // The count is taken after hiding. If it stays the same while the event loop runs, nothing
    // that was queued earlier goes on to call the engine.
    const auto calls = m_engine.sent().size();
    spinEventLoop(50);
    EXPECT_EQ(m_engine.sent().size(), calls);
}

TEST_F(TasksScreen, AnEmptyEngineOffersTheFirstTask)
{
    m_engine.workflows.clear();
    auto view = makeView(900);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->store().loaded(); }));
    QApplication::processEvents();
    EXPECT_TRUE(showsText(*view, "No scheduled tasks"));
    renderToPNG(*view, "tasks-empty", QSize(900, 600));
    // Calls the store directly rather than pressing a button on the page; the page must answer the
    // store's change by opening the editor.
    view->store().createFirstTask();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<WorkflowEditor *>(view->openSheet()); }));
    auto *editor = qobject_cast<WorkflowEditor *>(view->openSheet());
    EXPECT_EQ(editor->saveButton()->text(), "Create task");
    editor->adjustSize();
    renderToPNG(*editor, "tasks-editor-new", editor->size());
    editor->reject();
    ASSERT_TRUE(waitUntil([&] { return !view->store().editing(); }));
}

TEST_F(TasksScreen, ARunningTaskCannotRunAgainAndIsCancelledFromTheMenu)
{
    // A running task has to be told in three places that agree: the status in the task list, the
    // newest run in its history, and the full record found by id.
    m_engine.workflows[0] = task("weekly_report", "Weekly ASO report", true, "running");
    m_engine.runs["weekly_report"].insert(m_engine.runs["weekly_report"].begin(), run("run_w2", "weekly_report", "running"));
    m_engine.fullRuns["run_w2"] = m_engine.runs["weekly_report"].front();
    auto view = makeView();
    loadAndSelect(*view, "weekly_report");
    view->show();
    QApplication::processEvents();
    auto *runNow = named<QAbstractButton>(*view, "runNow");
    ASSERT_TRUE(runNow);
    EXPECT_FALSE(runNow->isEnabled());
    EXPECT_EQ(runNow->toolTip(), "This task is already running.");
    EXPECT_TRUE(showsText(*named(*view, "lastResult"), "Running now. Results appear here when the run finishes."));

    auto *more = named<QAbstractButton>(*view, "moreActions");
    ASSERT_TRUE(more);
    // The menu is a child of the button, so its actions can be read and triggered without popping
    // it up.
    auto *menu = more->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    QStringList items;
    QAction *cancel = nullptr;
    for (QAction *action : menu->actions()) {
        items.append(action->isSeparator() ? "-" : action->text());
        if (action->text() == "Cancel run")
            cancel = action;
    }
    // Compares the entries with their order, a separator standing as "-". The ellipses are the
    // single character, so three dots would not match.
    EXPECT_EQ(items, QStringList({"Edit schedule…", "Duplicate", "Cancel run", "-", "Delete…"}));
    for (QAction *action : menu->actions()) {
        if (action->text() == "Delete…") {
            EXPECT_FALSE(action->isEnabled()) << "a built-in task cannot be deleted";
        }
    }
    ASSERT_TRUE(cancel);
    cancel->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m_engine.sentOf("cancel_workflow_run").empty(); }));
    // The cancel call names the run, not the task: run_w2 is the running one put at the front
    // above.
    EXPECT_EQ(m_engine.sentOf("cancel_workflow_run").front().arguments["run_id"].stringOr(""), "run_w2");
}

// MARK: the editor

TEST(WorkflowForm, ReadsWhatATaskHoldsAndFallsBack)
{
    const QDateTime now(QDate(2026, 12, 19), QTime(8, 0));
    // With no definition at all, each field takes its fallback: a schedule of 1440 minutes, which
    // is one day, and a first run one hour after now, so 9:00 here. Passing now in keeps that
    // result fixed.
    const WorkflowEditor::Form bare = WorkflowEditor::Form::of(json(R"({"id": "x"})"), now);
    EXPECT_EQ(bare.kind, "schedule");
    EXPECT_EQ(bare.minutes, 1440);
    EXPECT_EQ(bare.firstRun, now.addSecs(3600));
    EXPECT_EQ(bare.country, "US");
    EXPECT_EQ(bare.locale, "en-US");
    EXPECT_FALSE(bare.enabled);

    struct Case {
        const char *workflow;
        QString kind;
        QString competitors;
    };
    // For event triggers the form's kind holds the event's own name, and competitor_change when
    // none is given. Competitor ids may be numbers or strings and are joined as text, while other
    // values are dropped: [123, "456", true] becomes "123, 456".
    for (const Case &c : {Case{R"({"definition": {"trigger": {"kind": "event"}}})", "competitor_change", ""},
                          Case{R"({"definition": {"trigger": {"kind": "event", "event": "price_drop"}}})", "price_drop", ""},
                          Case{R"({"definition": {"trigger": {"kind": "manual"}, "inputs": {"competitor_ids": [123, "456", true]}}})",
                               "manual", "123, 456"}}) {
        const WorkflowEditor::Form form = WorkflowEditor::Form::of(json(c.workflow), now);
        EXPECT_EQ(form.kind, c.kind) << c.workflow;
        EXPECT_EQ(form.competitors, c.competitors) << c.workflow;
    }
    EXPECT_TRUE(WorkflowEditor::Form::of(json(R"({"enabled": true})"), now).enabled);
    // Only a JSON true switches the task on; the string "true" counts as off.
    EXPECT_FALSE(WorkflowEditor::Form::of(json(R"({"enabled": "true"})"), now).enabled);
}

TEST(WorkflowForm, WritesTheTriggerAndInputsBack)
{
    const JSONValue workflow = json(R"({"id": "t", "definition": {"steps": [{"id": "a"}],
        "trigger": {"kind": "schedule", "every_minutes": 60, "anchor": "2026-12-20T09:00:00Z"},
        "inputs": {"extra": 1}}})");
    // The current time has no effect on the result, because the workflow brings its own anchor and
    // the fallback for the first run is not used.
    WorkflowEditor::Form form = WorkflowEditor::Form::of(workflow, QDateTime::currentDateTime());
    // Lists are cut at the commas, each part is trimmed and empty parts are dropped. So "123,
    // 456,, 789 " gives three ids, and " , ," gives an empty list that is still written.
    form.competitors = "123, 456,, 789 ";
    form.keywords = " , ,";
    form.appID = "   ";
    form.country = " gb";
    JSONValue definition = form.definition(workflow);
    EXPECT_EQ(definition["steps"], json(R"([{"id": "a"}])")) << "other members pass through";
    EXPECT_EQ(definition["trigger"], json(R"({"kind": "schedule", "every_minutes": 60, "anchor": "2026-12-20T09:00:00Z"})"));
    // Unlike the rest of the definition, the inputs are written afresh from the form: "extra" is
    // gone. The app id, being only spaces, is left out altogether, while the empty keyword list
    // keeps its key.
    EXPECT_EQ(definition["inputs"], json(R"({"country": " GB", "locale": "en-US", "include_superwall": false,
        "competitor_ids": ["123", "456", "789"], "keywords": []})")) << "the storefront upper-cased, not trimmed";

    // Nothing is checked here: an empty storefront and a zero interval are written as they are.
    form.country = "";
    form.minutes = 0;
    definition = form.definition(workflow);
    EXPECT_EQ(definition["inputs"]["country"], JSONValue(""));
    EXPECT_EQ(definition["trigger"]["every_minutes"], JSONValue(0));

    // The form still holds the interval and the first run, but only a schedule writes them. A
    // manual trigger is the bare kind, and any other kind listed here turns into an event trigger
    // with that name.
    const std::pair<QString, const char *> triggers[] = {
        {"manual", R"({"kind": "manual"})"},
        {"rank_drop", R"({"kind": "event", "event": "rank_drop"})"},
        {"price_drop", R"({"kind": "event", "event": "price_drop"})"},
    };
    for (const auto &[kind, written] : triggers) {
        form.kind = kind;
        EXPECT_EQ(form.definition(workflow)["trigger"], json(written)) << kind.toStdString();
    }
    EXPECT_EQ(WorkflowEditor::split(" a, ,b ,, c "), QStringList({"a", "b", "c"}));
}

TEST(WorkflowEditorSheet, AFailedSaveKeepsTheSheetAndItsValues)
{
    testApplication();
    int saves = 0;
    bool fail = true;
    // The co_return further down makes this a coroutine, so the exception is kept in the task and
    // comes out where commit() awaits it. The counter and the flag are captured by reference,
    // which lets the test change the outcome between two saves of the same editor.
    WorkflowEditor editor(json(R"({"id": "t", "name": "Mine"})"), false, [&](JSONValue, bool) -> QCoro::Task<> {
        ++saves;
        if (fail)
            throw std::runtime_error("The engine said no.");
        co_return;
    });
    // form() is taken into a local copy here; the changes reach the editor only through setForm().
    WorkflowEditor::Form form = editor.form();
    form.minutes = 0;
    form.keywords = "sleep, steps";
    editor.setForm(form);
    await(editor.commit());
    EXPECT_EQ(saves, 1) << "the editor sends what was typed and leaves the checks to the engine";
    EXPECT_EQ(editor.error(), std::optional<QString>("The engine said no."));
    EXPECT_EQ(editor.form().keywords, "sleep, steps");
    EXPECT_EQ(editor.form().minutes, 0);
    // A dialog's result stays 0 until it is accepted, which sets it to 1.
    EXPECT_EQ(editor.result(), 0) << "still open";
    EXPECT_FALSE(editor.isBusy());

    fail = false;
    await(editor.commit());
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
}

// A refusal is the sheet's toast in the engine's own words, whole, in room the sheet makes
// below its buttons: it covers no field and no button, and nothing of it is drawn inline. The
// next failed save toasts again; a save that goes through closes the sheet and takes the toast
// with it.
TEST(WorkflowEditorSheet, ARefusalIsTheSheetsToastBelowItsButtons)
{
    testApplication();
    ErrorToastCenter &toasts = ErrorToastCenter::shared();
    toasts.dismiss();
    const QString refusal = QString::fromUtf8(
        "\"deutsch (österreich, schweiz)\" isn't a listing language the App Store offers. Use a locale "
        "code such as en-US, de-DE or ja.");
    bool fail = true;
    WorkflowEditor editor(json(R"({"id": "t", "name": "Mine"})"), false, [&](JSONValue, bool) -> QCoro::Task<> {
        if (fail)
            throw std::runtime_error(refusal.toStdString());
        co_return;
    });
    editor.show();
    QApplication::processEvents();
    // Measured once the sheet is shown and laid out, and before any toast, as the height to which
    // the sheet must return.
    const int plainHeight = editor.height();
    ToastHost *host = editor.findChild<ToastHost *>();
    ASSERT_TRUE(host);
    // Geometry is only meaningful when the card has stopped moving, so the checks below wait for
    // this and not merely for a card to exist.
    const auto cardAtRest = [&] { return host->card() && host->card()->isVisible() && !host->isAnimating(); };

    await(editor.commit());
    ASSERT_TRUE(waitUntil(cardAtRest));
    ASSERT_TRUE(toasts.toast());
    EXPECT_EQ(toasts.toast()->message, refusal) << "the engine's words, as they stand";
    ToastCard *card = host->card();
    const QRect cardArea = card->geometry();
    EXPECT_TRUE(editor.rect().contains(cardArea));
    EXPECT_GT(editor.height(), plainHeight) << "the sheet makes room for its toast";
    QLabel *message = nullptr;
    for (QLabel *label : card->findChildren<QLabel *>()) {
        if (label->text() == refusal)
            message = label;
    }
    ASSERT_TRUE(message);
    EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "no line of it is cut";
    EXPECT_GE(message->height(), 3 * message->fontMetrics().lineSpacing()) << "the refusal takes three lines";
    // geometry() is relative to a widget's parent, so only direct children of the editor can be
    // compared with the card's rectangle. The card, whatever lies inside it, other toast cards and
    // hidden widgets are passed over.
    for (QWidget *control : editor.findChildren<QWidget *>()) {
        if (control == card || card->isAncestorOf(control) || !control->isVisibleTo(&editor) ||
            control->parentWidget() != &editor || qobject_cast<ToastCard *>(control))
            continue;
        if (auto *label = qobject_cast<QLabel *>(control)) {
            EXPECT_NE(label->text(), refusal) << "nothing of it inline";
        }
        if (qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control) ||
            qobject_cast<QAbstractSpinBox *>(control) || qobject_cast<QComboBox *>(control)) {
            EXPECT_FALSE(control->geometry().intersects(cardArea)) << control->metaObject()->className();
        }
    }
    renderToPNG(editor, "tasks-editor-refused-locale", editor.size());

    toasts.dismiss();
    // The card has to be gone and the animation over, or the height would be read while the sheet
    // is still shrinking.
    ASSERT_TRUE(waitUntil([&] { return !host->card() && !host->isAnimating(); }));
    EXPECT_EQ(editor.height(), plainHeight) << "the room goes with the toast";

    await(editor.commit());
    ASSERT_TRUE(waitUntil(cardAtRest)) << "the same words again are a new toast";
    // The card is asked for again, since the pointer from the first refusal belongs to a toast
    // that has been dismissed.
    EXPECT_EQ(host->card()->message(), refusal);

    fail = false;
    await(editor.commit());
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    // The second refusal was still up when this save went through, and nothing here dismissed it,
    // so its absence is the closing sheet's doing.
    EXPECT_FALSE(toasts.toast()) << "the refusal closes with its sheet";
}

} // namespace
