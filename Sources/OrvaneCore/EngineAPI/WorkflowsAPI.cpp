/*
 * Turns typed workflow requests into engine tool calls and reads the JSON answers back. Every call
 * takes the same path: the arguments overload for its request type builds the JSON, send passes it
 * on under the request's tool name, and the awaited answer goes to a decode function or is dropped
 * when only completion matters. Nothing here catches, so an error thrown by the engine call
 * travels through each co_await to the caller. The calls share no state beyond two constant keys.
 */
#include "EngineAPI/WorkflowsAPI.h"

#include "EngineAPI/EngineAnswer.h"

namespace Orvane::WorkflowsAPI {

namespace {

// Shared by the argument builders so that each id has one spelling. Calls about a single run send
// run_id; the others that name a task send workflow_id.
const QString workflowIDKey = QStringLiteral("workflow_id");
const QString runIDKey = QStringLiteral("run_id");

// Checks the type, not mere presence: {"run": null} and {"run": "x"} both give none, while {"run":
// {}} gives an empty object that counts as found.
std::optional<JSONValue> member(const JSONValue &answer, const QString &key)
{
    JSONValue value = answer[key];
    if (!value.isObject())
        return std::nullopt;
    return value;
}

// Parameters are taken by value because a coroutine keeps its own copies in its frame; references
// to a caller's temporaries could dangle once it suspends.
QCoro::Task<JSONValue> send(EngineCaller engine, QString tool, JSONValue::Object arguments,
                            CancellationToken cancellation)
{
    // tool is not moved, and stays valid in this frame until the answer has arrived.
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), tool, std::move(arguments), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return answer;
}

} // namespace

// MARK: list_workflows

QCoro::Task<std::vector<JSONValue>> listWorkflows(EngineCaller engine, ListWorkflowsRequest request,
                                                  CancellationToken cancellation)
{
    // engine and cancellation are moved from here and must not be used further down. request is
    // only read, and its type picks the arguments overload.
    QCoro::Task<JSONValue> sending = send(std::move(engine), ListWorkflowsRequest::tool,
                                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await sending;
    co_return decodeWorkflows(answer);
}

// The request has no fields, so the unnamed parameter serves only to select this overload.
JSONValue::Object arguments(const ListWorkflowsRequest &)
{
    return {};
}

std::vector<JSONValue> decodeWorkflows(const JSONValue &answer)
{
    return EngineAnswer::objects(answer, QStringLiteral("workflows"));
}

// MARK: get_workflow_run

QCoro::Task<std::vector<JSONValue>> workflowRuns(EngineCaller engine, WorkflowRunsRequest request,
                                                 CancellationToken cancellation)
{
    // This call and workflowRun use the same tool name. The argument key tells them apart:
    // workflow_id asks for a list read from "runs", run_id for one record read from "run". Request
    // and decoder must therefore stay paired.
    QCoro::Task<JSONValue> sending = send(std::move(engine), WorkflowRunsRequest::tool,
                                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await sending;
    co_return decodeRuns(answer);
}

QCoro::Task<std::optional<JSONValue>> workflowRun(EngineCaller engine, WorkflowRunRequest request,
                                                  CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = send(std::move(engine), WorkflowRunRequest::tool,
                                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await sending;
    co_return decodeRun(answer);
}

JSONValue::Object arguments(const WorkflowRunsRequest &request)
{
    // An empty id is still sent, as {"workflow_id": ""}, rather than left out.
    return {{workflowIDKey, JSONValue(request.workflowID)}};
}

JSONValue::Object arguments(const WorkflowRunRequest &request)
{
    return {{runIDKey, JSONValue(request.runID)}};
}

std::vector<JSONValue> decodeRuns(const JSONValue &answer)
{
    return EngineAnswer::objects(answer, QStringLiteral("runs"));
}

std::optional<JSONValue> decodeRun(const JSONValue &answer)
{
    return member(answer, QStringLiteral("run"));
}

// MARK: schedule_workflow, update_workflow

QCoro::Task<std::optional<JSONValue>> scheduleWorkflow(EngineCaller engine, ScheduleWorkflowRequest request,
                                                       CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = send(std::move(engine), ScheduleWorkflowRequest::tool,
                                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await sending;
    co_return decodeWorkflow(answer);
}

JSONValue::Object arguments(const ScheduleWorkflowRequest &request)
{
    // All four members are sent every time, unlike in an update. A request whose enabled was never
    // set sends false, and a null definition goes out as an explicit null.
    return {{workflowIDKey, JSONValue(request.workflowID)},
            {QStringLiteral("name"), JSONValue(request.name)},
            {QStringLiteral("definition"), request.definition},
            {QStringLiteral("enabled"), JSONValue(request.enabled)}};
}

QCoro::Task<std::optional<JSONValue>> updateWorkflow(EngineCaller engine, UpdateWorkflowRequest request,
                                                     CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = send(std::move(engine), UpdateWorkflowRequest::tool,
                                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await sending;
    co_return decodeWorkflow(answer);
}

JSONValue::Object arguments(const UpdateWorkflowRequest &request)
{
    // From here on the name arguments means this local object, not the overloaded functions. The
    // id is the one member that is always present.
    JSONValue::Object arguments{{workflowIDKey, JSONValue(request.workflowID)}};
    if (request.name)
        arguments.insert_or_assign(QStringLiteral("name"), JSONValue(*request.name));
    // Tests whether a value was given, not the value itself. With workflowID "w1" and enabled set
    // to false, the result is {"workflow_id": "w1", "enabled": false}; with enabled unset, the
    // member is absent.
    if (request.enabled)
        arguments.insert_or_assign(QStringLiteral("enabled"), JSONValue(*request.enabled));
    if (request.trigger)
        arguments.insert_or_assign(QStringLiteral("trigger"), *request.trigger);
    // An empty but given object is still sent, as {}. inputs is a bare object and needs wrapping,
    // whereas trigger already is a JSONValue.
    if (request.inputs)
        arguments.insert_or_assign(QStringLiteral("inputs"), JSONValue(*request.inputs));
    return arguments;
}

std::optional<JSONValue> decodeWorkflow(const JSONValue &answer)
{
    return member(answer, QStringLiteral("workflow"));
}

// MARK: run_workflow, cancel_workflow_run, delete_workflow

QCoro::Task<std::optional<JSONValue>> runWorkflow(EngineCaller engine, RunWorkflowRequest request,
                                                  CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = send(std::move(engine), RunWorkflowRequest::tool,
                                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await sending;
    // Uses the same decoder as workflowRun, so both calls expect the record under "run".
    co_return decodeRun(answer);
}

QCoro::Task<> cancelWorkflowRun(EngineCaller engine, CancelWorkflowRunRequest request,
                                CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = send(std::move(engine), CancelWorkflowRunRequest::tool,
                                          arguments(request), std::move(cancellation));
    // The answer is ignored, but the await is needed: it holds the caller until the engine has
    // answered and rethrows a failure of the call.
    co_await sending;
}

QCoro::Task<> deleteWorkflow(EngineCaller engine, DeleteWorkflowRequest request,
                             CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = send(std::move(engine), DeleteWorkflowRequest::tool,
                                          arguments(request), std::move(cancellation));
    co_await sending;
}

JSONValue::Object arguments(const RunWorkflowRequest &request)
{
    return {{workflowIDKey, JSONValue(request.workflowID)}};
}

JSONValue::Object arguments(const CancelWorkflowRunRequest &request)
{
    return {{runIDKey, JSONValue(request.runID)}};
}

JSONValue::Object arguments(const DeleteWorkflowRequest &request)
{
    return {{workflowIDKey, JSONValue(request.workflowID)}};
}

// MARK: workflow_notifications

QCoro::Task<std::vector<WorkflowNotification>>
workflowNotifications(EngineCaller engine, NotificationsRequest request, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = send(std::move(engine), NotificationsRequest::tool,
                                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await sending;
    co_return decodeNotifications(answer);
}

QCoro::Task<> acknowledgeNotifications(EngineCaller engine, AcknowledgeNotificationsRequest request,
                                       CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = send(std::move(engine), AcknowledgeNotificationsRequest::tool,
                                          arguments(request), std::move(cancellation));
    co_await sending;
}

JSONValue::Object arguments(const NotificationsRequest &)
{
    // Empty arguments read the queue; acknowledging goes to the same tool with delivered_ids
    // added.
    return {};
}

JSONValue::Object arguments(const AcknowledgeNotificationsRequest &request)
{
    return {{QStringLiteral("delivered_ids"), EngineAnswer::array(request.deliveredIDs)}};
}

// Keeps the answer's order and any duplicates. One malformed item is passed over without losing
// the others.
std::vector<WorkflowNotification> decodeNotifications(const JSONValue &answer)
{
    std::vector<WorkflowNotification> out;
    for (const JSONValue &item : answer[QStringLiteral("notifications")].arrayValue()) {
        if (!item.isObject())
            continue;
        // Acknowledgement works by id, so an item without one could never be acknowledged and is
        // not handed out.
        const std::optional<QString> id = item[QStringLiteral("id")].string();
        if (!id)
            continue;
        // The fallbacks apply only when no text can be read, so a title of "" stays empty. {"id":
        // "a"} becomes "a", "Orvane", "". The values fill the struct by position and must follow
        // its field order.
        out.push_back({*id, item[QStringLiteral("title")].string().value_or(QStringLiteral("Orvane")),
                       item[QStringLiteral("body")].string().value_or(QString())});
    }
    return out;
}

} // namespace Orvane::WorkflowsAPI
