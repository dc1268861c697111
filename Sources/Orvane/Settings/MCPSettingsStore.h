#pragma once

#include "ClientSetup/MCPSetupService.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "State/ActionRunner.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

class AppState;

// The AI clients screen: the clients as the set-up script last reported them, the plan under
// review and the one action running. Every action goes through the script; while one runs
// (`busy`) another is refused, so two plans or applies never overlap on a client's file.
// Main thread only.
class MCPSettingsStore final : public QObject {
    Q_OBJECT

public:
    MCPSettingsStore(AppState &state, MCPSetupService service, ErrorToastCenter *toasts,
                     QObject *parent = nullptr);

    const std::vector<MCPClientStatus> &clients() const { return m_clients; }
    const std::optional<MCPSetupPlan> &pending() const { return m_pending; }
    bool busy() const { return m_running.busy(); }
    // The last failure, numbered so the same text failing again is shown again.
    const std::optional<ScreenError> &error() const { return m_running.error(); }

    // Each is refused (returns at once) while another action runs.
    Completion<> refresh();
    Completion<> preview(QString client, QString operation);
    Completion<> apply(MCPSetupPlan plan);
    Completion<> test(QString client);

    // The review sheet's buttons: both close it; confirm then applies the plan.
    void cancelPending();
    Completion<> confirmPending();

    // The tour's sample clients.
    static std::vector<MCPClientStatus> tourClients();

signals:
    void changed();

private:
    // What an apply leaves: the clients as now written, and how its check went.
    struct Applied {
        std::vector<MCPClientStatus> clients;
        QString toast;
        std::exception_ptr testFailure;
    };

    void notify() { m_notifier.notify(); }
    void toast(const QString &text, ToastKind kind);

    QPointer<AppState> m_state;
    MCPSetupService m_service;
    QPointer<ErrorToastCenter> m_toasts;
    ChangeNotifier m_notifier;
    std::vector<MCPClientStatus> m_clients;
    std::optional<MCPSetupPlan> m_pending;
    ActionRunner m_running;
};

} // namespace Orvane
