#include "Settings/MCPSettingsStore.h"

#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"

namespace Orvane {

MCPSettingsStore::MCPSettingsStore(AppState &state, MCPSetupService service, ErrorToastCenter *toasts,
                                   QObject *parent)
    : QObject(parent), m_state(&state), m_service(std::move(service)), m_toasts(toasts),
      m_notifier(this, [this] { emit changed(); }), m_running(this, m_notifier)
{
}

std::vector<MCPClientStatus> MCPSettingsStore::tourClients()
{
    const QString sample = QStringLiteral("Sample settings file");
    return {{QStringLiteral("claude"), QStringLiteral("Claude Code"), sample, true, true, false, std::nullopt, std::nullopt},
            {QStringLiteral("codex"), QStringLiteral("Codex"), sample, true, false, false, std::nullopt, std::nullopt},
            {QStringLiteral("cursor"), QStringLiteral("Cursor"), sample, false, false, false, std::nullopt, std::nullopt}};
}

void MCPSettingsStore::toast(const QString &text, ToastKind kind)
{
    if (m_toasts)
        m_toasts->show(text, {}, kind);
}

Completion<> MCPSettingsStore::refresh()
{
    if (m_state && m_state->isDemo()) {
        m_clients = tourClients();
        notify();
        return Completion<>::done();
    }
    return m_running.run(
        [service = m_service](CancellationToken) -> QCoro::Task<std::vector<MCPClientStatus>> {
            QCoro::Task<std::vector<MCPClientStatus>> inspecting = service.inspect();
            co_return co_await inspecting;
        },
        [this](std::vector<MCPClientStatus> clients) {
            m_clients = std::move(clients);
            notify();
        });
}

Completion<> MCPSettingsStore::preview(QString client, QString operation)
{
    return m_running.run(
        [service = m_service, client, operation](CancellationToken) -> QCoro::Task<MCPSetupPlan> {
            QCoro::Task<MCPSetupPlan> planning = service.plan(client, operation);
            co_return co_await planning;
        },
        [this](MCPSetupPlan plan) {
            if (plan.changed) {
                m_pending = std::move(plan);
                notify();
            } else {
                toast(QStringLiteral("Already up to date."), ToastKind::Info);
            }
        });
}

Completion<> MCPSettingsStore::apply(MCPSetupPlan plan)
{
    return m_running.run(
        [service = m_service, plan](CancellationToken) -> QCoro::Task<Applied> {
            Applied applied;
            QCoro::Task<QString> applying = service.apply(plan);
            applied.toast = co_await applying;
            QCoro::Task<std::vector<MCPClientStatus>> inspecting = service.inspect();
            applied.clients = co_await inspecting;
            if (plan.operation == QLatin1String("connect")) {
                try {
                    QCoro::Task<QString> testing = service.test(plan.client);
                    const QString result = co_await testing;
                    applied.toast = result + QLatin1Char('\n') + applied.toast;
                } catch (const CancellationError &) {
                    throw;
                } catch (...) {
                    applied.testFailure = std::current_exception();
                }
            }
            co_return applied;
        },
        [this](Applied applied) {
            // What is written stays written: the list follows it even if the test failed.
            m_clients = std::move(applied.clients);
            notify();
            if (applied.testFailure)
                m_running.report(applied.testFailure);
            else
                toast(applied.toast, ToastKind::Success);
        });
}

Completion<> MCPSettingsStore::test(QString client)
{
    return m_running.run(
        [service = m_service, client](CancellationToken) -> QCoro::Task<QString> {
            QCoro::Task<QString> testing = service.test(client);
            co_return co_await testing;
        },
        [this](QString result) { toast(result, ToastKind::Success); });
}

void MCPSettingsStore::cancelPending()
{
    m_pending.reset();
    notify();
}

Completion<> MCPSettingsStore::confirmPending()
{
    if (!m_pending)
        return Completion<>::done();
    MCPSetupPlan plan = *m_pending;
    m_pending.reset();
    notify();
    return apply(std::move(plan));
}

} // namespace Orvane
