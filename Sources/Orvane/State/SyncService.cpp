/*
 * Holds the state of syncing and of running batches, and announces its changes. A setter compares,
 * tells the general notifier and the one for its part, then calls the owner's callback. A sync
 * runs from beginSync() through recordSync() or failSync(), and runSync() drives that path around
 * the engine's answer. Batches go by a progress key and an operation ID: beginBatch() must come
 * first, since reports and finishes from an ID that is not the active one are ignored.
 */
#include "State/SyncService.h"

#include "State/StatePart.h"

#include <exception>

namespace Orvane {

namespace {

const QString lastSyncKey = QStringLiteral("lastSync");

} // namespace

void SyncService::BatchOperationRegistry::finish(const QString &progressKey,
                                                 const QString &operationID)
{
    // The ID must match too: if batch B took the key over from batch A, a late finish of A leaves
    // B registered.
    if (auto found = activeIDs.find(progressKey);
        found != activeIDs.end() && found->second == operationID)
        activeIDs.erase(found);
}

SyncService::SyncService(QObject *parent, std::shared_ptr<UserDefaults> defaults)
    : QObject(parent), m_defaults(std::move(defaults)), m_notifier(this, [this] { emit changed(); })
{
}

void SyncService::touch(Part part)
{
    // For a change already made, where assign() has no member to compare. The callback runs at
    // once, on every call.
    m_notifier.notify();
    (part == Part::Batches ? m_batchesNotifier : m_statusNotifier).notify();
    if (m_changed)
        m_changed(part);
}

template <typename T> void SyncService::assign(T &member, T value, Part part)
{
    if (!StatePart::assign(member, std::move(value), m_notifier))
        return;
    (part == Part::Batches ? m_batchesNotifier : m_statusNotifier).notify();
    if (m_changed)
        m_changed(part);
}

void SyncService::setLastSync(std::optional<SyncSummary> summary)
{
    assign(m_lastSync, std::move(summary), Part::Sync);
    StatePart::save(m_defaults.get(), lastSyncKey,
                    m_lastSync ? std::optional(m_lastSync->encode()) : std::nullopt);
}

void SyncService::setSyncing(bool syncing) { assign(m_syncing, syncing, Part::Sync); }

void SyncService::setSyncError(std::optional<QString> error)
{
    assign(m_syncError, std::move(error), Part::Sync);
}

void SyncService::setPendingRankChecks(std::int64_t count)
{
    assign(m_pendingRankChecks, count, Part::Sync);
}

void SyncService::beginSync()
{
    setSyncing(true);
    // Clears the last failure before syncStarted goes out, so listeners find syncing set and no
    // old error.
    setSyncError(std::nullopt);
    emit syncStarted();
}

void SyncService::recordSync(SyncSummary summary)
{
    setLastSync(std::move(summary));
    emit syncSucceeded(*m_lastSync);
}

void SyncService::failSync(const UserFacingError &words)
{
    // The title stands in when the failure has no message, so the stored error is not blank merely
    // for that.
    setSyncError(words.message().isEmpty() ? words.title : words.message());
    emit syncFailed(words);
    // Cleared last, so listeners of syncFailed still find the sync marked as running.
    setSyncing(false);
}

// MARK: Batches

void SyncService::beginBatch(const QString &id, const QString &batchID)
{
    // Takes the key over from an earlier batch, whose later reports then no longer match.
    m_batchOperations.activeIDs.insert_or_assign(id, batchID);
}

void SyncService::reportProgress(const QString &id, const QString &batchID, BatchProgress progress)
{
    const auto active = m_batchOperations.activeIDs.find(id);
    if (active == m_batchOperations.activeIDs.end() || active->second != batchID)
        return;
    // An equal report changes nothing, so it is not announced.
    if (auto found = m_batchProgress.find(id);
        found != m_batchProgress.end() && found->second == progress)
        return;
    m_batchProgress.insert_or_assign(id, std::move(progress));
    touch(Part::Batches);
}

void SyncService::finishBatch(const QString &id, const QString &batchID)
{
    const auto active = m_batchOperations.activeIDs.find(id);
    if (active == m_batchOperations.activeIDs.end() || active->second != batchID)
        return;
    m_batchOperations.finish(id, batchID);
    // A batch that never reported progress has nothing to erase and ends without an announcement.
    if (m_batchProgress.erase(id) > 0)
        touch(Part::Batches);
}

// MARK: Sync Now

void SyncService::runOwnSyncs(std::optional<std::int64_t> ownAppID,
                              std::shared_ptr<WorkflowNotifications::Center> notifications)
{
    m_runsOwnSyncs = true;
    m_ownAppID = ownAppID;
    m_notifications = std::move(notifications);
}

Completion<> SyncService::syncNow()
{
    return Async::completionOf(runSync());
}

QCoro::Task<> SyncService::runSync()
{
    // This object may be destroyed during any wait below, so it is reached through a guarded
    // pointer afterwards.
    QPointer<SyncService> self(this);
    if (m_current) {
        // With a provider set, the sync is handed to the service it names, and this one waits for
        // that to end. If it names none, nothing runs.
        if (QPointer<SyncService> current = m_current())
            co_await current->syncNow();
        co_return;
    }
    // Held locally because the requests are needed after waits that this object may not outlive.
    const QPointer<EngineRequests> requests = m_requests;
    if (!m_runsOwnSyncs || !requests || syncing())
        co_return;

    beginSync();
    std::optional<SyncSummary> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<SyncSummary> syncing = requests->watchSync(m_ownAppID);
        answer = co_await syncing;
    } catch (...) {
        failure = std::current_exception();
    }
    // A removed app's state is gone by now, and with it everything this would report to.
    if (!self)
        co_return;

    if (failure) {
        // The error's own wording, read from the error rather than from its text, so an engine
        // error code keeps its message behind the prefix.
        self->failSync(UserFacingError::from(failure));
        co_return;
    }
    // Copied before recordSync() emits, so the delivery below needs nothing more from this object.
    const std::shared_ptr<WorkflowNotifications::Center> notifications = self->m_notifications;
    self->recordSync(*answer);

    // The requests may have gone during the sync; then delivery is skipped, but the sync is still
    // ended below.
    if (requests) {
        QCoro::Task<> delivering = requests->deliverWorkflowNotifications(notifications);
        co_await delivering;
    }
    if (self)
        self->endSync();
}

void SyncService::cancelSync()
{
    // Asks the engine to stop and leaves the syncing flag alone; the waiting runSync() settles it
    // when its answer or failure arrives.
    if (m_requests)
        m_requests->cancelBatch(QStringLiteral("sync"));
}

} // namespace Orvane
