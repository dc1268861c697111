/*
 * Sends the change-batch tools to the engine and reads batches out of the answers. Each call
 * builds its JSON with the matching arguments overload, awaits the engine and, except for
 * cancelStep, decodes the answer. The calls that answer a single batch share batchCall, apart from
 * runStep, which builds the EngineCall itself so that it can pass a progress receiver. A step
 * carries two ids: the batch it works on and the id of its own run, which cancelStep needs to name
 * it again.
 */
#include "EngineAPI/ChangeBatchAPI.h"

#include "EngineAPI/EngineAnswer.h"

#include <QUuid>

namespace Orvane::ChangeBatchAPI {

namespace {

// Names the stored batch. The similar "batch_id" in the step and cancel arguments names one run of
// a step, so the two keys must not be swapped.
const QString changeBatchIDKey = QStringLiteral("change_batch_id");

// The parameters are taken by value because a coroutine keeps them in its frame across the
// co_await, where a reference could outlive the caller's object.
QCoro::Task<std::optional<BulkEdit::Batch>> batchCall(EngineCaller engine, QString tool,
                                                      JSONValue::Object arguments,
                                                      CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), tool, std::move(arguments), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeBatch(answer);
}

} // namespace

// MARK: list_change_batches

QCoro::Task<std::vector<BulkEdit::Batch>> listChangeBatches(EngineCaller engine, ListRequest request,
                                                            CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), ListRequest::tool,
                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeBatches(answer);
}

JSONValue::Object arguments(const ListRequest &request)
{
    return {{QStringLiteral("limit"), JSONValue(request.limit)}};
}

std::vector<BulkEdit::Batch> decodeBatches(const JSONValue &answer)
{
    std::vector<BulkEdit::Batch> batches;
    for (const JSONValue &element : EngineAnswer::objects(answer, QStringLiteral("batches"))) {
        // One unreadable element does not fail the list: if the second of three does not decode,
        // the first and third are returned in their order.
        if (std::optional<BulkEdit::Batch> batch = BulkEdit::Batch::decode(element))
            batches.push_back(std::move(*batch));
    }
    return batches;
}

// MARK: get_change_batch

QCoro::Task<std::optional<BulkEdit::Batch>> getChangeBatch(EngineCaller engine, GetRequest request,
                                                           CancellationToken cancellation)
{
    QCoro::Task<std::optional<BulkEdit::Batch>> asking =
        batchCall(std::move(engine), GetRequest::tool, arguments(request),
                  std::move(cancellation));
    co_return co_await asking;
}

JSONValue::Object arguments(const GetRequest &request)
{
    return {{changeBatchIDKey, JSONValue(request.changeBatchID)},
            {QStringLiteral("limit"), JSONValue(request.limit)}};
}

std::optional<BulkEdit::Batch> decodeBatch(const JSONValue &answer)
{
    return BulkEdit::Batch::fromToolResult(answer);
}

// MARK: propose_bulk_listing_change

QCoro::Task<std::optional<BulkEdit::Batch>> propose(EngineCaller engine, ProposeRequest request,
                                                    CancellationToken cancellation)
{
    QCoro::Task<std::optional<BulkEdit::Batch>> asking =
        batchCall(std::move(engine), ProposeRequest::tool,
                  arguments(request), std::move(cancellation));
    co_return co_await asking;
}

JSONValue::Object arguments(const ProposeRequest &request)
{
    JSONValue::Object out{{QStringLiteral("items"), JSONValue(request.items)}};
    // A summary that is present but empty is still sent; only none leaves the key out.
    if (request.summary)
        out.insert_or_assign(QStringLiteral("summary"), JSONValue(*request.summary));
    return out;
}

// MARK: discard_change_batch

QCoro::Task<std::optional<BulkEdit::Batch>> discard(EngineCaller engine, DiscardRequest request,
                                                    CancellationToken cancellation)
{
    QCoro::Task<std::optional<BulkEdit::Batch>> asking =
        batchCall(std::move(engine), DiscardRequest::tool, arguments(request),
                  std::move(cancellation));
    co_return co_await asking;
}

JSONValue::Object arguments(const DiscardRequest &request)
{
    return {{changeBatchIDKey, JSONValue(request.changeBatchID)}};
}

// MARK: batch steps

QString toolName(Step step)
{
    // There is no default case, so a compiler with enum warnings on can point here when a Step is
    // added. The empty text below is reached only by a value outside the three cases.
    switch (step) {
    case Step::Apply:
        return StepRequest::applyTool;
    case Step::Retry:
        return StepRequest::retryTool;
    case Step::Undo:
        return StepRequest::undoTool;
    }
    return {};
}

QString newStepID(const QString &changeBatchID)
{
    // Without braces the first eight characters are the UUID's first group, all hex digits. Batch
    // "b7" could give "bulk-b7-3F2A9C10". Each call makes a new id, so the caller has to keep the
    // one it sent in order to cancel that run.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("bulk-") + changeBatchID + u'-' + uuid.left(8);
}

std::map<QString, QString> expectedRevisions(const BulkEdit::Batch &batch)
{
    std::map<QString, QString> out;
    for (const BulkEdit::Child &child : batch.changes) {
        // A child without a revision gets no entry, so the step request states no expectation for
        // it.
        if (child.revision)
            out.insert_or_assign(child.id, *child.revision);
    }
    return out;
}

QCoro::Task<std::optional<BulkEdit::Batch>> runStep(EngineCaller engine, StepRequest request,
                                                    EngineCall::Progress progress,
                                                    CancellationToken cancellation)
{
    // The members are filled by position and must follow EngineCall's order. The request is only
    // read here, not moved, because its step is needed again after the await.
    EngineCall call{toolName(request.step), arguments(request), std::move(cancellation),
                    std::nullopt, std::move(progress)};
    QCoro::Task<JSONValue> sending = engine(std::move(call));
    const JSONValue answer = co_await sending;
    EngineAnswer::object(answer, toolName(request.step));
    co_return decodeBatch(answer);
}

JSONValue::Object arguments(const StepRequest &request)
{
    JSONValue::Object revisions;
    // The revisions travel as one object keyed by child id, such as {"c1": "r3"}. With no
    // revisions an empty object is sent; the key is not left out.
    for (const auto &[child, revision] : request.expectedRevisions)
        revisions.insert_or_assign(child, JSONValue(revision));
    return {{changeBatchIDKey, JSONValue(request.changeBatchID)},
            {QStringLiteral("batch_id"), JSONValue(request.stepID)},
            {QStringLiteral("expected_revisions"), JSONValue(std::move(revisions))}};
}

// MARK: cancel_batch

JSONValue::Object arguments(const CancelStepRequest &request)
{
    return {{QStringLiteral("batch_id"), JSONValue(request.stepID)}};
}

QCoro::Task<> cancelStep(EngineCaller engine, QString stepID)
{
    const CancelStepRequest request{std::move(stepID)};
    // No cancellation token is passed, so cancelling the step's own token does not stop this
    // request. It is still awaited, so a failure to send it reaches the caller.
    QCoro::Task<JSONValue> sending = EngineAnswer::ask(std::move(engine), CancelStepRequest::tool,
                                                       arguments(request));
    co_await sending;
}

} // namespace Orvane::ChangeBatchAPI
