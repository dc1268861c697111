#pragma once

#include "State/UpdaterLink.h"
#include "Support/Completion.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Orvane {

// The application's update integration. There is no software-update framework on this
// platform, so it always reports itself unconfigured and never checks for updates; what stays
// real is the hand-over before a relaunch: take the agent run lock (awaiting it up to 120 s,
// without blocking the thread), keep it, and stop the engines through the hook the root state
// sets.
class AppUpdater final : public QObject, public UpdaterLink {
    Q_OBJECT

public:
    static AppUpdater &shared();

    // An empty lock path means AgentRunLock::path().
    explicit AppUpdater(QString agentLockPath = {}, double lockTimeoutSeconds = 120,
                        QObject *parent = nullptr);
    ~AppUpdater() override;

    // Whether this build names an update feed and a signing key: never here.
    static bool isConfigured() { return false; }
    // Starts the framework once when configured; does nothing otherwise.
    void start();
    bool isStarted() const { return false; }

    bool canCheckForUpdates() const { return false; }
    std::optional<QDateTime> lastCheck() const { return std::nullopt; }
    bool automaticChecks() const { return m_automaticChecks; }
    void setAutomaticChecks(bool on);
    bool automaticDownloads() const { return m_automaticDownloads; }
    void setAutomaticDownloads(bool on);

    // Set by the root state at start-up when it has an engine.
    const StopEngine &stopEngine() const { return m_stopEngine; }
    void setStopEngine(StopEngine hook) override { m_stopEngine = std::move(hook); }

    // The descriptor of the agent run lock held for a relaunch.
    std::optional<int> heldAgentLock() const { return m_heldAgentLock; }

    // Before the application is relaunched for an update: waits for the agent run lock (a
    // lock not had in time lets the relaunch go on all the same), keeps it until the process
    // ends, then awaits the stop-engine hook.
    Completion<> prepareRelaunch();

signals:
    void changed();

private:
    QCoro::Task<> preparingRelaunch();

    QString m_agentLockPath;
    double m_lockTimeoutSeconds;
    StopEngine m_stopEngine;
    std::optional<int> m_heldAgentLock;
    bool m_automaticChecks = false;
    bool m_automaticDownloads = false;
};

} // namespace Orvane
