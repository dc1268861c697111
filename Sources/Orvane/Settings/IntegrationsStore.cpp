/*
 * Loads the account sources and then verifies the accounts in one coroutine, which appear() starts
 * detached and refresh() runs through the action runner.
 */
#include "Settings/IntegrationsStore.h"

#include "State/AppState.h"

namespace Orvane {

IntegrationsStore::IntegrationsStore(AppState &state, QObject *parent) : QObject(parent), m_state(&state) {}

QCoro::Task<> IntegrationsStore::loadAndVerify(QPointer<AppState> state)
{
    if (!state)
        co_return;
    Completion<> loading = state->requests().accounts().loadProviders();
    co_await loading;
    // The state can be destroyed during the await, which turns the QPointer null, so it is tested
    // again before use.
    if (!state)
        co_return;
    const Completion<> verifying = state->requests().accounts().verifyIntegrationAccounts();
    co_await verifying;
}

void IntegrationsStore::appear()
{
    Async::detach(loadAndVerify(m_state));
}

Completion<> IntegrationsStore::refresh()
{
    if (!m_state)
        return Completion<>::done();
    return m_refresh.run([state = m_state](CancellationToken) { return loadAndVerify(state); }, [] {});
}

void IntegrationsStore::verifyAgain()
{
    if (m_state)
        m_state->requests().accounts().verifyIntegrationAccounts();
}

} // namespace Orvane
