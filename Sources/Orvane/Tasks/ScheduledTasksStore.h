#pragma once

#include "Changes/ChangeStore.h"
#include "EngineAPI/EngineCall.h"
#include "Workflows/WorkflowNotifications.h"
#include "StagedChanges/StagedChange.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"
#include "Workflows/TaskMarks.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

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

        static Platform of(AppState &state);
    };

    static constexpr int pollMilliseconds = 3000;

    // `snapshot`: a frozen page built from a fixture, which never calls the engine by itself.
    ScheduledTasksStore(AppState &state, std::optional<JSONValue> snapshot = std::nullopt,
                        QObject *parent = nullptr);
    ScheduledTasksStore(AppState &state, Platform platform,
                        std::optional<JSONValue> snapshot = std::nullopt, QObject *parent = nullptr);
    ~ScheduledTasksStore() override;

    // Calls through `engine` instead of the state's gateway (tests hold answers with it); the
    // page's change store too.
    void setEngine(EngineCaller engine);

    // MARK: state

    const std::vector<JSONValue> &workflows() const { return m_workflows; }
    const std::optional<QString> &selected() const { return m_selected; }
    const std::vector<JSONValue> &history() const { return m_history; }
    const std::optional<JSONValue> &detail() const { return m_detail; }
    const std::optional<PendingReview> &pending() const { return m_pending; }
    // The last failed load or action; a later failure of the same load with the same text is
    // the same failure (polling does not repeat its toast), an action's always a new one.
    const std::optional<ScreenError> &error() const { return m_error; }
    const std::optional<JSONValue> &editing() const { return m_editing; }
    bool editingIsNew() const { return m_editingIsNew; }
    bool busy() const { return m_busy; }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    bool backgroundOn() const { return m_backgroundOn; }
    ChangeStore &changes() { return m_changes; }
    // The caller the page reads through (the run history sheet reads runs with it too).
    const EngineCaller &engine() const { return m_engine; }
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
    // Closing the editor also ends `busy`.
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
    std::vector<JSONValue> orderedWorkflows() const;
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
    bool isPolling() const { return m_polling; }

    QCoro::Task<> refresh();
    QCoro::Task<> loadHistory(QString id);
    QCoro::Task<> loadDetail(QString runID);
    QCoro::Task<> loadPendingReview(QString id, std::vector<JSONValue> runs);
    QCoro::Task<> updateNotificationPermission();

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
    QCoro::Task<> save(JSONValue task, JSONValue definition, bool enabled);
    // A row's switch: pauses or resumes the task as stored; a failure is the page's error.
    QCoro::Task<> switchTask(JSONValue task, bool enabled);
    // A paused copy, selected.
    QCoro::Task<> duplicate(JSONValue task);
    QCoro::Task<> deleteTask(JSONValue task);
    QCoro::Task<> runNow(QString id);
    QCoro::Task<> cancel(QString runID);
    // Discards the proposal the selected task's run waits on (which cancels that run).
    QCoro::Task<> discardReview();
    // Opens the run sheet on the run's full record.
    void openRun(const JSONValue &run);
    QCoro::Task<> openRunNow(JSONValue run);

    // The weekly report for the selected app and storefront, under a fresh id; not saved.
    JSONValue firstTaskTemplate() const;
    // The empty state's action: the editor on the template.
    void createFirstTask();

    // Whether this build can register the background agent at all.
    bool backgroundAvailable() const;
    QCoro::Task<> toggleBackground();
    QCoro::Task<> enableBackground();
    QCoro::Task<> requestNotifications();
    QCoro::Task<> notificationAction();

signals:
    void changed();

private:
    void apply(const JSONValue &snapshot);
    void notify() { m_notifier.notify(); }
    void report(QString text);
    void reportLoad(QString text);
    void clearSelectionData();
    void setBusy(bool busy);
    QCoro::Task<> poll();
    QCoro::Task<bool> agentEnabled();
    // The agent's state as the live page starts, before (and whether or not) any listing works.
    QCoro::Task<> readBackgroundAtStart();
    void setBackgroundOn(bool on);
    // Registers or removes the background agent, then reads back what is registered.
    QCoro::Task<> switchBackground(bool wanted, bool clearsError);
    QCoro::Task<> deliverNotifications();
    QDateTime now() const;

    QPointer<AppState> m_state;
    Platform m_platform;
    EngineCaller m_engine;
    ChangeNotifier m_notifier;

    std::vector<JSONValue> m_workflows;
    std::optional<QString> m_selected;
    std::vector<JSONValue> m_history;
    std::optional<JSONValue> m_detail;
    std::optional<PendingReview> m_pending;
    std::optional<ScreenError> m_error;
    std::uint64_t m_errors = 0;
    std::optional<JSONValue> m_editing;
    bool m_editingIsNew = false;
    bool m_busy = false;
    bool m_notificationsEnabled = false;
    bool m_backgroundOn = false;
    // Counts the reads of the agent's state, so an earlier one that answers late is dropped.
    std::uint64_t m_backgroundReads = 0;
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

    bool m_polling = false;
    // Each start() begins a new poll loop; an older one ends at its next turn.
    std::uint64_t m_pollGeneration = 0;
    QTimer m_pollTimer;
    Completion<> m_wake;
};

} // namespace Orvane
