#include "Settings/MCPSettingsStore.h"

#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"

namespace Orvane {

namespace {

QCoro::Task<> refreshing(QPointer<MCPSettingsStore> self, MCPSetupService service,
                         std::function<void(std::vector<MCPClientStatus>)> done,
                         std::function<void(std::exception_ptr)> failed)
{
    std::vector<MCPClientStatus> clients;
    try {
        QCoro::Task<std::vector<MCPClientStatus>> inspecting = service.inspect();
        clients = co_await inspecting;
    } catch (...) {
        if (self)
            failed(std::current_exception());
        co_return;
    }
    if (self)
        done(std::move(clients));
}

} // namespace

MCPSettingsStore::MCPSettingsStore(AppState &state, MCPSetupService service, ErrorToastCenter *toasts,
                                   QObject *parent)
    : QObject(parent), m_state(&state), m_service(std::move(service)), m_toasts(toasts),
      m_notifier(this, [this] { emit changed(); })
{
}

std::vector<MCPClientStatus> MCPSettingsStore::tourClients()
{
    const QString sample = QStringLiteral("Sample settings file");
    return {{QStringLiteral("claude"), QStringLiteral("Claude Code"), sample, true, true, false, std::nullopt, std::nullopt},
            {QStringLiteral("codex"), QStringLiteral("Codex"), sample, true, false, false, std::nullopt, std::nullopt},
            {QStringLiteral("cursor"), QStringLiteral("Cursor"), sample, false, false, false, std::nullopt, std::nullopt}};
}

bool MCPSettingsStore::begin()
{
    if (m_busy)
        return false;
    m_busy = true;
    notify();
    return true;
}

void MCPSettingsStore::end()
{
    m_busy = false;
    notify();
}

void MCPSettingsStore::fail(const std::exception_ptr &failure)
{
    if (!CancellationError::matches(failure))
        m_error = ScreenError{UserFacingError::describe(failure), ++m_failures};
    end();
}

QCoro::Task<> MCPSettingsStore::refresh()
{
    if (m_state && m_state->isDemo()) {
        m_clients = tourClients();
        notify();
        co_return;
    }
    if (!begin())
        co_return;
    QPointer<MCPSettingsStore> self(this);
    QCoro::Task<> running = refreshing(
        self, m_service,
        [self](std::vector<MCPClientStatus> clients) {
            self->m_clients = std::move(clients);
            self->m_error.reset();
            self->end();
        },
        [self](std::exception_ptr failure) { self->fail(failure); });
    co_await running;
}

QCoro::Task<> MCPSettingsStore::preview(QString client, QString operation)
{
    if (!begin())
        co_return;
    m_error.reset();
    QPointer<MCPSettingsStore> self(this);
    const MCPSetupService service = m_service;
    std::optional<MCPSetupPlan> plan;
    try {
        QCoro::Task<MCPSetupPlan> planning = service.plan(client, operation);
        plan = co_await planning;
    } catch (...) {
        if (self)
            self->fail(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    if (plan->changed)
        self->m_pending = std::move(plan);
    else if (self->m_toasts)
        self->m_toasts->show(QStringLiteral("Already up to date."), {}, ToastKind::Info);
    self->end();
}

QCoro::Task<> MCPSettingsStore::apply(MCPSetupPlan plan)
{
    if (!begin())
        co_return;
    m_error.reset();
    QPointer<MCPSettingsStore> self(this);
    const MCPSetupService service = m_service;
    try {
        QCoro::Task<QString> applying = service.apply(plan);
        const QString message = co_await applying;
        QCoro::Task<std::vector<MCPClientStatus>> inspecting = service.inspect();
        std::vector<MCPClientStatus> clients = co_await inspecting;
        // What is written stays written: the list follows it even if the test fails.
        if (self) {
            self->m_clients = std::move(clients);
            self->notify();
        }
        QString toast = message;
        if (plan.operation == QLatin1String("connect")) {
            QCoro::Task<QString> testing = service.test(plan.client);
            const QString result = co_await testing;
            toast = result + QLatin1Char('\n') + message;
        }
        if (self && self->m_toasts)
            self->m_toasts->show(toast, {}, ToastKind::Success);
    } catch (...) {
        if (self)
            self->fail(std::current_exception());
        co_return;
    }
    if (self)
        self->end();
}

QCoro::Task<> MCPSettingsStore::test(QString client)
{
    if (!begin())
        co_return;
    m_error.reset();
    QPointer<MCPSettingsStore> self(this);
    const MCPSetupService service = m_service;
    try {
        QCoro::Task<QString> testing = service.test(client);
        const QString result = co_await testing;
        if (self && self->m_toasts)
            self->m_toasts->show(result, {}, ToastKind::Success);
    } catch (...) {
        if (self)
            self->fail(std::current_exception());
        co_return;
    }
    if (self)
        self->end();
}

void MCPSettingsStore::cancelPending()
{
    m_pending.reset();
    notify();
}

QCoro::Task<> MCPSettingsStore::confirmPending()
{
    if (!m_pending)
        co_return;
    MCPSetupPlan plan = *m_pending;
    m_pending.reset();
    notify();
    QCoro::Task<> applying = apply(std::move(plan));
    co_await applying;
}

} // namespace Orvane
