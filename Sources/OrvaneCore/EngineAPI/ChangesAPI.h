#pragma once

#include "StagedChanges/StagedChange.h"
#include "EngineAPI/EngineCall.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The typed calls of staged changes: proposing one, reading them, and the tools that act on
// one with the user's approval. Every action answers the change as it now stands.
namespace Orvane::ChangesAPI {

// MARK: propose_listing_change

struct ProposeListingChangeRequest {
    static inline const QString tool = QStringLiteral("propose_listing_change");
    std::int64_t appID = 0;
    // Field key to proposed text.
    std::map<QString, QString> fields;
    std::optional<QString> summary;
    // Left out when none or empty.
    std::optional<QString> locale;
    // The listing texts the draft was written against, by field; sent only when there are some.
    std::map<QString, QString> expectedContext;
    bool operator==(const ProposeListingChangeRequest &) const = default;
};

// "propose_listing_change": stages a change for the user to approve; nothing is written yet.
// An answer without a change that decodes fails.
QCoro::Task<StagedChange> proposeListingChange(EngineCaller engine,
                                               ProposeListingChangeRequest request,
                                               CancellationToken cancellation = {});
JSONValue::Object arguments(const ProposeListingChangeRequest &request);
// The same, with none for an answer whose change does not decode.
QCoro::Task<std::optional<StagedChange>> proposeListingChangeIfReadable(
    EngineCaller engine, ProposeListingChangeRequest request, CancellationToken cancellation = {});

// MARK: list_changes

struct ListChangesRequest {
    static inline const QString tool = QStringLiteral("list_changes");
    // Only these changes, in any status; none: by app and limit.
    QStringList ids;
    std::optional<std::int64_t> appID;
    std::optional<int> limit;
    bool operator==(const ListChangesRequest &) const = default;
};

// "list_changes": staged changes in the engine's order; those that do not decode are skipped.
QCoro::Task<std::vector<StagedChange>> listChanges(EngineCaller engine, ListChangesRequest request,
                                                   CancellationToken cancellation = {});
JSONValue::Object arguments(const ListChangesRequest &request);
std::vector<StagedChange> decodeChanges(const JSONValue &answer);

// MARK: the actions on one change

struct ApplyChangeRequest {
    static inline const QString tool = QStringLiteral("apply_change");
    QString id;
    // The revision the app holds; a change updated since is refused.
    std::optional<QString> expectedRevision;
    // Only these rows, in row order; none: every row.
    std::optional<QStringList> fields;
    // The user's texts in place of the proposed ones; sent only when there are some.
    std::map<QString, QString> overrides;
    bool operator==(const ApplyChangeRequest &) const = default;
};

struct RetryChangeRequest {
    static inline const QString tool = QStringLiteral("retry_change");
    QString id;
    QString expectedRevision;
    bool operator==(const RetryChangeRequest &) const = default;
};

struct ChangeRequest {
    static inline const QString refreshTool = QStringLiteral("refresh_change");
    static inline const QString undoTool = QStringLiteral("undo_change");
    static inline const QString recoverTool = QStringLiteral("recover_change");
    static inline const QString discardTool = QStringLiteral("discard_change");
    QString id;
    bool operator==(const ChangeRequest &) const = default;
};

// Each answers the change after the action; none when the answer holds none that decodes.
// "apply_change": writes the chosen rows to App Store Connect.
QCoro::Task<std::optional<StagedChange>>
applyChange(EngineCaller engine, ApplyChangeRequest request, CancellationToken cancellation = {});
// "retry_change": writes again the rows an earlier attempt did not.
QCoro::Task<std::optional<StagedChange>>
retryChange(EngineCaller engine, RetryChangeRequest request, CancellationToken cancellation = {});
// "refresh_change": reads the live values again and makes the change pending.
QCoro::Task<std::optional<StagedChange>> refreshChange(EngineCaller engine, ChangeRequest request,
                                                       CancellationToken cancellation = {});
// "undo_change": puts back what the change wrote.
QCoro::Task<std::optional<StagedChange>> undoChange(EngineCaller engine, ChangeRequest request,
                                                    CancellationToken cancellation = {});
// "recover_change": settles a write or an undo left unfinished, from what is live.
QCoro::Task<std::optional<StagedChange>> recoverChange(EngineCaller engine, ChangeRequest request,
                                                       CancellationToken cancellation = {});
// "discard_change": drops a change that was never written.
QCoro::Task<std::optional<StagedChange>> discardChange(EngineCaller engine, ChangeRequest request,
                                                       CancellationToken cancellation = {});

JSONValue::Object arguments(const ApplyChangeRequest &request);
JSONValue::Object arguments(const RetryChangeRequest &request);
JSONValue::Object arguments(const ChangeRequest &request);
// The "change" of an action's answer.
std::optional<StagedChange> decodeChange(const JSONValue &answer);

} // namespace Orvane::ChangesAPI
