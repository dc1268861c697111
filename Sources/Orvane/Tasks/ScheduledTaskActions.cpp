#include "Tasks/ScheduledTasksStore.h"

#include "EngineAPI/WorkflowsAPI.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "State/BackgroundSync.h"
#include "Support/Completion.h"
#include "Workflows/ScheduledTaskStatus.h"
#include "Workflows/WorkflowRecord.h"

#include <QUuid>

// The page's actions: the engine writes, the run sheet, the first task, and the background
// and notification switches.
namespace Orvane {

namespace {

const QString idKey = QStringLiteral("id");

// The texts of the page's own failures.
const QString backgroundOnlyInstalled =
    QStringLiteral("Background tasks are available in the installed app. Open Settings → Sync for details.");
const QString backgroundUnavailable =
    QStringLiteral("Background tasks can't be set up on this desktop: systemctl --user isn't available.");
const QString notificationsOnlyInstalled =
    QStringLiteral("Native notifications are available in the installed app.");
const QString notificationsOff =
    QStringLiteral("Notifications are off. Turn them on for Orvane in your desktop's notification "
                   "settings. Approvals and results remain visible here.");
const QString notificationSettingsMissing =
    QStringLiteral("Couldn't open your desktop's notification settings. Open them from the desktop's "
                   "settings.");

QString freshHex(int length)
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(length).toLower();
}

} // namespace

// MARK: actions

QCoro::Task<> ScheduledTasksStore::save(JSONValue task, JSONValue definition, bool enabled)
{
    QPointer<ScheduledTasksStore> self(this);
    setBusy(true);
    WorkflowsAPI::ScheduleWorkflowRequest request{
        WorkflowRecord::id(task),
        WorkflowRecord::text(task, QStringLiteral("name")).value_or(QStringLiteral("Workflow")),
        definition, enabled};
    try {
        QCoro::Task<std::optional<JSONValue>> saving = WorkflowsAPI::scheduleWorkflow(m_engine, request);
        co_await saving;
    } catch (...) {
        if (self)
            setBusy(false);
        throw;
    }
    if (!self)
        co_return;
    if (enabled && backgroundAvailable()) {
        QCoro::Task<bool> agent = agentEnabled();
        const bool on = co_await agent;
        if (!self)
            co_return;
        if (!on) {
            QCoro::Task<> enabling = enableBackground();
            co_await enabling;
            if (!self)
                co_return;
        }
    }
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
    if (self)
        setBusy(false);
}

QCoro::Task<> ScheduledTasksStore::switchTask(JSONValue task, bool enabled)
{
    QPointer<ScheduledTasksStore> self(this);
    const JSONValue definition = task[QStringLiteral("definition")];
    std::exception_ptr failure;
    try {
        QCoro::Task<> saving = save(std::move(task), definition, enabled);
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    // The record is not changed, so the switch shows the stored position again when drawn.
    if (failure && self)
        report(UserFacingError::describe(failure));
}

QCoro::Task<> ScheduledTasksStore::duplicate(JSONValue task)
{
    QPointer<ScheduledTasksStore> self(this);
    m_error.reset();
    setBusy(true);
    const QString id = WorkflowRecord::id(task) + QStringLiteral("_copy_") + freshHex(6);
    const QString name =
        (WorkflowRecord::text(task, QStringLiteral("name")).value_or(QStringLiteral("Task")) +
         QStringLiteral(" copy"))
            .left(100);
    const std::optional<JSONValue> definition = task.find(QStringLiteral("definition"));
    WorkflowsAPI::ScheduleWorkflowRequest request{id, name, definition.value_or(JSONValue()), false};
    try {
        QCoro::Task<std::optional<JSONValue>> saving = WorkflowsAPI::scheduleWorkflow(m_engine, request);
        co_await saving;
    } catch (...) {
        if (!self)
            co_return;
        report(UserFacingError::describe(std::current_exception()));
        setBusy(false);
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
    if (!self)
        co_return;
    select(id, true);
    setBusy(false);
}

QCoro::Task<> ScheduledTasksStore::deleteTask(JSONValue task)
{
    QPointer<ScheduledTasksStore> self(this);
    m_error.reset();
    setBusy(true);
    const QString id = WorkflowRecord::id(task);
    try {
        WorkflowsAPI::DeleteWorkflowRequest request{id};
        QCoro::Task<> deleting = WorkflowsAPI::deleteWorkflow(m_engine, request);
        co_await deleting;
    } catch (...) {
        if (!self)
            co_return;
        report(UserFacingError::describe(std::current_exception()));
        setBusy(false);
        co_return;
    }
    if (!self)
        co_return;
    if (m_selected == id) {
        m_selected.reset();
        clearSelectionData();
        m_compactDetail = false;
        notify();
    }
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
    if (self)
        setBusy(false);
}

QCoro::Task<> ScheduledTasksStore::runNow(QString id)
{
    QPointer<ScheduledTasksStore> self(this);
    m_error.reset();
    setBusy(true);
    try {
        WorkflowsAPI::RunWorkflowRequest request{id};
        QCoro::Task<std::optional<JSONValue>> running = WorkflowsAPI::runWorkflow(m_engine, request);
        co_await running;
    } catch (...) {
        if (!self)
            co_return;
        report(UserFacingError::describe(std::current_exception()));
        setBusy(false);
        co_return;
    }
    if (!self)
        co_return;
    m_selected = id;
    notify();
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
    if (self)
        setBusy(false);
}

QCoro::Task<> ScheduledTasksStore::cancel(QString runID)
{
    QPointer<ScheduledTasksStore> self(this);
    setBusy(true);
    try {
        WorkflowsAPI::CancelWorkflowRunRequest request{runID};
        QCoro::Task<> cancelling = WorkflowsAPI::cancelWorkflowRun(m_engine, request);
        co_await cancelling;
    } catch (...) {
        if (!self)
            co_return;
        report(UserFacingError::describe(std::current_exception()));
        setBusy(false);
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
    if (self)
        setBusy(false);
}

QCoro::Task<> ScheduledTasksStore::discardReview()
{
    QPointer<ScheduledTasksStore> self(this);
    if (!m_pending || !m_pending->change)
        co_return;
    const QString id = m_pending->change->id;
    setBusy(true);
    // The change store tells how it went in its own toasts.
    QCoro::Task<> discarding = m_changes.act(id, ChangeStore::Action::Discard);
    co_await discarding;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
    if (self)
        setBusy(false);
}

void ScheduledTasksStore::openRun(const JSONValue &run)
{
    if (!WorkflowRecord::text(run, idKey))
        return;
    Async::detach(openRunNow(run));
}

QCoro::Task<> ScheduledTasksStore::openRunNow(JSONValue run)
{
    QPointer<ScheduledTasksStore> self(this);
    const std::optional<QString> id = WorkflowRecord::text(run, idKey);
    if (!id)
        co_return;
    try {
        WorkflowsAPI::WorkflowRunRequest request{*id};
        QCoro::Task<std::optional<JSONValue>> asking = WorkflowsAPI::workflowRun(m_engine, request);
        const std::optional<JSONValue> full = co_await asking;
        if (self && full)
            setRunSheet(RunSheetItem::of(*full));
    } catch (...) {
        if (self)
            report(UserFacingError::describe(std::current_exception()));
    }
}

JSONValue ScheduledTasksStore::firstTaskTemplate() const
{
    JSONValue::Object inputs{
        {QStringLiteral("country"),
         JSONValue(m_state ? m_state->navigation().storefront() : QStringLiteral("US"))},
        {QStringLiteral("locale"), JSONValue(QStringLiteral("en-US"))},
        {QStringLiteral("include_superwall"), JSONValue(false)},
        {QStringLiteral("competitor_ids"), JSONValue(JSONValue::Array{})},
        {QStringLiteral("keywords"), JSONValue(JSONValue::Array{})},
    };
    if (m_state && m_state->selectedAppID())
        inputs.insert_or_assign(QStringLiteral("app_id"), JSONValue(QString::number(*m_state->selectedAppID())));

    const auto step = [](const char *id, const char *type, const char *tool, JSONValue::Array dependsOn) {
        JSONValue::Object object{{idKey, JSONValue(id)},
                                 {QStringLiteral("type"), JSONValue(type)},
                                 {QStringLiteral("depends_on"), JSONValue(std::move(dependsOn))}};
        if (tool)
            object.insert_or_assign(QStringLiteral("tool"), JSONValue(tool));
        return JSONValue(std::move(object));
    };
    const JSONValue::Array steps{
        step("research", "engine", "watch_sync", {}),
        step("result", "engine", "weekly_report", {JSONValue("research")}),
        step("suggest", "ai", nullptr, {JSONValue("result")}),
        step("notify", "notify", nullptr, {JSONValue("suggest")}),
    };
    const JSONValue definition = JSONValue::object({
        {"trigger", JSONValue::object({{"kind", "schedule"}, {"every_minutes", 10080}})},
        {"inputs", JSONValue(std::move(inputs))},
        {"steps", JSONValue(steps)},
        {"retry", JSONValue::object({{"max_attempts", 3}, {"backoff_seconds", 60}})},
    });
    return JSONValue::object({
        {"id", JSONValue(QStringLiteral("task_") + freshHex(8))},
        {"name", "Weekly ASO report"},
        {"enabled", true},
        {"next_run_at", nullptr},
        {"last_run", nullptr},
        {"definition", definition},
    });
}

void ScheduledTasksStore::createFirstTask()
{
    setEditing(firstTaskTemplate(), true);
}

QCoro::Task<> ScheduledTasksStore::toggleBackground()
{
    if (!backgroundAvailable()) {
        report(backgroundOnlyInstalled);
        return []() -> QCoro::Task<> { co_return; }();
    }
    return switchBackground(!m_backgroundOn, false);
}

QCoro::Task<> ScheduledTasksStore::enableBackground()
{
    if (!m_platform.background)
        return []() -> QCoro::Task<> { co_return; }();
    return switchBackground(true, true);
}

QCoro::Task<> ScheduledTasksStore::switchBackground(bool wanted, bool clearsError)
{
    QPointer<ScheduledTasksStore> self(this);
    try {
        QCoro::Task<> switching = m_platform.background->setEnabled(wanted);
        co_await switching;
    } catch (const SystemctlUnavailableError &) {
        if (self)
            report(backgroundUnavailable);
        co_return;
    } catch (...) {
        if (self)
            report(UserFacingError::describe(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // What is really registered now, whatever was asked.
    QCoro::Task<bool> agent = agentEnabled();
    const bool on = co_await agent;
    if (!self)
        co_return;
    setBackgroundOn(on);
    if (clearsError)
        m_error.reset();
    notify();
}

QCoro::Task<> ScheduledTasksStore::requestNotifications()
{
    QPointer<ScheduledTasksStore> self(this);
    // The desktop's notification service asks the user nothing: what it answers now is all.
    if (!WorkflowNotifications::center(m_platform.notifications)) {
        report(notificationsOnlyInstalled);
        co_return;
    }
    QCoro::Task<> checking = updateNotificationPermission();
    co_await checking;
    if (self && !m_notificationsEnabled)
        report(notificationsOff);
}

QCoro::Task<> ScheduledTasksStore::notificationAction()
{
    if (m_notificationsEnabled) {
        if (m_platform.openNotificationSettings && !m_platform.openNotificationSettings())
            report(notificationSettingsMissing);
        co_return;
    }
    QCoro::Task<> requesting = requestNotifications();
    co_await requesting;
}

} // namespace Orvane
