#pragma once

#include "EngineAPI/EngineCall.h"
#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The typed calls of scheduled tasks ("workflows"). Tasks and runs stay the engine's JSON
// records: the screens read only a few of their members (through the task models) and show the
// rest as it stands, and the editor writes a definition back with the members it does not know.
// Records that are not JSON objects are dropped; every other member is read where it is used.
namespace Orvane::WorkflowsAPI {

// MARK: list_workflows

struct ListWorkflowsRequest {
    static inline const QString tool = QStringLiteral("list_workflows");
    bool operator==(const ListWorkflowsRequest &) const = default;
};

// "list_workflows": the task records in the engine's order (which the page relies on).
QCoro::Task<std::vector<JSONValue>> listWorkflows(EngineCaller engine, ListWorkflowsRequest request = {},
                                                  CancellationToken cancellation = {});
JSONValue::Object arguments(const ListWorkflowsRequest &request);
std::vector<JSONValue> decodeWorkflows(const JSONValue &answer);

// MARK: get_workflow_run

// By task: its runs, newest first. An unknown task has none. The id may be empty (a listed
// record without one).
struct WorkflowRunsRequest {
    static inline const QString tool = QStringLiteral("get_workflow_run");
    QString workflowID;
    bool operator==(const WorkflowRunsRequest &) const = default;
};

// By run: the whole record with its steps and log.
struct WorkflowRunRequest {
    static inline const QString tool = QStringLiteral("get_workflow_run");
    QString runID;
    bool operator==(const WorkflowRunRequest &) const = default;
};

QCoro::Task<std::vector<JSONValue>> workflowRuns(EngineCaller engine, WorkflowRunsRequest request,
                                                 CancellationToken cancellation = {});
// None when the engine knows no such run.
QCoro::Task<std::optional<JSONValue>> workflowRun(EngineCaller engine, WorkflowRunRequest request,
                                                  CancellationToken cancellation = {});
JSONValue::Object arguments(const WorkflowRunsRequest &request);
JSONValue::Object arguments(const WorkflowRunRequest &request);
std::vector<JSONValue> decodeRuns(const JSONValue &answer);
// The answer's "run" when it is an object.
std::optional<JSONValue> decodeRun(const JSONValue &answer);

// MARK: schedule_workflow

// Creates the task of that id or replaces its name, definition and switch. A null definition
// keeps an existing task's own.
struct ScheduleWorkflowRequest {
    static inline const QString tool = QStringLiteral("schedule_workflow");
    QString workflowID;
    QString name;
    JSONValue definition;
    bool enabled = false;
    bool operator==(const ScheduleWorkflowRequest &) const = default;
};

// The task as now stored, when the answer carries it.
QCoro::Task<std::optional<JSONValue>> scheduleWorkflow(EngineCaller engine, ScheduleWorkflowRequest request,
                                                       CancellationToken cancellation = {});
JSONValue::Object arguments(const ScheduleWorkflowRequest &request);

// MARK: update_workflow

// Changes only what is given: the name, the switch, the whole trigger, and the named members
// of the inputs (the others stay).
struct UpdateWorkflowRequest {
    static inline const QString tool = QStringLiteral("update_workflow");
    QString workflowID;
    std::optional<QString> name;
    std::optional<bool> enabled;
    std::optional<JSONValue> trigger;
    std::optional<JSONValue::Object> inputs;
    bool operator==(const UpdateWorkflowRequest &) const = default;
};

QCoro::Task<std::optional<JSONValue>> updateWorkflow(EngineCaller engine, UpdateWorkflowRequest request,
                                                     CancellationToken cancellation = {});
JSONValue::Object arguments(const UpdateWorkflowRequest &request);
// The answer's "workflow" when it is an object.
std::optional<JSONValue> decodeWorkflow(const JSONValue &answer);

// MARK: run_workflow, cancel_workflow_run, delete_workflow

struct RunWorkflowRequest {
    static inline const QString tool = QStringLiteral("run_workflow");
    QString workflowID;
    bool operator==(const RunWorkflowRequest &) const = default;
};

struct CancelWorkflowRunRequest {
    static inline const QString tool = QStringLiteral("cancel_workflow_run");
    QString runID;
    bool operator==(const CancelWorkflowRunRequest &) const = default;
};

// Built-in tasks are refused.
struct DeleteWorkflowRequest {
    static inline const QString tool = QStringLiteral("delete_workflow");
    QString workflowID;
    bool operator==(const DeleteWorkflowRequest &) const = default;
};

// "run_workflow": queues a run and returns at once; the run, when the answer carries it.
QCoro::Task<std::optional<JSONValue>> runWorkflow(EngineCaller engine, RunWorkflowRequest request,
                                                  CancellationToken cancellation = {});
// "cancel_workflow_run": a finished run is left as it is.
QCoro::Task<> cancelWorkflowRun(EngineCaller engine, CancelWorkflowRunRequest request,
                                CancellationToken cancellation = {});
// "delete_workflow": the task with its runs.
QCoro::Task<> deleteWorkflow(EngineCaller engine, DeleteWorkflowRequest request,
                             CancellationToken cancellation = {});
JSONValue::Object arguments(const RunWorkflowRequest &request);
JSONValue::Object arguments(const CancelWorkflowRunRequest &request);
JSONValue::Object arguments(const DeleteWorkflowRequest &request);

// MARK: workflow_notifications

// What finished workflows queued for the desktop; numbers among the members read as their text.
struct WorkflowNotification {
    QString id;
    QString title;
    QString body;
    bool operator==(const WorkflowNotification &) const = default;
};

// The queue as it stands: each stays until its id is acknowledged.
struct NotificationsRequest {
    static inline const QString tool = QStringLiteral("workflow_notifications");
    bool operator==(const NotificationsRequest &) const = default;
};

// The ids posted, in posting order.
struct AcknowledgeNotificationsRequest {
    static inline const QString tool = QStringLiteral("workflow_notifications");
    QStringList deliveredIDs;
    bool operator==(const AcknowledgeNotificationsRequest &) const = default;
};

QCoro::Task<std::vector<WorkflowNotification>>
workflowNotifications(EngineCaller engine, NotificationsRequest request = {},
                      CancellationToken cancellation = {});
QCoro::Task<> acknowledgeNotifications(EngineCaller engine, AcknowledgeNotificationsRequest request,
                                       CancellationToken cancellation = {});
JSONValue::Object arguments(const NotificationsRequest &request);
JSONValue::Object arguments(const AcknowledgeNotificationsRequest &request);
// Items without a usable id are skipped; the title falls back to "Orvane", the body to "".
std::vector<WorkflowNotification> decodeNotifications(const JSONValue &answer);

} // namespace Orvane::WorkflowsAPI
