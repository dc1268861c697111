/*
 * Keeps the state behind the scheduled tasks page: the task list, the selected task's runs and
 * pending review, the requests for sheets, and the background and notification switches. The
 * poller calls reloadPage, whose read runs in readPage and readTask without touching the store;
 * takePage and takeTask then copy the result into the members and notify. Picking a task starts a
 * separate read through m_task, and takePage gives way to it while it is under way. Values derived
 * from the list are cached and dropped by setWorkflows. A store built from a snapshot is filled
 * once by apply and does not poll.
 */
#include "Tasks/ScheduledTasksStore.h"

#include "Engine/EngineClient.h"
#include "EngineAPI/ChangesAPI.h"
#include "EngineAPI/WorkflowsAPI.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "BackgroundSync/BackgroundSync.h"
#include "Support/Completion.h"
#include "Workflows/ScheduledTaskOrder.h"
#include "Workflows/ScheduledTaskStatus.h"
#include "Workflows/TaskDates.h"
#include "Workflows/WorkflowRecord.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace Orvane {

namespace {

const QString idKey = QStringLiteral("id");
const QString workflowIDKey = QStringLiteral("workflow_id");

bool belongsTo(const JSONValue &run, const std::optional<QString> &selected)
{
    // A run names its task; one that names none belongs only to "nothing selected".
    const std::optional<QString> owner = WorkflowRecord::text(run, workflowIDKey);
    // A run with workflow_id "a" belongs to the selection "a" and to no other, nor to an empty
    // one.
    if (owner)
        return selected && *selected == *owner;
    return !selected;
}

// The desktops' own notification settings, tried in turn.
bool openDesktopNotificationSettings()
{
    const struct {
        const char *program;
        QStringList arguments;
    } candidates[] = {
        {"gnome-control-center", {QStringLiteral("notifications")}},
        {"systemsettings", {QStringLiteral("kcm_notifications")}},
        {"xfce4-notifyd-config", {}},
    };
    // Where the first program is not installed, findExecutable gives an empty path and the next is
    // tried; one that is found but fails to start is passed over too. True means a program was
    // started, not that its settings page came up.
    for (const auto &candidate : candidates) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (!program.isEmpty() && QProcess::startDetached(program, candidate.arguments))
            return true;
    }
    return false;
}

} // namespace

ScheduledTasksStore::Platform ScheduledTasksStore::Platform::of(AppState &state)
{
    // Only these four fields are filled; pollTimer and deliverNotifications keep their defaults.
    Platform platform;
    platform.background = state.host().backgroundSync;
    platform.notifications = state.host().notifications;
    platform.openNotificationSettings = &openDesktopNotificationSettings;
    platform.now = [] { return QDateTime::currentDateTime(); };
    return platform;
}

ScheduledTasksStore::ScheduledTasksStore(AppState &state, std::optional<JSONValue> snapshot,
                                         QObject *parent)
    : ScheduledTasksStore(state, Platform::of(state), std::move(snapshot), parent)
{
}

// Takes the platform from outside, so the clock, the poll timer and the delivery of notifications
// can be replaced. The page, task and agent readers get an empty callback: their results are
// announced by the notify calls in the handlers that take them in.
ScheduledTasksStore::ScheduledTasksStore(AppState &state, Platform platform,
                                         std::optional<JSONValue> snapshot, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_platform(std::move(platform)),
      m_engine(state.requests()),
      m_notifier(this, [this] { emit changed(); }),
      m_changes(&state),
      m_page(this, [] {}),
      m_task(this, [] {}),
      m_agent(this, [] {}),
      m_run(this, [] {}),
      m_actions(this, m_notifier),
      m_switching(this, m_notifier),
      m_poller([this] { return m_page.loading(); },
               [this] {
                   // The desktop's answer may change while the page is up: read it each poll.
                   updateNotificationPermission();
                   // The poller is handed the completion of the whole reload, which covers the
                   // agent's state as well as the page.
                   return reloadPage();
               },
               std::chrono::milliseconds(pollMilliseconds),
               m_platform.pollTimer ? m_platform.pollTimer() : nullptr)
{
    connect(&m_changes, &ChangeStore::changed, this, [this] { notify(); });
    // Without a snapshot the agent is read at once. That also gives reloadPage a read to await
    // when the first page read fails and takePage never starts one.
    if (snapshot)
        apply(*snapshot);
    else
        m_agentRead = readAgent();
}

ScheduledTasksStore::~ScheduledTasksStore() = default;

QDateTime ScheduledTasksStore::now() const
{
    return m_platform.now ? m_platform.now() : QDateTime::currentDateTime();
}

// MARK: the frozen page

void ScheduledTasksStore::apply(const JSONValue &s)
{
    // Makes start return before the poller runs, so nothing replaces the frozen data by polling.
    m_snapshot = true;
    std::vector<JSONValue> workflows;
    for (const JSONValue &task : s[QStringLiteral("workflows")].arrayValue())
        workflows.push_back(task);
    setWorkflows(std::move(workflows));

    const JSONValue run = s[QStringLiteral("run")];
    const JSONValue pendingRun = s[QStringLiteral("pending_run")];
    const bool hasRun = s.contains(QStringLiteral("run"));
    const bool hasPendingRun = s.contains(QStringLiteral("pending_run"));
    // The selection falls back in order. With no "selected", a pending run of task "b" and a run
    // of task "a", the page opens on "b".
    m_selected = WorkflowRecord::text(s, QStringLiteral("selected"));
    if (!m_selected)
        m_selected = WorkflowRecord::text(pendingRun, workflowIDKey);
    if (!m_selected)
        m_selected = WorkflowRecord::text(run, workflowIDKey);

    if (hasRun)
        m_detail = run;
    // A snapshot with a run but no history shows that run as the whole history.
    if (s.contains(QStringLiteral("history")))
        m_history = s[QStringLiteral("history")].arrayValue();
    else if (hasRun)
        m_history = {run};

    const JSONValue change = s[QStringLiteral("change")];
    const std::optional<StagedChange> decoded =
        change.isObject() ? StagedChange::decode(change) : std::nullopt;
    // A pending_run counts whatever its status, while a plain run counts only when it waits for
    // approval. A change that is absent or cannot be decoded leaves the review without one.
    if (hasPendingRun)
        m_pending = PendingReview{pendingRun, decoded};
    else if (hasRun && WorkflowRecord::status(run) == QStringLiteral("waiting_approval"))
        m_pending = PendingReview{run, decoded};

    const JSONValue background = s[QStringLiteral("background_enabled")];
    // A missing or non-boolean value reads as on for the background and off for notifications.
    m_backgroundOn = background.isBool() ? *background.boolValue() : true;
    const JSONValue notifications = s[QStringLiteral("notifications_enabled")];
    m_notificationsEnabled = notifications.isBool() ? *notifications.boolValue() : false;
    m_loaded = true;
}

// MARK: what the views set

void ScheduledTasksStore::setEditing(std::optional<JSONValue> task, bool isNew)
{
    // Both fields are set before the one notify, so a listener that opens the editor reads a
    // matching pair.
    m_editingIsNew = isNew;
    m_editing = std::move(task);
    notify();
}

void ScheduledTasksStore::closeEditor()
{
    m_editing.reset();
    notify();
}

void ScheduledTasksStore::setReviewOpen(bool open)
{
    m_reviewOpen = open;
    notify();
}

void ScheduledTasksStore::setHistoryOpen(bool open)
{
    m_historyOpen = open;
    notify();
}

void ScheduledTasksStore::setCompactDetail(bool shown)
{
    m_compactDetail = shown;
    notify();
}

void ScheduledTasksStore::setHoveredTask(std::optional<QString> id)
{
    m_hoveredTask = std::move(id);
    notify();
}

void ScheduledTasksStore::setDeleteTarget(std::optional<JSONValue> task)
{
    m_deleteTarget = std::move(task);
    notify();
}

void ScheduledTasksStore::setConfirmDiscard(bool shown)
{
    m_confirmDiscard = shown;
    notify();
}

void ScheduledTasksStore::setRunSheet(std::optional<RunSheetItem> item)
{
    m_runSheet = std::move(item);
    notify();
}

void ScheduledTasksStore::clearError()
{
    // With no error to clear there is nothing to redraw, so listeners are left alone.
    if (!m_error)
        return;
    m_error.reset();
    notify();
}

void ScheduledTasksStore::report(QString text, std::optional<QString> title)
{
    m_error = ScreenError{std::move(text), nextScreenErrorOccurrence(), std::move(title)};
    // An error from elsewhere takes the place of a load failure, so the next failed poll counts as
    // new. reportLoad sets the flag again after its own call.
    m_loadFailing = false;
    notify();
}

void ScheduledTasksStore::reportLoad(QString text)
{
    // A poll that fails as the one before did is still the one failure the user was shown.
    if (m_loadFailing && m_error && m_error->text == text)
        return;
    // This must come before the flag is set, because report clears it. Three polls failing with
    // the same text show one error; if the user dismisses it, m_error is empty and the next
    // failure is shown again.
    report(std::move(text));
    m_loadFailing = true;
}

// Does not notify: callers do so once the rest of their change is made. The list and the selection
// itself stay.
void ScheduledTasksStore::clearSelectionData()
{
    m_detail.reset();
    m_history.clear();
    m_pending.reset();
}

// MARK: derived values

std::optional<JSONValue> ScheduledTasksStore::current() const
{
    if (!m_selected)
        return std::nullopt;
    for (const JSONValue &task : m_workflows) {
        if (WorkflowRecord::id(task) == *m_selected)
            return task;
    }
    return std::nullopt;
}

// Sorted on first use and kept until setWorkflows drops it, so the returned reference must not be
// held across a new list.
const std::vector<JSONValue> &ScheduledTasksStore::orderedWorkflows() const
{
    if (!m_ordered)
        m_ordered = ScheduledTaskOrder::sorted(m_workflows, [this](const JSONValue &task) { return nextDate(task); });
    return *m_ordered;
}

std::optional<QDateTime> ScheduledTasksStore::nextRunAt(const JSONValue &task) const
{
    // Kept by text across polls: a poll mostly lists the dates the one before did, and each
    // draw reads every task's several times.
    const QString text = WorkflowRecord::text(task, QStringLiteral("next_run_at")).value_or(QString());
    // A missing or empty text would make a useless key, so it goes past the cache.
    if (text.isEmpty())
        return WorkflowRecord::date(task, QStringLiteral("next_run_at"));
    // A text that gave no date is stored too, as an empty optional, and is not parsed again.
    if (const auto known = m_dates.constFind(text); known != m_dates.constEnd())
        return *known;
    // Old dates pile up as tasks move on to new runs, so the cache is emptied whole once it is
    // over the limit. It can reach 513 entries; the next unknown text clears them and becomes the
    // only one.
    if (m_dates.size() > 512)
        m_dates.clear();
    const std::optional<QDateTime> date = WorkflowRecord::date(task, QStringLiteral("next_run_at"));
    m_dates.insert(text, date);
    return date;
}

// A disabled task has no next date here even if its record still carries one, which keeps paused
// tasks out of nextRun and undated in the sorting.
std::optional<QDateTime> ScheduledTasksStore::nextDate(const JSONValue &task) const
{
    if (!WorkflowRecord::isEnabled(task))
        return std::nullopt;
    return nextRunAt(task);
}

// A new list must be set through here, or the order and the next run would still describe the old
// one. m_dates can stay, since it is keyed by the date's text and not by task.
void ScheduledTasksStore::setWorkflows(std::vector<JSONValue> workflows)
{
    m_workflows = std::move(workflows);
    m_ordered.reset();
    m_nextRun.reset();
}

int ScheduledTasksStore::reviewCount() const
{
    return int(std::count_if(m_workflows.begin(), m_workflows.end(), [](const JSONValue &task) {
        return scheduledTaskStatusOfTask(task) == ScheduledTaskStatus::NeedsReview;
    }));
}

const ScheduledTasksStore::NextRun &ScheduledTasksStore::nextRun() const
{
    // Each draw asks several times; the dates are parsed once per list.
    if (!m_nextRun) {
        NextRun found;
        for (const JSONValue &task : m_workflows) {
            const std::optional<QDateTime> next = nextDate(task);
            // The comparison is strict, so the first of two equal dates wins: with 09:00, 08:30
            // and 08:30 the second task is kept.
            if (next && (!found.date || *next < *found.date)) {
                found.task = task;
                found.date = next;
            }
        }
        // Stored even when no task has a date, so an empty answer is not worked out again on each
        // draw.
        m_nextRun = std::move(found);
    }
    return *m_nextRun;
}

std::optional<JSONValue> ScheduledTasksStore::nextRunWorkflow() const
{
    return nextRun().task;
}

std::optional<QDateTime> ScheduledTasksStore::nextRunDate() const
{
    return nextRun().date;
}

// Goes from the most specific answer to the least. One enabled task without a date gives "No next
// run scheduled", two disabled tasks give "All tasks paused", and an empty list gives "No tasks
// yet".
QString ScheduledTasksStore::nextRunStatusText() const
{
    if (const std::optional<QDateTime> next = nextRunDate())
        return QStringLiteral("Next run ") + TaskDates::next(next, now());
    if (std::any_of(m_workflows.begin(), m_workflows.end(), &WorkflowRecord::isEnabled))
        return QStringLiteral("No next run scheduled");
    if (!m_workflows.empty())
        return QStringLiteral("All tasks paused");
    return QStringLiteral("No tasks yet");
}

std::optional<QString> ScheduledTasksStore::activeRunID(const JSONValue &task) const
{
    const QString id = WorkflowRecord::id(task);
    // The detail is looked at first, and counts only if it names this task and is running.
    if (m_detail && WorkflowRecord::text(*m_detail, workflowIDKey) == id &&
        scheduledTaskStatusOfRun(*m_detail) == ScheduledTaskStatus::Running)
        return WorkflowRecord::text(*m_detail, idKey);
    for (const JSONValue &run : m_history) {
        if (scheduledTaskStatusOfRun(run) == ScheduledTaskStatus::Running)
            return WorkflowRecord::text(run, idKey);
    }
    return std::nullopt;
}

std::optional<JSONValue> ScheduledTasksStore::latestRun(const JSONValue &task) const
{
    // For the task whose detail is loaded, that full record is preferred to the last_run in the
    // list. Other tasks have only last_run, and one that is not an object means no run.
    if (m_detail && WorkflowRecord::text(*m_detail, workflowIDKey) == WorkflowRecord::id(task))
        return m_detail;
    const JSONValue last = task[QStringLiteral("last_run")];
    if (!last.isObject())
        return std::nullopt;
    return last;
}

QString ScheduledTasksStore::scheduleLabel(const JSONValue &task) const
{
    return ScheduledTaskSchedule::label(task);
}

QString ScheduledTasksStore::scheduleLine(const JSONValue &task) const
{
    return ScheduledTaskSchedule::line(task);
}

QString ScheduledTasksStore::nextText(const JSONValue &task) const
{
    // Uses nextRunAt and not nextDate, so a disabled task's recorded date is passed on as well.
    return ScheduledTaskSchedule::nextText(task, nextRunAt(task), now());
}

// MARK: loading

void ScheduledTasksStore::start()
{
    if (m_snapshot)
        return;
    m_poller.start();
}

void ScheduledTasksStore::stop()
{
    m_poller.stop();
}

// Static, so that readPage can use it without the store; it therefore sorts without the cached
// dates. An empty list gives no id.
std::optional<QString> ScheduledTasksStore::firstOf(const std::vector<JSONValue> &workflows)
{
    const std::vector<JSONValue> ordered = ScheduledTaskOrder::sorted(workflows);
    return ordered.empty() ? std::nullopt : std::optional(WorkflowRecord::id(ordered.front()));
}

// Works only on its arguments, taken by value, so it can stay suspended without needing the store.
// A failure to list the runs is thrown to the caller; later failures leave a partial result
// instead. Cancellation is always passed on, so a dropped read is not reported as a problem.
QCoro::Task<ScheduledTasksStore::TaskRead> ScheduledTasksStore::readTask(EngineRequests::SenderRef engine, QString id,
                                                                         CancellationToken token)
{
    TaskRead read;
    {
        WorkflowsAPI::WorkflowRunsRequest request{id};
        QCoro::Task<std::vector<JSONValue>> asking = engine.call(WorkflowsAPI::workflowRuns, request, token);
        read.runs = co_await asking;
    }
    // The first run listed is taken as the latest.
    const std::optional<QString> latest =
        read.runs.empty() ? std::nullopt : WorkflowRecord::text(read.runs.front(), idKey);
    if (!latest) {
        // An outer value holding an empty inner one says the task has no run, and takeTask clears
        // the detail. Leaving read.latest unset says nothing is known, and the detail shown stays.
        read.latest.emplace(std::nullopt);
    } else {
        try {
            WorkflowsAPI::WorkflowRunRequest request{*latest};
            QCoro::Task<std::optional<JSONValue>> asking = engine.call(WorkflowsAPI::workflowRun, request, token);
            const std::optional<JSONValue> run = co_await asking;
            // A run that names another task (or none) is not this one's latest: the one shown stays.
            if (belongsTo(run.value_or(JSONValue()), id))
                read.latest.emplace(run);
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            // The runs still show; so does the review below.
            read.problem = UserFacingError::describe(std::current_exception());
        }
    }

    // The review need not be the latest run. If r3 is completed and r2 and r1 wait for approval,
    // the detail is r3 and the review is r2.
    const auto waiting = std::find_if(read.runs.begin(), read.runs.end(), [](const JSONValue &run) {
        return WorkflowRecord::status(run) == QStringLiteral("waiting_approval");
    });
    // pending stays empty here, which makes takeTask remove a review that is no longer waiting.
    if (waiting == read.runs.end())
        co_return read;

    JSONValue run = *waiting;
    if (const std::optional<QString> runID = WorkflowRecord::text(run, idKey)) {
        try {
            WorkflowsAPI::WorkflowRunRequest request{*runID};
            QCoro::Task<std::optional<JSONValue>> asking = engine.call(WorkflowsAPI::workflowRun, request, token);
            const std::optional<JSONValue> full = co_await asking;
            if (full)
                run = *full;
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            // The listed run stands in for its full record.
        }
    }

    std::optional<QString> changeID;
    for (const JSONValue &step : run[QStringLiteral("steps")].arrayValue()) {
        // The first step whose output names a change decides. With outputs naming none, "c7" and
        // "c9", the review shows "c7".
        changeID = WorkflowRecord::text(step[QStringLiteral("output")], QStringLiteral("change_id"));
        if (changeID)
            break;
    }
    std::optional<StagedChange> change;
    if (changeID) {
        try {
            ChangesAPI::ListChangesRequest request{{*changeID}, std::nullopt, std::nullopt};
            QCoro::Task<std::vector<StagedChange>> asking =
                engine.call(ChangesAPI::listChanges, request, token);
            const std::vector<StagedChange> changes = co_await asking;
            if (!changes.empty())
                change = changes.front();
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            // The review shows without its change.
        }
    }
    // Set even when no change was found or its read failed, so the waiting run is still offered
    // for review.
    read.pending = PendingReview{run, change};
    co_return read;
}

QCoro::Task<ScheduledTasksStore::PageRead> ScheduledTasksStore::readPage(EngineRequests::SenderRef engine,
                                                                         std::optional<QString> selected,
                                                                         CancellationToken token)
{
    PageRead read;
    {
        const WorkflowsAPI::ListWorkflowsRequest request;
        QCoro::Task<std::vector<JSONValue>> listing =
            engine.call(WorkflowsAPI::listWorkflows, request, token);
        read.workflows = co_await listing;
    }
    // A selection that has left the list is replaced by the first task in order, and that task's
    // runs are read in the same pass. With "b" selected and only "a" and "c" listed, one of those
    // two is read.
    const bool kept = selected && std::any_of(read.workflows.begin(), read.workflows.end(),
                                              [&](const JSONValue &task) { return WorkflowRecord::id(task) == *selected; });
    read.selected = kept ? selected : firstOf(read.workflows);
    if (!read.selected)
        co_return read;
    try {
        QCoro::Task<TaskRead> reading = readTask(engine, *read.selected, token);
        read.task = co_await reading;
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        // The tasks still show; the selected one keeps what it showed.
        TaskRead failed;
        // What lands here is a failed listing of the runs, since readTask catches its later calls
        // itself. The flag tells takeTask to keep the data on screen, and it relies on problem
        // being set along with it. A failed task listing above is not caught and goes to the
        // failure handler in reloadPage.
        failed.listed = false;
        failed.problem = UserFacingError::describe(std::current_exception());
        read.task = std::move(failed);
    }
    co_return read;
}

Completion<> ScheduledTasksStore::reloadPage()
{
    // The engine reference and the selection are captured as they are now, so a pick made during
    // the read does not alter it; takePage sorts out the difference. A failed read still counts as
    // loaded.
    const Completion<> page = m_page.run(
        Page{},
        [engine = m_engine.ref(), selected = m_selected](Page, CancellationToken token) {
            return readPage(engine, selected, token);
        },
        [this](PageRead read) { takePage(std::move(read)); },
        [this](const QString &text) {
            reportLoad(text);
            m_loaded = true;
            notify();
        });
    // Ends once the agent's state read with the page is in too.
    Completion<> ended;
    // The coroutine gets its values as parameters, which are copied into its frame. Captures would
    // live in the temporary lambda and be gone after the first suspension.
    Async::detach([](Completion<> page, QPointer<ScheduledTasksStore> self, Completion<> ended) -> QCoro::Task<> {
        co_await page;
        // The store may have been destroyed during the wait; ended is resolved either way, so
        // nobody waits forever.
        if (self) {
            // Fetched only after the page is in, because takePage puts a new read here. The local
            // copy stays valid if the store goes away meanwhile.
            const Completion<> agent = self->m_agentRead;
            co_await agent;
        }
        ended.resolve();
    }(page, QPointer(this), ended));
    return ended;
}

void ScheduledTasksStore::takePage(PageRead read)
{
    setWorkflows(std::move(read.workflows));
    // Checked again although readPage did the same: the user may have picked another task since
    // the read began, and that pick is the one to test against the new list.
    const bool kept = m_selected && std::any_of(m_workflows.begin(), m_workflows.end(),
                                                [this](const JSONValue &task) {
                                                    return WorkflowRecord::id(task) == *m_selected;
                                                });
    if (!kept) {
        m_selected = firstOf(m_workflows);
        clearSelectionData();
        m_compactDetail = false;
    }
    bool good = true;
    if (!m_selected) {
        clearSelectionData();
    } else if (read.selected == m_selected && read.task) {
        // Unless the user picked a task meanwhile: then that pick's own read shows it.
        if (!m_task.loading()) {
            // Read before the next line moves the task out.
            good = !read.task->problem;
            takeTask(std::move(*read.task));
        }
    } else if (!m_task.loading() || m_task.key() != std::optional(TaskKey{*m_selected})) {
        // Reached when the page was read for another task than the one now selected. If that
        // task's own read is still running it is left to finish; if not, or if the running read is
        // for a different task, a new one starts.
        loadHistory(*m_selected);
    }
    // Only a read without a problem ends a run of failures. Otherwise the flag set by reportLoad
    // has to last, or each poll would show the same error anew.
    if (good)
        m_loadFailing = false;
    m_loaded = true;
    notify();

    // Started after the page's data has been announced, so neither the agent nor the delivery
    // below delays it. reloadPage picks up the first through m_agentRead; the second is awaited by
    // no one.
    m_agentRead = readAgent();
    Async::detach(deliverNotifications());
}

void ScheduledTasksStore::takeTask(TaskRead read)
{
    if (!read.listed) {
        // The runs themselves could not be read: what was shown stays.
        reportLoad(*read.problem);
        return;
    }
    // A read whose latest run failed still brings new runs and a new review; only the detail stays
    // as it was, with the problem reported beside it.
    m_history = std::move(read.runs);
    if (read.latest)
        m_detail = std::move(*read.latest);
    if (read.problem)
        reportLoad(*read.problem);
    // Assigned without a test, so an empty value takes away the earlier review.
    m_pending = std::move(read.pending);
    notify();
}

Completion<> ScheduledTasksStore::loadTask(QString id)
{
    // The key carries the task's id, which takePage compares with the selection to see whose read
    // is running. If listing the runs fails, the error is reported and the data shown is left
    // alone.
    return m_task.run(
        TaskKey{id},
        [engine = m_engine.ref()](TaskKey key, CancellationToken token) { return readTask(engine, key.id, token); },
        [this](TaskRead read) {
            // Cleared before takeTask, and only for a clean read, so a repeat of a known problem
            // is not shown a second time.
            if (!read.problem)
                m_loadFailing = false;
            takeTask(std::move(read));
        },
        [this](const QString &text) { reportLoad(text); });
}

Completion<> ScheduledTasksStore::refresh()
{
    return reloadPage();
}

Completion<> ScheduledTasksStore::loadHistory(QString id)
{
    return loadTask(std::move(id));
}

Completion<> ScheduledTasksStore::updateNotificationPermission()
{
    return Async::completionOf(updatingNotificationPermission());
}

QCoro::Task<> ScheduledTasksStore::updatingNotificationPermission()
{
    QPointer<ScheduledTasksStore> self(this);
    const std::shared_ptr<WorkflowNotifications::Center> center =
        WorkflowNotifications::center(m_platform.notifications);
    QCoro::Task<bool> asking = WorkflowNotifications::isAllowed(center);
    const bool allowed = co_await asking;
    // The pointer is tested first, since the store may be gone by the time the answer comes. An
    // unchanged answer ends here, which spares a redraw on each poll.
    if (!self || m_notificationsEnabled == allowed)
        co_return;
    m_notificationsEnabled = allowed;
    notify();
}

QCoro::Task<> ScheduledTasksStore::deliverNotifications()
{
    // A delivery function from the platform replaces all that follows, including the check for an
    // engine.
    if (m_platform.deliverNotifications) {
        QCoro::Task<> delivering = m_platform.deliverNotifications();
        co_await delivering;
        co_return;
    }
    if (!m_state)
        co_return;
    // Nothing is delivered while the gateway has no engine.
    if (!m_state->gateway().existingEngine())
        co_return;
    const std::shared_ptr<WorkflowNotifications::Center> center =
        WorkflowNotifications::center(m_platform.notifications);
    if (!center)
        co_return;
    QCoro::Task<void> delivering = m_state->requests().call(WorkflowNotifications::deliver, center);
    co_await delivering;
}

bool ScheduledTasksStore::backgroundAvailable() const
{
    return m_platform.background && m_platform.background->isAvailable();
}

QCoro::Task<bool> ScheduledTasksStore::agentEnabled()
{
    // Without an available background service the agent counts as off, and the service is not
    // asked.
    if (!backgroundAvailable())
        co_return false;
    QCoro::Task<bool> asking = m_platform.background->isEnabled();
    const bool enabled = co_await asking;
    co_return enabled;
}

Completion<> ScheduledTasksStore::readAgent()
{
    // A read begun before a switch of the agent is dropped by the switch (setBackgroundOn).
    return m_agent.run(
        Agent{},
        [background = backgroundAvailable() ? m_platform.background : nullptr](Agent, CancellationToken)
            -> QCoro::Task<bool> {
            if (!background)
                co_return false;
            QCoro::Task<bool> asking = background->isEnabled();
            co_return co_await asking;
        },
        [this](bool on) {
            // Runs after each page read, so listeners hear of it only when the value differs.
            if (m_backgroundOn == on)
                return;
            m_backgroundOn = on;
            notify();
        });
}

void ScheduledTasksStore::setBackgroundOn(bool on)
{
    // Comes before the comparison on purpose: a read begun before the switch could still answer
    // with the old state. Without the cancel, turning the agent on could be followed by a late
    // "off" that flips the switch back.
    m_agent.cancel();
    if (m_backgroundOn == on)
        return;
    m_backgroundOn = on;
    notify();
}

// MARK: selection

void ScheduledTasksStore::select(const QString &id, bool showDetail)
{
    m_focusedTask = id;
    if (showDetail)
        m_compactDetail = true;
    // Picking the same task again reads nothing if its detail is there. If the detail is still
    // missing, the code goes on and starts a new read.
    if (m_selected == id && m_detail) {
        notify();
        return;
    }
    m_selected = id;
    // Emptied before the notify, so the old task's runs are not drawn under the new selection.
    clearSelectionData();
    notify();
    loadHistory(id);
}

void ScheduledTasksStore::focusTask(const QString &id)
{
    m_focusedTask = id;
    // Unlike select, this ends without a notify when the task is already selected, and it leaves
    // m_compactDetail alone.
    if (m_selected == id)
        return;
    m_selected = id;
    clearSelectionData();
    notify();
    loadHistory(id);
}

void ScheduledTasksStore::stepSelection(int step)
{
    // A copy, because select notifies listeners while this list is in use.
    const std::vector<JSONValue> ordered = orderedWorkflows();
    if (ordered.empty())
        return;
    const std::optional<QString> from = m_focusedTask ? m_focusedTask : m_selected;
    qsizetype index = 0;
    if (from) {
        for (qsizetype i = 0; i < qsizetype(ordered.size()); ++i) {
            if (WorkflowRecord::id(ordered[size_t(i)]) == *from) {
                index = i;
                break;
            }
        }
    }
    // Stops at the ends instead of wrapping. With four tasks, a step of 1 from index 3 gives 4,
    // held to 3, and a step of -1 from 0 stays at 0. A starting task that is not in the list
    // counts as index 0.
    index = std::clamp<qsizetype>(index + step, 0, qsizetype(ordered.size()) - 1);
    const QString id = WorkflowRecord::id(ordered[size_t(index)]);
    m_focusedTask = id;
    // Passing the current value keeps a compact detail open if it was and does not open one that
    // was not.
    select(id, m_compactDetail);
}

// Goes through the list as the engine gave it, not in the sorted order. If no task needs review,
// the selection stays as it is.
void ScheduledTasksStore::showFirstReview()
{
    for (const JSONValue &task : m_workflows) {
        if (scheduledTaskStatusOfTask(task) == ScheduledTaskStatus::NeedsReview) {
            select(WorkflowRecord::id(task), true);
            return;
        }
    }
}

} // namespace Orvane
