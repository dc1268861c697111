#pragma once

#include "EngineAPI/SyncSummary.h"
#include "Errors/UserFacingError.h"
#include "Storage/UserDefaults.h"
#include "State/ChangeNotifier.h"
#include "State/EngineRequests.h"
#include "Support/Completion.h"
#include "Workflows/WorkflowNotifications.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Orvane {

// What one state knows of its syncs and long engine batches: the last summary (kept in the
// suite under "lastSync"), whether a sync runs and how the last one failed, the rank checks
// still running in the background, and each batch's progress under its key. Emits `changed()`
// once per event-loop turn, only when a value differs. A sync's course is told as signals as
// well (started, succeeded, failed), which the mascots' moods and the toasts follow. Sync Now
// runs here, its requests through the state's EngineRequests.
//
// Main thread only.
class SyncService final : public QObject {
    Q_OBJECT

public:
    struct BatchProgress {
        std::int64_t done = 0;
        std::int64_t total = 0;
        QString message;
        bool operator==(const BatchProgress &) const = default;
    };

    // The engine batch most recently started under each progress key.
    struct BatchOperationRegistry {
        std::map<QString, QString> activeIDs;
        // Forgets the key only while it still names this batch.
        void finish(const QString &progressKey, const QString &operationID);
        bool operator==(const BatchOperationRegistry &) const = default;
    };

    // What a write touched; the owning state tells its own subscribers by these.
    enum class Part { Sync, Batches };

    SyncService(QObject *parent, std::shared_ptr<UserDefaults> defaults);

    const std::optional<SyncSummary> &lastSync() const { return m_lastSync; }
    // Saved under "lastSync".
    void setLastSync(std::optional<SyncSummary> summary);
    bool syncing() const { return m_syncing; }
    void setSyncing(bool syncing);
    const std::optional<QString> &syncError() const { return m_syncError; }
    void setSyncError(std::optional<QString> error);
    std::int64_t pendingRankChecks() const { return m_pendingRankChecks; }
    void setPendingRankChecks(std::int64_t count);

    const std::map<QString, BatchProgress> &batchProgress() const { return m_batchProgress; }
    const BatchOperationRegistry &batchOperations() const { return m_batchOperations; }
    // The batch now current under its key; a report or end of an earlier one is ignored.
    void beginBatch(const QString &id, const QString &batchID);
    void reportProgress(const QString &id, const QString &batchID, BatchProgress progress);
    void finishBatch(const QString &id, const QString &batchID);

    // A sync begins: syncing, and no error.
    void beginSync();
    // Its summary arrived: saved as the last one. Syncing lasts until endSync().
    void recordSync(SyncSummary summary);
    // It failed: its words become the error (the message, or the title when there is none) and
    // syncing ends.
    void failSync(const UserFacingError &words);
    void endSync() { setSyncing(false); }

    // MARK: Sync Now

    // What Sync Now goes through: the state's requests. Set once they exist.
    void setRequests(EngineRequests &requests) { m_requests = &requests; }
    // A state of one app runs its own: the watch sync of `ownAppID`, then the finished
    // workflows' notifications through `notifications` (none: the desktop's). Without this
    // (the tour's app) Sync Now does nothing.
    void runOwnSyncs(std::optional<std::int64_t> ownAppID,
                     std::shared_ptr<WorkflowNotifications::Center> notifications);
    // A root's Sync Now is that of the app state `current` gives when asked (none: nothing).
    void passSyncsTo(std::function<SyncService *()> current) { m_current = std::move(current); }

    // Sync Now: the watch sync as the batch "sync", then its summary, moods and finished-
    // workflow notifications; on a root, the current app's. Never throws: a failure ends as
    // `syncError` and a toast with a retry. Does nothing while a sync runs. Runs on by itself:
    // a control just calls it; the end is there to await.
    Completion<> syncNow();
    // Asks the engine to stop the running Sync Now batch; its answer tells how it ended.
    void cancelSync();

    // Called after a write that differed.
    void setChanged(std::function<void(Part)> changed) { m_changed = std::move(changed); }

signals:
    void changed();
    // Of the sync alone (the last summary, syncing, its error, the rank checks running), and of
    // the batches' progress alone; each once per event-loop turn.
    void statusChanged();
    void batchesChanged();
    void syncStarted();
    void syncSucceeded(const SyncSummary &summary);
    // After syncError() holds the failure's description, before syncing ends.
    void syncFailed(const UserFacingError &words);

private:
    // The owning state reads the stored summary into it at creation, before anyone listens.
    friend class AppState;

    template <typename T> void assign(T &member, T value, Part part);
    void touch(Part part);
    QCoro::Task<> runSync();

    std::shared_ptr<UserDefaults> m_defaults;
    ChangeNotifier m_notifier;
    ChangeNotifier m_statusNotifier{this, [this] { emit statusChanged(); }};
    ChangeNotifier m_batchesNotifier{this, [this] { emit batchesChanged(); }};
    std::function<void(Part)> m_changed;

    std::optional<SyncSummary> m_lastSync;
    bool m_syncing = false;
    std::optional<QString> m_syncError;
    std::int64_t m_pendingRankChecks = 0;
    std::map<QString, BatchProgress> m_batchProgress;
    BatchOperationRegistry m_batchOperations;

    QPointer<EngineRequests> m_requests;
    bool m_runsOwnSyncs = false;
    std::optional<std::int64_t> m_ownAppID;
    std::shared_ptr<WorkflowNotifications::Center> m_notifications;
    std::function<SyncService *()> m_current;
};

} // namespace Orvane
