#include "Tasks/ScheduledTasksStore.h"

#include "Engine/EngineClient.h"
#include "EngineAPI/ChangesAPI.h"
#include "EngineAPI/WorkflowsAPI.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "State/BackgroundSync.h"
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

ScheduledTasksStore::ScheduledTasksStore(AppState &state, Platform platform,
                                         std::optional<JSONValue> snapshot, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_platform(std::move(platform)),
      m_engine(state.requests().engineCaller()),
      m_notifier(this, [this] { emit changed(); })
{
    m_changes.setGateway(&state);
    connect(&m_changes, &ChangeStore::changed, this, [this] { notify(); });
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { m_wake.resolve(); });
    if (snapshot)
        apply(*snapshot);
    else
        Async::detach(readBackgroundAtStart());
}

ScheduledTasksStore::~ScheduledTasksStore()
{
    m_wake.resolve();
}

void ScheduledTasksStore::setEngine(EngineCaller engine)
{
    m_engine = engine;
    m_changes.setEngine(std::move(engine));
}

QDateTime ScheduledTasksStore::now() const
{
    return m_platform.now ? m_platform.now() : QDateTime::currentDateTime();
}

// MARK: the frozen page

void ScheduledTasksStore::apply(const JSONValue &s)
{
    m_snapshot = true;
    m_workflows.clear();
    for (const JSONValue &task : s[QStringLiteral("workflows")].arrayValue())
        m_workflows.push_back(task);

    const JSONValue run = s[QStringLiteral("run")];
    const JSONValue pendingRun = s[QStringLiteral("pending_run")];
    const bool hasRun = s.contains(QStringLiteral("run"));
    const bool hasPendingRun = s.contains(QStringLiteral("pending_run"));
    m_selected = WorkflowRecord::text(s, QStringLiteral("selected"));
    if (!m_selected)
        m_selected = WorkflowRecord::text(pendingRun, workflowIDKey);
    if (!m_selected)
        m_selected = WorkflowRecord::text(run, workflowIDKey);

    if (hasRun)
        m_detail = run;
    if (s.contains(QStringLiteral("history")))
        m_history = s[QStringLiteral("history")].arrayValue();
    else if (hasRun)
        m_history = {run};

    const JSONValue change = s[QStringLiteral("change")];
    const std::optional<StagedChange> decoded =
        change.isObject() ? StagedChange::decode(change) : std::nullopt;
    if (hasPendingRun)
        m_pending = PendingReview{pendingRun, decoded};
    else if (hasRun && WorkflowRecord::status(run) == QStringLiteral("waiting_approval"))
        m_pending = PendingReview{run, decoded};

    const JSONValue background = s[QStringLiteral("background_enabled")];
    m_backgroundOn = background.isBool() ? *background.boolValue() : true;
    const JSONValue notifications = s[QStringLiteral("notifications_enabled")];
    m_notificationsEnabled = notifications.isBool() ? *notifications.boolValue() : false;
    m_loaded = true;
}

// MARK: what the views set

void ScheduledTasksStore::setEditing(std::optional<JSONValue> task, bool isNew)
{
    m_editingIsNew = isNew;
    m_editing = std::move(task);
    notify();
}

void ScheduledTasksStore::closeEditor()
{
    m_editing.reset();
    m_busy = false;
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
    if (!m_error)
        return;
    m_error.reset();
    notify();
}

void ScheduledTasksStore::report(QString text)
{
    m_error = ScreenError{std::move(text), ++m_errors};
    notify();
}

void ScheduledTasksStore::reportLoad(QString text)
{
    // A poll that fails as the one before did is still the one failure the user was shown.
    if (m_error && m_error->text == text)
        return;
    report(std::move(text));
}

void ScheduledTasksStore::setBusy(bool busy)
{
    m_busy = busy;
    notify();
}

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

std::vector<JSONValue> ScheduledTasksStore::orderedWorkflows() const
{
    return ScheduledTaskOrder::sorted(m_workflows);
}

int ScheduledTasksStore::reviewCount() const
{
    return int(std::count_if(m_workflows.begin(), m_workflows.end(), [](const JSONValue &task) {
        return scheduledTaskStatusOfTask(task) == ScheduledTaskStatus::NeedsReview;
    }));
}

std::optional<JSONValue> ScheduledTasksStore::nextRunWorkflow() const
{
    std::optional<JSONValue> earliest;
    std::optional<QDateTime> earliestDate;
    for (const JSONValue &task : m_workflows) {
        const std::optional<QDateTime> next = ScheduledTaskOrder::nextDate(task);
        if (next && (!earliestDate || *next < *earliestDate)) {
            earliest = task;
            earliestDate = next;
        }
    }
    return earliest;
}

std::optional<QDateTime> ScheduledTasksStore::nextRunDate() const
{
    const std::optional<JSONValue> task = nextRunWorkflow();
    return task ? ScheduledTaskOrder::nextDate(*task) : std::nullopt;
}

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
    return ScheduledTaskSchedule::nextText(task, now());
}

// MARK: loading

void ScheduledTasksStore::start()
{
    if (m_snapshot || m_polling)
        return;
    m_polling = true;
    Async::detach(poll());
}

void ScheduledTasksStore::stop()
{
    m_polling = false;
    ++m_pollGeneration;
    m_pollTimer.stop();
    m_wake.resolve();
}

QCoro::Task<> ScheduledTasksStore::poll()
{
    QPointer<ScheduledTasksStore> self(this);
    const std::uint64_t generation = ++m_pollGeneration;
    const auto goingOn = [&] { return self && self->m_polling && self->m_pollGeneration == generation; };
    QCoro::Task<> permission = updateNotificationPermission();
    co_await permission;
    while (goingOn()) {
        QCoro::Task<> refreshing = refresh();
        co_await refreshing;
        if (!goingOn())
            co_return;
        QCoro::Task<> checking = updateNotificationPermission();
        co_await checking;
        if (!goingOn())
            co_return;
        // Woken by the timer, or early by stop() and the page's end, so no wait outlives it.
        m_wake = Completion<>();
        const Completion<> wake = m_wake;
        m_pollTimer.start(pollMilliseconds);
        co_await wake;
    }
}

QCoro::Task<> ScheduledTasksStore::refresh()
{
    QPointer<ScheduledTasksStore> self(this);
    std::vector<JSONValue> listed;
    try {
        QCoro::Task<std::vector<JSONValue>> listing = WorkflowsAPI::listWorkflows(m_engine);
        listed = co_await listing;
    } catch (...) {
        if (!self)
            co_return;
        reportLoad(UserFacingError::describe(std::current_exception()));
        m_loaded = true;
        notify();
        co_return;
    }
    if (!self)
        co_return;
    m_workflows = std::move(listed);

    const bool kept = m_selected && std::any_of(m_workflows.begin(), m_workflows.end(),
                                                [this](const JSONValue &task) {
                                                    return WorkflowRecord::id(task) == *m_selected;
                                                });
    if (!kept) {
        const std::vector<JSONValue> ordered = orderedWorkflows();
        m_selected = ordered.empty() ? std::nullopt : std::optional(WorkflowRecord::id(ordered.front()));
        clearSelectionData();
        m_compactDetail = false;
    }
    notify();

    const std::uint64_t read = ++m_backgroundReads;
    QCoro::Task<bool> agent = agentEnabled();
    const bool background = co_await agent;
    if (!self)
        co_return;
    if (read == m_backgroundReads)
        m_backgroundOn = background;

    if (m_selected) {
        QCoro::Task<> loading = loadHistory(*m_selected);
        co_await loading;
        if (!self)
            co_return;
    } else {
        clearSelectionData();
    }
    m_loaded = true;
    notify();

    QCoro::Task<> delivering = deliverNotifications();
    co_await delivering;
}

QCoro::Task<> ScheduledTasksStore::loadHistory(QString id)
{
    QPointer<ScheduledTasksStore> self(this);
    std::vector<JSONValue> runs;
    try {
        WorkflowsAPI::WorkflowRunsRequest request{id};
        QCoro::Task<std::vector<JSONValue>> asking = WorkflowsAPI::workflowRuns(m_engine, request);
        runs = co_await asking;
    } catch (...) {
        if (self)
            reportLoad(UserFacingError::describe(std::current_exception()));
        co_return;
    }
    if (!self || m_selected != id)
        co_return;
    m_history = runs;
    notify();
    const std::optional<QString> latest =
        runs.empty() ? std::nullopt : WorkflowRecord::text(runs.front(), idKey);
    if (latest) {
        QCoro::Task<> detail = loadDetail(*latest);
        co_await detail;
        if (!self)
            co_return;
    } else {
        m_detail.reset();
        notify();
    }
    QCoro::Task<> review = loadPendingReview(id, runs);
    co_await review;
}

QCoro::Task<> ScheduledTasksStore::loadDetail(QString runID)
{
    QPointer<ScheduledTasksStore> self(this);
    std::optional<JSONValue> run;
    try {
        WorkflowsAPI::WorkflowRunRequest request{runID};
        QCoro::Task<std::optional<JSONValue>> asking = WorkflowsAPI::workflowRun(m_engine, request);
        run = co_await asking;
    } catch (...) {
        if (self)
            reportLoad(UserFacingError::describe(std::current_exception()));
        co_return;
    }
    if (!self || !belongsTo(run.value_or(JSONValue()), m_selected))
        co_return;
    m_detail = run;
    notify();
}

QCoro::Task<> ScheduledTasksStore::loadPendingReview(QString id, std::vector<JSONValue> runs)
{
    QPointer<ScheduledTasksStore> self(this);
    // Checked first: a late load of a task left behind must not clear the review of the one
    // now selected either.
    if (m_selected != id)
        co_return;
    const auto waiting = std::find_if(runs.begin(), runs.end(), [](const JSONValue &run) {
        return WorkflowRecord::status(run) == QStringLiteral("waiting_approval");
    });
    if (waiting == runs.end()) {
        m_pending.reset();
        notify();
        co_return;
    }

    JSONValue run = *waiting;
    if (const std::optional<QString> runID = WorkflowRecord::text(run, idKey)) {
        try {
            WorkflowsAPI::WorkflowRunRequest request{*runID};
            QCoro::Task<std::optional<JSONValue>> asking = WorkflowsAPI::workflowRun(m_engine, request);
            const std::optional<JSONValue> full = co_await asking;
            if (full)
                run = *full;
        } catch (...) {
            // The listed run stands in for its full record.
        }
        if (!self || m_selected != id)
            co_return;
    }

    std::optional<QString> changeID;
    for (const JSONValue &step : run[QStringLiteral("steps")].arrayValue()) {
        changeID = WorkflowRecord::text(step[QStringLiteral("output")], QStringLiteral("change_id"));
        if (changeID)
            break;
    }
    if (!changeID) {
        m_pending = PendingReview{run, std::nullopt};
        notify();
        co_return;
    }

    std::optional<StagedChange> change;
    try {
        ChangesAPI::ListChangesRequest request{{*changeID}, std::nullopt, std::nullopt};
        QCoro::Task<std::vector<StagedChange>> asking = ChangesAPI::listChanges(m_engine, request);
        const std::vector<StagedChange> changes = co_await asking;
        if (!changes.empty())
            change = changes.front();
    } catch (...) {
        // The review shows without its change.
    }
    // The user may have picked another task while the change was read: its proposal must not
    // show, nor be discarded, under that one.
    if (!self || m_selected != id)
        co_return;
    m_pending = PendingReview{run, change};
    notify();
}

QCoro::Task<> ScheduledTasksStore::updateNotificationPermission()
{
    QPointer<ScheduledTasksStore> self(this);
    const std::shared_ptr<WorkflowNotifications::Center> center =
        WorkflowNotifications::center(m_platform.notifications);
    QCoro::Task<bool> asking = WorkflowNotifications::isAllowed(center);
    const bool allowed = co_await asking;
    if (!self || m_notificationsEnabled == allowed)
        co_return;
    m_notificationsEnabled = allowed;
    notify();
}

QCoro::Task<> ScheduledTasksStore::deliverNotifications()
{
    if (m_platform.deliverNotifications) {
        QCoro::Task<> delivering = m_platform.deliverNotifications();
        co_await delivering;
        co_return;
    }
    if (!m_state)
        co_return;
    if (!m_state->gateway().existingEngine())
        co_return;
    const std::shared_ptr<WorkflowNotifications::Center> center =
        WorkflowNotifications::center(m_platform.notifications);
    if (!center)
        co_return;
    QCoro::Task<void> delivering = WorkflowNotifications::deliver(m_state->requests().engineCaller(), center);
    co_await delivering;
}

bool ScheduledTasksStore::backgroundAvailable() const
{
    return m_platform.background && m_platform.background->isAvailable();
}

QCoro::Task<bool> ScheduledTasksStore::agentEnabled()
{
    if (!backgroundAvailable())
        co_return false;
    QCoro::Task<bool> asking = m_platform.background->isEnabled();
    const bool enabled = co_await asking;
    co_return enabled;
}

QCoro::Task<> ScheduledTasksStore::readBackgroundAtStart()
{
    QPointer<ScheduledTasksStore> self(this);
    const std::uint64_t read = ++m_backgroundReads;
    QCoro::Task<bool> agent = agentEnabled();
    const bool on = co_await agent;
    if (!self || read != m_backgroundReads)
        co_return;
    setBackgroundOn(on);
}

void ScheduledTasksStore::setBackgroundOn(bool on)
{
    ++m_backgroundReads;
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
    if (m_selected == id && m_detail) {
        notify();
        return;
    }
    m_selected = id;
    clearSelectionData();
    notify();
    Async::detach(loadHistory(id));
}

void ScheduledTasksStore::focusTask(const QString &id)
{
    if (m_selected == id)
        return;
    m_selected = id;
    clearSelectionData();
    notify();
    Async::detach(loadHistory(id));
}

void ScheduledTasksStore::stepSelection(int step)
{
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
    index = std::clamp<qsizetype>(index + step, 0, qsizetype(ordered.size()) - 1);
    const QString id = WorkflowRecord::id(ordered[size_t(index)]);
    m_focusedTask = id;
    select(id, m_compactDetail);
}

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
