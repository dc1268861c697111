/*
 * Carries out what the scheduled tasks page asks for as coroutines, wrapped in a Completion where
 * a caller may wait. Task writes, and the discarding of a proposed change, go through perform(),
 * which lets one run at a time in m_actions; each then calls refresh() so that the page shows what
 * the engine holds. Reading a run goes through m_run and the background toggle through
 * m_switching, so neither queues behind a write. The store may be destroyed during a wait, so its
 * pointer is checked again before its members are touched. Failures go to report(), except that
 * save() has them thrown to its caller.
 */
#include "Tasks/ScheduledTasksStore.h"

#include "EngineAPI/WorkflowsAPI.h"
#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "BackgroundSync/BackgroundSync.h"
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
// What a failed registration of the background agent is titled: the runs that did not start,
// not the switch that asked for them (a task switched on stays on).
const QString backgroundNotOn = QStringLiteral("Background tasks couldn't be turned on");
const QString backgroundNotOff = QStringLiteral("Background tasks couldn't be turned off");
// Put before the cause by switchBackground() when the agent fails during a save.
const QString taskOnWithoutBackground =
    QStringLiteral("The task is on; it runs only while Orvane is open.");
const QString notificationSettingsMissing =
    QStringLiteral("Couldn't open your desktop's notification settings. Open them from the desktop's "
                   "settings.");

// Takes the start of a new UUID. Its text has the first dash at index 8, so a length of up to 8
// gives hex digits only; the callers ask for 6 and 8.
QString freshHex(int length)
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(length).toLower();
}

} // namespace

// MARK: actions

QCoro::Task<> ScheduledTasksStore::perform(Write write, bool throws)
{
    // Waits its turn, runs `write` in m_actions and ends when that has ended. With `throws` a
    // failure comes out as an exception; without it, its text goes to report(). A write must not
    // itself wait for another perform(): m_actions is busy with that very write, so the inner call
    // would wait for its own caller and neither would end.
    QPointer<ScheduledTasksStore> self(this);
    // One write at a time: one asked for while another runs (its buttons are off meanwhile, but
    // a row's switch or the editor may still ask) goes once that one has ended.
    while (m_actions.busy()) {
        // A copy, since the next write replaces m_written and the store may be gone on waking. The
        // condition is then asked again, because another waiter may have started its write first.
        const Completion<> running = m_written;
        co_await running;
        if (!self)
            co_return;
    }
    // Shared by the action and this coroutine: the failure callback gets only a text, while a
    // caller that asked for exceptions needs the original one.
    const auto thrown = std::make_shared<std::exception_ptr>();
    m_written = m_actions.run(
        [write = std::move(write), self, thrown](CancellationToken) -> QCoro::Task<> {
            try {
                QCoro::Task<> writing = write(self);
                co_await writing;
            } catch (const CancellationError &) {
                // Passed on without being kept in `thrown`, so a write that was cut short is not
                // rethrown at the end.
                throw;
            } catch (...) {
                *thrown = std::current_exception();
                throw;
            }
        },
        [] {},
        [this, throws](const QString &text) {
            if (!throws)
                report(text);
        });
    // Held locally so that the wait doesn't lean on the store. From here on only locals and
    // `throws` are read, as the store may not outlive the write.
    const Completion<> ended = m_written;
    co_await ended;
    if (throws && *thrown)
        std::rethrow_exception(*thrown);
}

// The writes below run as the page's action: the engine's part, then what the page does with
// it, with `self` checked after each wait (the page may be gone by then).

Completion<> ScheduledTasksStore::save(JSONValue task, JSONValue definition, bool enabled)
{
    // A task without a name is stored as "Workflow". The id decides which task is written, so an
    // edit and a switch send the same kind of request.
    const WorkflowsAPI::ScheduleWorkflowRequest request{
        WorkflowRecord::id(task),
        WorkflowRecord::text(task, QStringLiteral("name")).value_or(QStringLiteral("Workflow")),
        definition, enabled};
    // Passes true for `throws`, which switching() relies on to catch the failure.
    QCoro::Task<> saving = perform(
        [engine = m_engine.ref(), request, enabled](QPointer<ScheduledTasksStore> self) -> QCoro::Task<> {
            QCoro::Task<std::optional<JSONValue>> writing = engine.write(WorkflowsAPI::scheduleWorkflow, request);
            co_await writing;
            if (!self)
                throw CancellationError();
            // Without the background agent a task runs only while the app is open, so saving a
            // task that is on registers the agent if it isn't yet. A failed registration is
            // reported by switchBackground() and not thrown: the task is already written, and the
            // reload below still follows.
            if (enabled && self->backgroundAvailable()) {
                QCoro::Task<bool> agent = self->agentEnabled();
                const bool on = co_await agent;
                if (!self)
                    throw CancellationError();
                if (!on) {
                    const Completion<> enabling = self->enableBackground();
                    co_await enabling;
                    if (!self)
                        throw CancellationError();
                }
            }
            Completion<> refreshing = self->refresh();
            co_await refreshing;
        },
        true);
    return Async::completionOf(std::move(saving));
}

Completion<> ScheduledTasksStore::switchTask(JSONValue task, bool enabled)
{
    return Async::completionOf(switching(std::move(task), enabled));
}

QCoro::Task<> ScheduledTasksStore::switching(JSONValue task, bool enabled)
{
    // Saves the task as it stands with only `enabled` changed, and turns what save() throws into a
    // report.
    QPointer<ScheduledTasksStore> self(this);
    // Taken out before `task` is moved into save().
    const JSONValue definition = task[QStringLiteral("definition")];
    std::exception_ptr failure;
    try {
        QCoro::Task<> saving = save(std::move(task), definition, enabled);
        co_await saving;
    } catch (...) {
        // Only kept here: the store may have gone during the wait, so it is checked before
        // report() is called on it.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The record is not changed, so the switch shows the stored position again when drawn.
    if (failure)
        report(UserFacingError::describe(failure));
    // Raised after success and failure alike, so the end of a switch can be seen even when the
    // stored record is the same as before.
    ++m_switchesEnded;
    notify();
}

Completion<> ScheduledTasksStore::duplicate(JSONValue task)
{
    return Async::completionOf(duplicating(std::move(task)));
}

QCoro::Task<> ScheduledTasksStore::duplicating(JSONValue task)
{
    // The old error goes as soon as the copy is asked for, before any wait for a running write.
    m_error.reset();
    // Six random digits keep two copies of one task apart: "weekly" may become
    // "weekly_copy_3fa91c".
    const QString id = WorkflowRecord::id(task) + QStringLiteral("_copy_") + freshHex(6);
    // Cut after the suffix is added, so the whole name stays within 100 characters: one of 97 ends
    // in " co".
    const QString name =
        (WorkflowRecord::text(task, QStringLiteral("name")).value_or(QStringLiteral("Task")) +
         QStringLiteral(" copy"))
            .left(100);
    const std::optional<JSONValue> definition = task.find(QStringLiteral("definition"));
    // The copy is stored switched off, so it doesn't start running beside its source until it is
    // turned on. A task with no definition sends a default JSONValue.
    const WorkflowsAPI::ScheduleWorkflowRequest request{id, name, definition.value_or(JSONValue()), false};
    QCoro::Task<> duplicating =
        perform([engine = m_engine.ref(), request](QPointer<ScheduledTasksStore> self) -> QCoro::Task<> {
            QCoro::Task<std::optional<JSONValue>> writing = engine.write(WorkflowsAPI::scheduleWorkflow, request);
            co_await writing;
            if (!self)
                throw CancellationError();
            Completion<> refreshing = self->refresh();
            co_await refreshing;
            // Selected after the reload, when the list has had its chance to take in the copy.
            if (self)
                self->select(request.workflowID, true);
        });
    co_await duplicating;
}

Completion<> ScheduledTasksStore::deleteTask(JSONValue task)
{
    return Async::completionOf(deleting(std::move(task)));
}

QCoro::Task<> ScheduledTasksStore::deleting(JSONValue task)
{
    m_error.reset();
    const QString id = WorkflowRecord::id(task);
    QCoro::Task<> deleting = perform([engine = m_engine.ref(), id](QPointer<ScheduledTasksStore> self) -> QCoro::Task<> {
        const WorkflowsAPI::DeleteWorkflowRequest request{id};
        QCoro::Task<> writing = engine.write(WorkflowsAPI::deleteWorkflow, request);
        co_await writing;
        if (!self)
            throw CancellationError();
        // The detail empties at once, before the reload.
        if (self->m_selected == id) {
            // Reached only if the deleted task is still the selected one. Another may have been
            // picked while the engine worked, and that choice is left alone.
            self->m_selected.reset();
            self->clearSelectionData();
            self->m_compactDetail = false;
            self->notify();
        }
        Completion<> refreshing = self->refresh();
        co_await refreshing;
    });
    co_await deleting;
}

Completion<> ScheduledTasksStore::runNow(QString id)
{
    return Async::completionOf(running(std::move(id)));
}

QCoro::Task<> ScheduledTasksStore::running(QString id)
{
    m_error.reset();
    QCoro::Task<> running = perform([engine = m_engine.ref(), id](QPointer<ScheduledTasksStore> self) -> QCoro::Task<> {
        const WorkflowsAPI::RunWorkflowRequest request{id};
        QCoro::Task<std::optional<JSONValue>> writing = engine.write(WorkflowsAPI::runWorkflow, request);
        co_await writing;
        if (!self)
            throw CancellationError();
        // Set once the engine has taken the run, and before the reload, so the page already points
        // at the started task while refresh() works.
        self->m_selected = id;
        self->notify();
        Completion<> refreshing = self->refresh();
        co_await refreshing;
    });
    co_await running;
}

Completion<> ScheduledTasksStore::cancel(QString runID)
{
    return Async::completionOf(cancelling(std::move(runID)));
}

QCoro::Task<> ScheduledTasksStore::cancelling(QString runID)
{
    // The page doesn't mark the run as cancelled itself; the new status comes with the reload
    // after the engine's answer.
    QCoro::Task<> cancelling =
        perform([engine = m_engine.ref(), runID](QPointer<ScheduledTasksStore> self) -> QCoro::Task<> {
            const WorkflowsAPI::CancelWorkflowRunRequest request{runID};
            QCoro::Task<> writing = engine.write(WorkflowsAPI::cancelWorkflowRun, request);
            co_await writing;
            if (!self)
                throw CancellationError();
            Completion<> refreshing = self->refresh();
            co_await refreshing;
        });
    co_await cancelling;
}

Completion<> ScheduledTasksStore::discardReview()
{
    return Async::completionOf(discarding());
}

QCoro::Task<> ScheduledTasksStore::discarding()
{
    if (!m_pending || !m_pending->change)
        co_return;
    // Read now, because perform() may first wait for another write and m_pending can change
    // meanwhile. Discard then still applies to the change that was on show when asked.
    const QString id = m_pending->change->id;
    QCoro::Task<> discarding = perform([id](QPointer<ScheduledTasksStore> self) -> QCoro::Task<> {
        if (!self)
            throw CancellationError();
        // The change store tells how it went in its own toasts.
        const Completion<> acting = self->m_changes.act(id, ChangeStore::Action::Discard);
        co_await acting;
        if (!self)
            throw CancellationError();
        Completion<> refreshing = self->refresh();
        co_await refreshing;
    });
    co_await discarding;
}

void ScheduledTasksStore::openRun(const JSONValue &run)
{
    // For callers that don't wait, such as a click on a recent run: the Completion is dropped.
    if (!WorkflowRecord::text(run, idKey))
        return;
    openRunNow(run);
}

Completion<> ScheduledTasksStore::openRunNow(JSONValue run)
{
    // Only the id is used from the record passed in; the sheet shows the run as read in full. A
    // record without an id ends at once.
    const std::optional<QString> id = WorkflowRecord::text(run, idKey);
    if (!id)
        return Completion<>::done();
    // The read has a loader of its own, so a run can be opened while a write is under way. Its
    // token is handed to the engine call, which lets the read be ended early.
    const Completion<> ended = m_run.run(
        RunKey{*id},
        [engine = m_engine.ref()](RunKey key, CancellationToken token) -> QCoro::Task<std::optional<JSONValue>> {
            const WorkflowsAPI::WorkflowRunRequest request{key.id};
            QCoro::Task<std::optional<JSONValue>> asking =
                engine.call(WorkflowsAPI::workflowRun, request, token);
            co_return co_await asking;
        },
        [this](std::optional<JSONValue> full) {
            // An unknown run is no failure: there is nothing to show.
            if (full)
                setRunSheet(RunSheetItem::of(*full));
        },
        [this](const QString &text) { report(text); });
    return ended;
}

JSONValue ScheduledTasksStore::firstTaskTemplate() const
{
    // Builds a record with the members a stored task has. Without an app state the country is US;
    // `app_id` is written as text and left out while no app is selected.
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

    // A null `tool` leaves the key out of the step instead of storing a null, as for the AI and
    // notify steps below.
    const auto step = [](const char *id, const char *type, const char *tool, JSONValue::Array dependsOn) {
        JSONValue::Object object{{idKey, JSONValue(id)},
                                 {QStringLiteral("type"), JSONValue(type)},
                                 {QStringLiteral("depends_on"), JSONValue(std::move(dependsOn))}};
        if (tool)
            object.insert_or_assign(QStringLiteral("tool"), JSONValue(tool));
        return JSONValue(std::move(object));
    };
    // Apart from the first, each step names the one before it, so the four form a single chain
    // from research to notify.
    const JSONValue::Array steps{
        step("research", "engine", "watch_sync", {}),
        step("result", "engine", "weekly_report", {JSONValue("research")}),
        step("suggest", "ai", nullptr, {JSONValue("result")}),
        step("notify", "notify", nullptr, {JSONValue("suggest")}),
    };
    // The interval is 7 × 24 × 60 = 10080 minutes, the week that the task's name promises.
    const JSONValue definition = JSONValue::object({
        {"trigger", JSONValue::object({{"kind", "schedule"}, {"every_minutes", 10080}})},
        {"inputs", JSONValue(std::move(inputs))},
        {"steps", JSONValue(steps)},
        {"retry", JSONValue::object({{"max_attempts", 3}, {"backoff_seconds", 60}})},
    });
    // The id is new on each call, so two templates don't stand for one task. The run members are
    // null because nothing has been scheduled or run yet.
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
    // Hands over a draft; this method sends nothing to the engine. The flag is true for a task the
    // engine doesn't hold yet, where the detail pane passes false for a stored one.
    setEditing(firstTaskTemplate(), true);
}

Completion<> ScheduledTasksStore::toggleBackground()
{
    return Async::completionOf(togglingBackground());
}

QCoro::Task<> ScheduledTasksStore::togglingBackground()
{
    if (!backgroundAvailable()) {
        report(backgroundOnlyInstalled);
        co_return;
    }
    // One switch at a time: its buttons are disabled while the agent is being registered.
    const Completion<> ended = m_switching.run(
        [self = QPointer(this), wanted = !m_backgroundOn](CancellationToken) -> QCoro::Task<> {
            if (!self)
                throw CancellationError();
            QCoro::Task<> switching = self->switchBackground(wanted, false);
            co_await switching;
        },
        [] {});
    co_await ended;
}

Completion<> ScheduledTasksStore::enableBackground()
{
    // Without a background service there is nothing to register, and the save that asked goes on.
    if (!m_platform.background)
        return Completion<>::done();
    return Async::completionOf(switchBackground(true, true));
}

QCoro::Task<> ScheduledTasksStore::switchBackground(bool wanted, bool clearsError)
{
    // Asks the platform for `wanted`, then shows what it finds registered. What setEnabled()
    // throws ends in a report and not in an exception. `clearsError` is true when a save asked:
    // success then also clears the page's error, where the page's own toggle leaves it.
    QPointer<ScheduledTasksStore> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<> switching = m_platform.background->setEnabled(wanted);
        co_await switching;
    } catch (const SystemctlUnavailableError &) {
        failure = backgroundUnavailable;
    } catch (...) {
        failure = UserFacingError::ownTextOrMessage(std::current_exception());
    }
    // On failure the shown switch position is left as it was. During a save both texts are joined:
    // "The task is on; it runs only while Orvane is open. Background tasks can't be set up on this
    // desktop: systemctl --user isn't available."
    if (failure) {
        // Asked for by a save (`clearsError`), the task it switched on stays on.
        if (self)
            report(clearsError ? taskOnWithoutBackground + u' ' + *failure : *failure,
                   wanted ? backgroundNotOn : backgroundNotOff);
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

Completion<> ScheduledTasksStore::requestNotifications()
{
    return Async::completionOf(requestingNotifications());
}

QCoro::Task<> ScheduledTasksStore::requestingNotifications()
{
    QPointer<ScheduledTasksStore> self(this);
    // The desktop's notification service asks the user nothing: what it answers now is all.
    if (!WorkflowNotifications::center(m_platform.notifications)) {
        report(notificationsOnlyInstalled);
        co_return;
    }
    // Has to end before m_notificationsEnabled is read below. If notifications turn out to be on,
    // no message is given.
    QCoro::Task<> checking = updatingNotificationPermission();
    co_await checking;
    if (self && !m_notificationsEnabled)
        report(notificationsOff);
}

Completion<> ScheduledTasksStore::notificationAction()
{
    return Async::completionOf(actingOnNotifications());
}

QCoro::Task<> ScheduledTasksStore::actingOnNotifications()
{
    // One button with two uses: it opens the desktop's settings while notifications are on, and
    // checks the permission while they are off. The opener is optional, and the message is for one
    // that returns false.
    if (m_notificationsEnabled) {
        if (m_platform.openNotificationSettings && !m_platform.openNotificationSettings())
            report(notificationSettingsMissing);
        co_return;
    }
    QCoro::Task<> requesting = requestingNotifications();
    co_await requesting;
}

} // namespace Orvane
