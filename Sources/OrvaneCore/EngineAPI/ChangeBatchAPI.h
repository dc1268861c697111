#pragma once

#include "EngineAPI/EngineCall.h"
#include "Rules/BulkEditBatch.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The typed calls of listing change batches: staging the editor's edits as one batch, reading
// batches back, and the steps that write them to App Store Connect (apply, retry, undo).
namespace Orvane::ChangeBatchAPI {

// MARK: list_change_batches

struct ListRequest {
    static inline const QString tool = QStringLiteral("list_change_batches");
    int limit = 10;
    bool operator==(const ListRequest &) const = default;
};

// Newest first as the engine lists them; elements that are no batch are left out.
QCoro::Task<std::vector<BulkEdit::Batch>> listChangeBatches(EngineCaller engine, ListRequest request,
                                                            CancellationToken cancellation = {});
JSONValue::Object arguments(const ListRequest &request);
std::vector<BulkEdit::Batch> decodeBatches(const JSONValue &answer);

// MARK: get_change_batch

struct GetRequest {
    static inline const QString tool = QStringLiteral("get_change_batch");
    QString changeBatchID;
    int limit = 200;
    bool operator==(const GetRequest &) const = default;
};

// None when the answer holds no readable batch.
QCoro::Task<std::optional<BulkEdit::Batch>> getChangeBatch(EngineCaller engine, GetRequest request,
                                                           CancellationToken cancellation = {});
JSONValue::Object arguments(const GetRequest &request);
// The batch under "batch", or none.
std::optional<BulkEdit::Batch> decodeBatch(const JSONValue &answer);

// MARK: propose_bulk_listing_change

struct ProposeRequest {
    static inline const QString tool = QStringLiteral("propose_bulk_listing_change");
    // One object per app and language with changed fields (BulkEdit::Grid::proposalItems).
    JSONValue::Array items;
    // Sent as given, only when present.
    std::optional<QString> summary;
    bool operator==(const ProposeRequest &) const = default;
};

QCoro::Task<std::optional<BulkEdit::Batch>> propose(EngineCaller engine, ProposeRequest request,
                                                    CancellationToken cancellation = {});
JSONValue::Object arguments(const ProposeRequest &request);

// MARK: discard_change_batch

struct DiscardRequest {
    static inline const QString tool = QStringLiteral("discard_change_batch");
    QString changeBatchID;
    bool operator==(const DiscardRequest &) const = default;
};

QCoro::Task<std::optional<BulkEdit::Batch>> discard(EngineCaller engine, DiscardRequest request,
                                                    CancellationToken cancellation = {});
JSONValue::Object arguments(const DiscardRequest &request);

// MARK: apply_change_batch / retry_change_batch / undo_change_batch

enum class Step { Apply, Retry, Undo };

QString toolName(Step step);

struct StepRequest {
    static inline const QString applyTool = QStringLiteral("apply_change_batch");
    static inline const QString retryTool = QStringLiteral("retry_change_batch");
    static inline const QString undoTool = QStringLiteral("undo_change_batch");
    Step step = Step::Apply;
    QString changeBatchID;
    // The run's own id, which cancel_batch names.
    QString stepID;
    // Child id to the revision the user reviewed; a child changed since is not written.
    std::map<QString, QString> expectedRevisions;
    bool operator==(const StepRequest &) const = default;
};

// "bulk-<batch id>-<8 upper-case hex digits>".
QString newStepID(const QString &changeBatchID);
// Every child of the batch that has a revision.
std::map<QString, QString> expectedRevisions(const BulkEdit::Batch &batch);

// One step; `progress` receives the engine's reports (done, total, message) on the caller's
// thread of the engine client.
QCoro::Task<std::optional<BulkEdit::Batch>> runStep(EngineCaller engine, StepRequest request,
                                                    EngineCall::Progress progress = {},
                                                    CancellationToken cancellation = {});
JSONValue::Object arguments(const StepRequest &request);

// MARK: cancel_batch

struct CancelStepRequest {
    static inline const QString tool = QStringLiteral("cancel_batch");
    QString stepID;
    bool operator==(const CancelStepRequest &) const = default;
};

// Asks the engine to stop the step before its next write. The answer is not read.
QCoro::Task<> cancelStep(EngineCaller engine, QString stepID);
JSONValue::Object arguments(const CancelStepRequest &request);

} // namespace Orvane::ChangeBatchAPI
