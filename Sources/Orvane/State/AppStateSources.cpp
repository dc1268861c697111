// The engine's data sources and the live checks of the integration accounts' credentials.
#include "State/AppState.h"

#include "EngineAPI/StoreDataAPI.h"
#include "Errors/UserFacingError.h"
#include "Integrations/IntegrationValidator.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/IntegrationProvider.h"
#include "Support/Completion.h"

#include <memory>
#include <utility>

namespace Orvane {

namespace {

// The result carries no identity, only the text taken from the failure.
IntegrationCheckStatus needsAttention(const std::exception_ptr &failure)
{
    return {IntegrationCheckStatus::State::NeedsAttention, std::nullopt, UserFacingError::ownTextOrMessage(failure)};
}

// One integration's check; touches no state, so the four run side by side.
QCoro::Task<IntegrationCheckStatus> checkIntegration(IntegrationCredentialStore store,
                                                     IntegrationProvider provider,
                                                     std::optional<qint64> expectedAppID)
{
    std::optional<IntegrationFieldMap> stored;
    try {
        stored = store.load(provider);
    } catch (...) {
        co_return needsAttention(std::current_exception());
    }
    // Missing credentials are not a failure: the default status is returned and the validator is
    // not run.
    if (!stored)
        co_return IntegrationCheckStatus{};

    std::optional<IntegrationCheckResult> result;
    std::exception_ptr failure;
    try {
        const IntegrationValidator validator;
        result = co_await validator.validate(*stored, provider, expectedAppID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return needsAttention(failure);

    // A value the check resolved (an account, a project) replaces the stored one.
    IntegrationFieldMap merged = *stored;
    // Fields the check did not resolve keep their stored values: stored a=1, b=2 with resolved b=3
    // is saved as a=1, b=3.
    for (const auto &[field, value] : result->resolvedValues)
        merged.insert_or_assign(field, value);
    // A failed save turns the result into one that needs attention, even though the credentials
    // themselves passed the check.
    try {
        store.save(merged, provider);
    } catch (...) {
        co_return needsAttention(std::current_exception());
    }
    co_return IntegrationCheckStatus{IntegrationCheckStatus::State::Verified, result->identity,
                                     std::nullopt};
}

// Runs one check and records it in the state as soon as it ends, so the statuses fill in in
// the order the checks finish; the last one to end resolves `allDone`.
QCoro::Task<> recordCheck(QPointer<AppState> state, IntegrationCredentialStore store,
                          IntegrationProvider provider, std::optional<qint64> expectedAppID,
                          std::shared_ptr<int> remaining, Completion<> allDone)
{
    IntegrationCheckStatus status;
    // Nothing thrown by the check may skip the countdown below: the count would then never reach
    // zero, and verifyIntegrationAccounts would wait on `allDone` forever.
    try {
        status = co_await checkIntegration(store, provider, expectedAppID);
    } catch (...) {
        status = needsAttention(std::current_exception());
    }
    if (state) {
        // The map is read, changed and written back with no co_await in between, so another check
        // that finishes meanwhile cannot have its entry overwritten by an older copy.
        std::map<QString, IntegrationCheckStatus> checks = state->connections().integrationChecks();
        checks.insert_or_assign(provider.id(), status);
        state->connections().setIntegrationChecks(std::move(checks));
        if (provider == IntegrationProvider::asc)
            state->connections().setAscConnected(status.state ==
                                                 IntegrationCheckStatus::State::Verified);
    }
    // The countdown stands outside the state test, so it also runs after the state is gone.
    // Starting from 4, the checks leave 3, 2, 1 and 0, and only the last one resolves.
    if (--*remaining == 0)
        allDone.resolve();
}

} // namespace

Completion<> AppState::loadProviders()
{
    return Async::completionOf(readProviders());
}

QCoro::Task<> AppState::readProviders()
{
    QPointer<AppState> self(this);
    connections().setProvidersLoading(true);
    std::optional<StoreDataAPI::DataCapabilities> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<StoreDataAPI::DataCapabilities> asking =
            requests().call(StoreDataAPI::dataCapabilities, StoreDataAPI::DataCapabilitiesRequest{});
        answer = co_await asking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The providers from an earlier successful read stay in place; only the error is set, and
        // the loading flag is cleared on this path too.
        connections().setProvidersError(UserFacingError::ownTextOrMessage(failure));
        connections().setProvidersLoading(false);
        co_return;
    }
    connections().setProviders(std::move(answer->connections));
    connections().setProvidersError(std::nullopt);
    connections().setProvidersLoading(false);
}

QCoro::Task<> AppState::verifyIntegrationAccounts()
{
    if (m_demo)
        co_return;
    // A request that arrives during a run only leaves a mark. However many arrive, they lead to
    // one further run, started when the current one ends.
    if (connections().integrationChecksLoading()) {
        connections().setIntegrationVerificationPending(true);
        co_return;
    }
    QPointer<AppState> self(this);
    connections().setIntegrationChecksLoading(true);

    const IntegrationCredentialStore store = IntegrationCredentialStore::shared();
    // A pending app is not yet known to belong to the account, so it cannot be what the
    // account must reach.
    const std::optional<SavedApp> selected = selectedApp();
    std::optional<qint64> expectedAppID;
    // With app 42 selected and verified, 42 is expected; if 42 is still pending, or nothing is
    // selected, no app is expected.
    if (!(selected && selected->unverified == true) && m_selectedAppID)
        expectedAppID = *m_selectedAppID;

    const auto &providers = IntegrationProvider::allCases();
    // The count is complete before the first check starts, so a check that ends at once cannot
    // bring it to zero early. Shared ownership keeps it alive until the last check is done with
    // it.
    auto remaining = std::make_shared<int>(int(providers.size()));
    Completion<> allDone;
    for (IntegrationProvider provider : providers) {
        // Only the asc account is tied to the selected app; the other providers are checked
        // without one.
        const std::optional<qint64> expected =
            provider == IntegrationProvider::asc ? expectedAppID : std::nullopt;
        Async::detach(recordCheck(self, store, provider, expected, remaining, allDone));
    }
    co_await allDone;
    if (!self)
        co_return;
    // This has to follow the checks, since it returns at once unless the asc check has marked the
    // account as connected. The loading flag is still set here, so a request arriving now is
    // queued as well.
    co_await self->verifyPendingApps();
    if (!self)
        co_return;

    // Loading must be cleared before the next run is posted, or that run would take the early
    // return above and only mark itself as pending again.
    connections().setIntegrationChecksLoading(false);
    if (connections().integrationVerificationPending()) {
        connections().setIntegrationVerificationPending(false);
        // The new run starts from the event loop, after this one has returned, so the state may be
        // gone by then and is tested once more.
        Async::post([self] {
            if (self)
                Async::detach(self->verifyIntegrationAccounts());
        });
    }
}

} // namespace Orvane
