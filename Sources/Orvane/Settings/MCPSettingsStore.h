#pragma once

#include "ClientSetup/MCPSetupService.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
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
    bool busy() const { return m_busy; }
    // The last failure, numbered so the same text failing again is shown again.
    const std::optional<ScreenError> &error() const { return m_error; }

    // Each is refused (returns at once) while another action runs.
    QCoro::Task<> refresh();
    QCoro::Task<> preview(QString client, QString operation);
    QCoro::Task<> apply(MCPSetupPlan plan);
    QCoro::Task<> test(QString client);

    // The review sheet's buttons: both close it; confirm then applies the plan.
    void cancelPending();
    QCoro::Task<> confirmPending();

    // The tour's sample clients.
    static std::vector<MCPClientStatus> tourClients();

signals:
    void changed();

private:
    bool begin();
    void end();
    void fail(const std::exception_ptr &failure);
    void notify() { m_notifier.notify(); }

    QPointer<AppState> m_state;
    MCPSetupService m_service;
    QPointer<ErrorToastCenter> m_toasts;
    ChangeNotifier m_notifier;
    std::vector<MCPClientStatus> m_clients;
    std::optional<MCPSetupPlan> m_pending;
    bool m_busy = false;
    std::optional<ScreenError> m_error;
    std::uint64_t m_failures = 0;
};

} // namespace Orvane
