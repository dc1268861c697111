/*
 * Sends the staged-change tools to the engine and decodes the change or changes in each answer.
 * Proposing and listing await the engine themselves, while the six actions on one change only
 * choose a tool name, build the arguments and hand both to act, which awaits and decodes. Optional
 * members that are not set are left out of the arguments. An action whose answer cannot be read
 * gives none; proposeListingChange is the one call here that turns this into an error.
 */
#include "EngineAPI/ChangesAPI.h"

#include "Engine/EngineError.h"
#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"

namespace Orvane::ChangesAPI {

namespace {

const QString idKey = QStringLiteral("id");

// The parameters must stay by value. The action functions are plain functions that return this
// task and end, possibly before it has finished, so a reference to their request would dangle.
QCoro::Task<std::optional<StagedChange>>
act(EngineCaller engine, QString tool, JSONValue::Object arguments, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), tool, std::move(arguments), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeChange(answer);
}

// An empty map gives an empty object. Where the key should be absent instead, the caller tests for
// emptiness first, as for "expected_context" and "overrides"; the "fields" of a proposal are sent
// even when empty.
JSONValue texts(const std::map<QString, QString> &values)
{
    JSONValue::Object object;
    for (const auto &[key, text] : values)
        object.insert_or_assign(key, JSONValue(text));
    return JSONValue(std::move(object));
}

} // namespace

// MARK: propose_listing_change

QCoro::Task<StagedChange> proposeListingChange(EngineCaller engine,
                                               ProposeListingChangeRequest request,
                                               CancellationToken cancellation)
{
    const QString tool = ProposeListingChangeRequest::tool;
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), tool, arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    std::optional<StagedChange> change = decodeChange(answer);
    // By this point the engine has answered, so this error means that the answer could not be
    // read, not that nothing was staged.
    if (!change)
        throw EngineError::protocolError(
            QStringLiteral("The engine's answer to %1 could not be read.").arg(tool));
    co_return std::move(*change);
}

JSONValue::Object arguments(const ProposeListingChangeRequest &request)
{
    JSONValue::Object arguments{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                                {QStringLiteral("fields"), texts(request.fields)}};
    if (request.summary)
        arguments.insert_or_assign(QStringLiteral("summary"), JSONValue(*request.summary));
    // An empty locale counts as none, while an empty summary that is present is sent as it is.
    if (request.locale && !request.locale->isEmpty())
        arguments.insert_or_assign(QStringLiteral("locale"), JSONValue(*request.locale));
    if (!request.expectedContext.empty())
        arguments.insert_or_assign(QStringLiteral("expected_context"), texts(request.expectedContext));
    return arguments;
}

QCoro::Task<std::optional<StagedChange>> proposeListingChangeIfReadable(
    EngineCaller engine, ProposeListingChangeRequest request, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), ProposeListingChangeRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeChange(answer);
}

// MARK: list_changes

QCoro::Task<std::vector<StagedChange>> listChanges(EngineCaller engine, ListChangesRequest request,
                                                   CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), ListChangesRequest::tool,
                                         arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeChanges(answer);
}

JSONValue::Object arguments(const ListChangesRequest &request)
{
    // The filters are independent: each one that is set is sent, also next to ids. With nothing
    // set the object stays empty.
    JSONValue::Object arguments;
    if (!request.ids.isEmpty())
        arguments.insert_or_assign(QStringLiteral("ids"), EngineAnswer::array(request.ids));
    if (request.appID)
        arguments.insert_or_assign(EngineKeys::appID, EngineAnswer::idText(*request.appID));
    if (request.limit)
        arguments.insert_or_assign(QStringLiteral("limit"), JSONValue(*request.limit));
    return arguments;
}

std::vector<StagedChange> decodeChanges(const JSONValue &answer)
{
    return StagedChange::listFromAnswer(answer);
}

// MARK: the actions on one change

QCoro::Task<std::optional<StagedChange>>
applyChange(EngineCaller engine, ApplyChangeRequest request, CancellationToken cancellation)
{
    // The engine and the token are moved but the request is only read, so the order in which these
    // arguments are evaluated does not matter.
    return act(std::move(engine), ApplyChangeRequest::tool, arguments(request),
               std::move(cancellation));
}

QCoro::Task<std::optional<StagedChange>>
retryChange(EngineCaller engine, RetryChangeRequest request, CancellationToken cancellation)
{
    return act(std::move(engine), RetryChangeRequest::tool, arguments(request),
               std::move(cancellation));
}

QCoro::Task<std::optional<StagedChange>> refreshChange(EngineCaller engine, ChangeRequest request,
                                                       CancellationToken cancellation)
{
    // This call and the three after it send the same arguments, just the id, so the tool constant
    // alone decides what happens to the change. A mistaken constant would still compile.
    return act(std::move(engine), ChangeRequest::refreshTool, arguments(request),
               std::move(cancellation));
}

QCoro::Task<std::optional<StagedChange>> undoChange(EngineCaller engine, ChangeRequest request,
                                                    CancellationToken cancellation)
{
    return act(std::move(engine), ChangeRequest::undoTool, arguments(request),
               std::move(cancellation));
}

QCoro::Task<std::optional<StagedChange>> recoverChange(EngineCaller engine, ChangeRequest request,
                                                       CancellationToken cancellation)
{
    return act(std::move(engine), ChangeRequest::recoverTool, arguments(request),
               std::move(cancellation));
}

QCoro::Task<std::optional<StagedChange>> discardChange(EngineCaller engine, ChangeRequest request,
                                                       CancellationToken cancellation)
{
    return act(std::move(engine), ChangeRequest::discardTool, arguments(request),
               std::move(cancellation));
}

JSONValue::Object arguments(const ApplyChangeRequest &request)
{
    JSONValue::Object arguments{{idKey, JSONValue(request.id)}};
    // Without a revision the key is left out and the engine gets none to compare with.
    if (request.expectedRevision)
        arguments.insert_or_assign(QStringLiteral("expected_revision"),
                                   JSONValue(*request.expectedRevision));
    // None and an empty list differ: none leaves the key out, an empty list is sent as an empty
    // array, and a list of two field keys sends those two.
    if (request.fields)
        arguments.insert_or_assign(QStringLiteral("fields"), EngineAnswer::array(*request.fields));
    if (!request.overrides.empty())
        arguments.insert_or_assign(QStringLiteral("overrides"), texts(request.overrides));
    return arguments;
}

JSONValue::Object arguments(const RetryChangeRequest &request)
{
    // The revision is sent in every case here, even when it is an empty text, because the request
    // holds it as a plain string and not as an optional.
    return {{idKey, JSONValue(request.id)},
            {QStringLiteral("expected_revision"), JSONValue(request.expectedRevision)}};
}

JSONValue::Object arguments(const ChangeRequest &request)
{
    return {{idKey, JSONValue(request.id)}};
}

std::optional<StagedChange> decodeChange(const JSONValue &answer)
{
    return StagedChange::fromAnswer(answer);
}

} // namespace Orvane::ChangesAPI
