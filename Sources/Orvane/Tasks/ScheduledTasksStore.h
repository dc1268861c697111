#pragma once

#include "Changes/ChangeStore.h"
#include "EngineAPI/EngineCall.h"
#include "Workflows/WorkflowNotifications.h"
#include "StagedChanges/StagedChange.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "State/ScreenLoader.h"
#include "State/ScreenPoller.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"
#include "Workflows/TaskMarks.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane {

class AppState;
class BackgroundSync;

// The Scheduled Tasks page: the engine's tasks, the selected one's runs, its latest run and
// the change a run waits on, kept current by polling while the page is shown; and the page's
// actions (save, duplicate, delete, run now, cancel, discard) with the background and
// notification switches. Tasks and runs live only in the engine: every answer is checked
// against the selection it was asked for before it is applied, so a slow answer for a task the
// user has left never shows under another. Main thread only; `changed` comes once per turn.
class ScheduledTasksStore final : public QObject {
    Q_OBJECT

public:
    // A run waiting for approval and the change it proposes, when that could be read.
    struct PendingReview {
        JSONValue run;
        std::optional<StagedChange> change;
        bool operator==(const PendingReview &) const = default;
    };

    // What the page reaches of the desktop besides the engine. The defaults are the running
    // program's: the state host's background agent and notification centre.
    struct Platform {
        // None: background runs cannot be set up (as in a development build).
        BackgroundSync *background = nullptr;
        // Where notifications go; none: the desktop's, and only for the installed app.
        std::shared_ptr<WorkflowNotifications::Center> notifications;
        // Opens the desktop's notification settings; false when nothing could be opened.
        std::function<bool()> openNotificationSettings;
        // Delivers the notifications finished runs queued; none: through the state's engine.
        std::function<QCoro::Task<>()> deliverNotifications;
        std::function<QDateTime()> now;
        // What waits between polls; none: a timer of the event loop.
        std::function<std::unique_ptr<ScreenPoller::Timer>()> pollTimer;

        static Platform of(AppState &state);
    };

    static constexpr int pollMilliseconds = 3000;

    // `snapshot`: a frozen page built from a fixture, which never calls the engine by itself.
    ScheduledTasksStore(AppState &state, std::optional<JSONValue> snapshot = std::nullopt,
                        QObject *parent = nullptr);
    ScheduledTasksStore(AppState &state, Platform platform,
                        std::optional<JSONValue> snapshot = std::nullopt, QObject *parent = nullptr);
    ~ScheduledTasksStore() override;

    // MARK: state

    const std::vector<JSONValue> &workflows() const { return m_workflows; }
    const std::optional<QString> &selected() const { return m_selected; }
    const std::vector<JSONValue> &history() const { return m_history; }
    const std::optional<JSONValue> &detail() const { return m_detail; }
    const std::optional<PendingReview> &pending() const { return m_pending; }
    // The last failed load or action; while the page's loads keep failing with the same text it
    // is the same failure (polling does not repeat its toast), once a read went well a new one;
    // an action's is always a new one.
    const std::optional<ScreenError> &error() const { return m_error; }
    const std::optional<JSONValue> &editing() const { return m_editing; }
    bool editingIsNew() const { return m_editingIsNew; }
    // While one of the page's writes runs, with the reload that follows it.
    bool busy() const { return m_actions.busy(); }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    bool backgroundOn() const { return m_backgroundOn; }
    // While the background agent is being switched, its buttons wait: a second click would send
    // the same switch again.
    bool switchingBackground() const { return m_switching.busy(); }
    ChangeStore &changes() { return m_changes; }
    // The way the page reads (the run history sheet reads runs with it too).
    EngineRequests::SenderRef engine() const { return m_engine.ref(); }
    bool reviewOpen() const { return m_reviewOpen; }
    bool historyOpen() const { return m_historyOpen; }
    bool compactDetail() const { return m_compactDetail; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &focusedTask() const { return m_focusedTask; }
    const std::optional<QString> &hoveredTask() const { return m_hoveredTask; }
    const std::optional<JSONValue> &deleteTarget() const { return m_deleteTarget; }
    bool confirmDiscard() const { return m_confirmDiscard; }
    const std::optional<RunSheetItem> &runSheet() const { return m_runSheet; }
    bool isSnapshot() const { return m_snapshot; }

    // What the views set.
    void setEditing(std::optional<JSONValue> task, bool isNew);
    void closeEditor();
    void setReviewOpen(bool open);
    void setHistoryOpen(bool open);
    void setCompactDetail(bool shown);
    void setHoveredTask(std::optional<QString> id);
    void setDeleteTarget(std::optional<JSONValue> task);
    void setConfirmDiscard(bool shown);
    void setRunSheet(std::optional<RunSheetItem> item);
    void clearError();

    // MARK: derived values

    std::optional<JSONValue> current() const;
    // Sorted once per list the engine gave.
    const std::vector<JSONValue> &orderedWorkflows() const;
    int reviewCount() const;
    std::optional<QDateTime> nextRunDate() const;
    std::optional<JSONValue> nextRunWorkflow() const;
    // "Next run today at 9:00 AM", "No next run scheduled", "All tasks paused", "No tasks yet".
    QString nextRunStatusText() const;
    // The task's run in progress, when one is known.
    std::optional<QString> activeRunID(const JSONValue &task) const;
    // The loaded run when it is the task's, else the task's last run.
    std::optional<JSONValue> latestRun(const JSONValue &task) const;
    QString scheduleLabel(const JSONValue &task) const;
    QString scheduleLine(const JSONValue &task) const;
    QString nextText(const JSONValue &task) const;

    // MARK: loading

    // Polls the engine while the page is shown: now, then every three seconds after each
    // refresh has ended. Nothing of it runs on a frozen page.
    void start();
    void stop();
    bool isPolling() const { return m_poller.polling(); }

    // Reads the tasks, then the selected task's runs, its latest run and its review; ends once
    // the page has taken them in (or a newer read has taken over).
    Completion<> refresh();
    // Reads the task's runs, latest run and review, for the task selected then.
    Completion<> loadHistory(QString id);
    Completion<> updateNotificationPermission();

    // MARK: selection

    // A row's click (showDetail: the compact layout shows the detail) and the like.
    void select(const QString &id, bool showDetail);
    // Following the keyboard focus: loads that task, leaves the layout alone.
    void focusTask(const QString &id);
    // -1 the previous task of the list's order, +1 the next.
    void stepSelection(int step);
    // The first task, in the engine's order, whose last run waits for review.
    void showFirstReview();

    // MARK: actions

    // Creates or replaces the task; a failure goes back to the caller (the editor shows it).
    // Switching a task on also switches background runs on when they can be.
    Completion<> save(JSONValue task, JSONValue definition, bool enabled);
    // A row's switch: pauses or resumes the task as stored; a failure is the page's error.
    Completion<> switchTask(JSONValue task, bool enabled);
    // How many row switches have ended, whichever way: the rows are drawn anew after each, so a
    // switch whose change failed shows the stored position again.
    int switchesEnded() const { return m_switchesEnded; }
    // A paused copy, selected.
    Completion<> duplicate(JSONValue task);
    Completion<> deleteTask(JSONValue task);
    Completion<> runNow(QString id);
    Completion<> cancel(QString runID);
    // Discards the proposal the selected task's run waits on (which cancels that run).
    Completion<> discardReview();
    // Opens the run sheet on the run's full record.
    void openRun(const JSONValue &run);
    Completion<> openRunNow(JSONValue run);

    // The weekly report for the selected app and storefront, under a fresh id; not saved.
    JSONValue firstTaskTemplate() const;
    // The empty state's action: the editor on the template.
    void createFirstTask();

    // Whether this build can register the background agent at all.
    bool backgroundAvailable() const;
    Completion<> toggleBackground();
    Completion<> enableBackground();
    Completion<> requestNotifications();
    Completion<> notificationAction();

signals:
    void changed();

private:
    QCoro::Task<> actingOnNotifications();
    QCoro::Task<> togglingBackground();
    QCoro::Task<> discarding();
    QCoro::Task<> cancelling(QString runID);
    QCoro::Task<> running(QString id);
    QCoro::Task<> deleting(JSONValue task);
    QCoro::Task<> duplicating(JSONValue task);
    QCoro::Task<> switching(JSONValue task, bool enabled);
    // The keys of the page's loads: the whole page, one task's runs, the agent's state, a run.
    struct Page {
        bool operator==(const Page &) const = default;
    };
    struct TaskKey {
        QString id;
        bool operator==(const TaskKey &) const = default;
    };
    struct Agent {
        bool operator==(const Agent &) const = default;
    };
    struct RunKey {
        QString id;
        bool operator==(const RunKey &) const = default;
    };

    // One read of a task: its runs, newest first; its latest run (none: keep the one shown,
    // an empty one: no run); the review its runs wait on; what could not be read.
    struct TaskRead {
        // False: not even the runs could be read, and the task keeps what it showed.
        bool listed = true;
        std::vector<JSONValue> runs;
        std::optional<std::optional<JSONValue>> latest;
        std::optional<PendingReview> pending;
        std::optional<QString> problem;
    };
    // One read of the page: the tasks and the read of the task it selects (the one selected
    // when it began, while listed, else the first of the order).
    struct PageRead {
        std::vector<JSONValue> workflows;
        std::optional<QString> selected;
        std::optional<TaskRead> task;
    };

    static QCoro::Task<TaskRead> readTask(EngineRequests::SenderRef engine, QString id, CancellationToken token);
    static QCoro::Task<PageRead> readPage(EngineRequests::SenderRef engine, std::optional<QString> selected,
                                          CancellationToken token);
    static std::optional<QString> firstOf(const std::vector<JSONValue> &workflows);

    struct NextRun {
        std::optional<JSONValue> task;
        std::optional<QDateTime> date;
    };
    const NextRun &nextRun() const;
    // The task's "next_run_at" as a date, and its next run when switched on.
    std::optional<QDateTime> nextRunAt(const JSONValue &task) const;
    std::optional<QDateTime> nextDate(const JSONValue &task) const;
    void setWorkflows(std::vector<JSONValue> workflows);

    void apply(const JSONValue &snapshot);
    void notify() { m_notifier.notify(); }
    // `title`: the page wrote `text` itself and names what did not happen.
    void report(QString text, std::optional<QString> title = std::nullopt);
    void reportLoad(QString text);
    void clearSelectionData();
    // Starts the page's read; its end comes once the page and the agent's state are in.
    Completion<> reloadPage();
    void takePage(PageRead read);
    void takeTask(TaskRead read);
    Completion<> loadTask(QString id);
    // Runs one of the page's writes (the engine's part and the reload after it) as the page's
    // action; one waits for the one before it. A failure is the page's error, or, when
    // `throws`, goes back to the caller.
    using Write = std::function<QCoro::Task<>(QPointer<ScheduledTasksStore>)>;
    QCoro::Task<> perform(Write write, bool throws = false);
    QCoro::Task<bool> agentEnabled();
    // The agent's state as the live page starts, before (and whether or not) any listing works.
    Completion<> readAgent();
    void setBackgroundOn(bool on);
    // Registers or removes the background agent, then reads back what is registered.
    QCoro::Task<> switchBackground(bool wanted, bool clearsError);
    QCoro::Task<> deliverNotifications();
    QCoro::Task<> requestingNotifications();
    QCoro::Task<> updatingNotificationPermission();
    QDateTime now() const;

    QPointer<AppState> m_state;
    Platform m_platform;
    // What the page sends ends with it; a change already sent goes on.
    EngineRequests::Sender m_engine;
    ChangeNotifier m_notifier;

    std::vector<JSONValue> m_workflows;
    // Worked out from the list when first asked for, dropped with it.
    mutable std::optional<std::vector<JSONValue>> m_ordered;
    mutable std::optional<NextRun> m_nextRun;
    mutable QHash<QString, std::optional<QDateTime>> m_dates;
    std::optional<QString> m_selected;
    std::vector<JSONValue> m_history;
    std::optional<JSONValue> m_detail;
    std::optional<PendingReview> m_pending;
    // The page's one error: its loads', its writes' and its switches'.
    std::optional<ScreenError> m_error;
    // Whether the error shown is a load's that keeps failing: the same failure again on the next
    // poll is not news; after a good read it is.
    bool m_loadFailing = false;
    std::optional<JSONValue> m_editing;
    bool m_editingIsNew = false;
    bool m_notificationsEnabled = false;
    bool m_backgroundOn = false;
    ChangeStore m_changes;
    bool m_reviewOpen = false;
    bool m_historyOpen = false;
    bool m_compactDetail = false;
    bool m_loaded = false;
    std::optional<QString> m_focusedTask;
    std::optional<QString> m_hoveredTask;
    std::optional<JSONValue> m_deleteTarget;
    bool m_confirmDiscard = false;
    std::optional<RunSheetItem> m_runSheet;
    bool m_snapshot = false;
    int m_switchesEnded = 0;

    // The page's loads write the page themselves and tell their failures through the page's
    // error (one banner for all), so the loaders' own loading and error fields go unread here
    // (and their changes redraw nothing).
    ScreenLoader<Page> m_page;
    ScreenLoader<TaskKey> m_task;
    ScreenLoader<Agent> m_agent;
    ScreenLoader<RunKey> m_run;
    ActionRunner m_actions;
    ActionRunner m_switching;
    // The end of the newest agent read and of the newest write, for what waits on them.
    Completion<> m_agentRead;
    Completion<> m_written;
    // Last: it reloads through the loaders above.
    ScreenPoller m_poller;
};

} // namespace Orvane
