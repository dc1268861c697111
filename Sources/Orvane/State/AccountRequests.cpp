/*
 * Runs the account's requests as coroutines: it loads the data sources, checks the stored
 * integrations, and adds, verifies and completes the user's own apps. The public methods wrap
 * private coroutines in a Completion, and the results land in Connections or in the list of own
 * apps. This object may be destroyed while a coroutine waits, so each one holds a QPointer to it
 * and tests that before touching members again. A run of integration checks ends with the pending
 * apps, because these depend on the outcome of the App Store Connect check.
 */
#include "State/AccountRequests.h"

#include "EngineAPI/StoreDataAPI.h"
#include "Errors/UserFacingError.h"
#include "Integrations/IntegrationValidator.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/IntegrationProvider.h"
#include "Secrets/SecretStore.h"
#include "State/AppNavigation.h"
#include "State/Connections.h"
#include "State/EngineRequests.h"
#include "State/Models/IntegrationCheckStatus.h"

#include <QPointer>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace Orvane {

namespace {

IntegrationCheckStatus needsAttention(const std::exception_ptr &failure)
{
    return {IntegrationCheckStatus::State::NeedsAttention, std::nullopt,
            UserFacingError::ownTextOrMessage(failure)};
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
    // Nothing stored is not a failure: the integration gets the default status and no validation
    // is run.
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

    // A value the check resolved (an account, a project) replaces the stored one; the check
    // counts once the file holds it.
    IntegrationFieldMap merged = *stored;
    // Fields the check didn't resolve keep their stored values.
    for (const auto &[field, value] : result->resolvedValues)
        merged.insert_or_assign(field, value);
    try {
        QCoro::Task<> saving = store.saving(std::move(merged), provider);
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed write outweighs a successful validation: the integration then needs attention and
    // is not reported as verified.
    if (failure)
        co_return needsAttention(failure);
    co_return IntegrationCheckStatus{IntegrationCheckStatus::State::Verified, result->identity,
                                     std::nullopt};
}

// Runs one check and records it as soon as it ends, so the statuses fill in in the order the
// checks finish; the last one to end resolves `allDone`.
QCoro::Task<> recordCheck(QPointer<Connections> connections, IntegrationCredentialStore store,
                          IntegrationProvider provider, std::optional<qint64> expectedAppID,
                          std::shared_ptr<int> remaining, Completion<> allDone)
{
    IntegrationCheckStatus status;
    // Whatever the check throws becomes a status, so the countdown below is always reached; a
    // skipped decrement would leave the verification waiting forever.
    try {
        status = co_await checkIntegration(store, provider, expectedAppID);
    } catch (...) {
        status = needsAttention(std::current_exception());
    }
    if (connections) {
        // The map is read after the check has ended, with no wait before it is written back. A
        // copy taken earlier would wipe out the results of checks that finished in between.
        std::map<QString, IntegrationCheckStatus> checks = connections->integrationChecks();
        checks.insert_or_assign(provider.id(), status);
        connections->setIntegrationChecks(std::move(checks));
        if (provider == IntegrationProvider::asc)
            connections->setAscConnected(status.state == IntegrationCheckStatus::State::Verified);
    }
    // Counts down even when Connections is gone. With four checks the count goes 3, 2, 1, 0 and
    // the fourth resolves. It is a plain int, which relies on the checks resuming on one thread.
    if (--*remaining == 0)
        allDone.resolve();
}

} // namespace

// The requests, the navigation and the connections are held by reference and not owned, so they
// must outlive this object.
AccountRequests::AccountRequests(EngineRequests &requests, AppNavigation &navigation,
                                 Connections &connections, OwnApps apps, bool tour, QObject *parent)
    : QObject(parent), m_requests(requests), m_navigation(navigation), m_connections(connections),
      m_apps(std::move(apps)), m_tour(tour)
{
}

// MARK: Data sources and integration checks

Completion<> AccountRequests::loadProviders()
{
    return Async::completionOf(readProviders());
}

QCoro::Task<> AccountRequests::readProviders()
{
    QPointer<AccountRequests> self(this);
    m_connections.setProvidersLoading(true);
    std::optional<StoreDataAPI::DataCapabilities> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<StoreDataAPI::DataCapabilities> asking = m_requests.call(
            StoreDataAPI::dataCapabilities, StoreDataAPI::DataCapabilitiesRequest{});
        answer = co_await asking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    Connections &connections = self->m_connections;
    // On failure the providers loaded earlier stay in place next to the error; a success replaces
    // them and clears the error. Without a failure the answer is set, so it can be dereferenced
    // below.
    if (failure) {
        connections.setProvidersError(UserFacingError::ownTextOrMessage(failure));
        connections.setProvidersLoading(false);
        co_return;
    }
    connections.setProviders(std::move(answer->connections));
    connections.setProvidersError(std::nullopt);
    connections.setProvidersLoading(false);
}

Completion<> AccountRequests::verifyIntegrationAccounts()
{
    return Async::completionOf(verifyingIntegrationAccounts());
}

QCoro::Task<> AccountRequests::verifyingIntegrationAccounts()
{
    if (m_tour)
        co_return;
    // Calls during a run are merged into one flag: three of them lead to a single further run.
    // Their own completion doesn't wait for that run.
    if (m_connections.integrationChecksLoading()) {
        m_connections.setIntegrationVerificationPending(true);
        co_return;
    }
    QPointer<AccountRequests> self(this);
    m_connections.setIntegrationChecksLoading(true);

    // The secret file's lock may wait on the agent for seconds: a resolved value is written on
    // the secrets' writer, and its check awaits the write.
    const IntegrationCredentialStore store = IntegrationCredentialStore::savingLater(SecretStore());
    // A pending app is not yet known to belong to the account, so it cannot be what the
    // account must reach.
    const std::optional<std::int64_t> selectedID = m_apps.selected();
    const QList<SavedApp> apps = m_apps.list();
    const auto selected =
        std::find_if(apps.cbegin(), apps.cend(), [&selectedID](const SavedApp &app) {
            return selectedID && app.id == *selectedID;
        });
    // With app 42 selected, the expected ID is 42 unless its list entry is marked unverified; a
    // selected app missing from the list still counts. With no selection there is no expectation.
    std::optional<qint64> expectedAppID;
    if (!(selected != apps.cend() && selected->unverified == true) && selectedID)
        expectedAppID = *selectedID;

    const auto &providers = IntegrationProvider::allCases();
    // The full count is set before the first check starts, so a check that ends at once can't
    // bring it to zero early.
    auto remaining = std::make_shared<int>(int(providers.size()));
    Completion<> allDone;
    // The detached checks can outlive this object, so they get their own guarded pointer to
    // Connections and none to this.
    const QPointer<Connections> connections(&m_connections);
    for (IntegrationProvider provider : providers) {
        const std::optional<qint64> expected =
            provider == IntegrationProvider::asc ? expectedAppID : std::nullopt;
        Async::detach(recordCheck(connections, store, provider, expected, remaining, allDone));
    }
    co_await allDone;
    if (!self)
        co_return;
    // Must follow the checks, since it reads the connected flag that one of them records. The
    // loading flag stays on meanwhile, so a call arriving in this phase is deferred too.
    co_await self->verifyingPendingApps();
    if (!self)
        co_return;

    self->m_connections.setIntegrationChecksLoading(false);
    if (self->m_connections.integrationVerificationPending()) {
        // Both flags are cleared before the new run is posted; with the loading flag still on,
        // that run would only mark itself as pending again. Posting lets this coroutine finish
        // first.
        self->m_connections.setIntegrationVerificationPending(false);
        Async::post([self] {
            if (self)
                self->verifyIntegrationAccounts();
        });
    }
}

// MARK: Own apps

Completion<> AccountRequests::addMyApp(std::int64_t id)
{
    return Async::completionOf(addingMyApp(id));
}

QCoro::Task<> AccountRequests::addingMyApp(std::int64_t id)
{
    QPointer<AccountRequests> self(this);
    QCoro::Task<StoreDataAPI::Ownership> verifying =
        m_requests.call(StoreDataAPI::verifyOwnership, {id});
    const StoreDataAPI::Ownership ownership = co_await verifying;
    // Ownership is settled before the listing is requested, and every failure here is thrown
    // instead of being recorded in Connections.
    if (!ownership.owned) {
        throw AppOwnershipError(ownership.message.value_or(
            QStringLiteral("App %1 isn't in your App Store Connect account.").arg(id)));
    }
    if (!self)
        co_return;

    // Copied before the wait, so the error below names the storefront that was really asked, even
    // if the user switches meanwhile.
    const QString country = self->m_navigation.storefront();
    QCoro::Task<StoreDataAPI::AppDetails> describing =
        self->m_requests.call(StoreDataAPI::appDetails, {id, country, false});
    const StoreDataAPI::AppDetails details = co_await describing;
    // Adding nothing and calling it done would leave the user looking for an app that never
    // arrives.
    if (!details.found) {
        throw OrvaneError(QStringLiteral("The App Store gave no listing for app %1 in the %2 "
                                         "storefront, so it wasn't added. Check the app ID "
                                         "and the storefront, then try again.")
                              .arg(id)
                              .arg(country));
    }
    if (!self)
        co_return;
    SavedApp saved;
    saved.id = id;
    saved.name = details.name.value_or(QStringLiteral("App %1").arg(id));
    saved.developer = details.developer.value_or(QString());
    saved.icon = details.icon;
    self->m_apps.add(std::move(saved));
}

// Works on the list as it is now, not on a caller's snapshot, so edits made during a request
// survive. If the app was removed in the meantime, nothing is written.
void AccountRequests::changeApp(std::int64_t id, const std::function<void(SavedApp &)> &change)
{
    QList<SavedApp> apps = m_apps.list();
    auto found =
        std::find_if(apps.begin(), apps.end(), [id](const SavedApp &app) { return app.id == id; });
    if (found == apps.end())
        return;
    change(*found);
    m_apps.replace(std::move(apps));
}

Completion<> AccountRequests::verifyPendingApps()
{
    return Async::completionOf(verifyingPendingApps());
}

QCoro::Task<> AccountRequests::verifyingPendingApps()
{
    if (m_connections.ascConnected() != true)
        co_return;
    QPointer<AccountRequests> self(this);
    // The list can change during each wait, so the loop runs over a copy. The apps are asked about
    // one after the other.
    const QList<SavedApp> snapshot = m_apps.list();
    for (const SavedApp &app : snapshot) {
        if (app.unverified != true)
            continue;
        std::optional<StoreDataAPI::Ownership> answer;
        try {
            QCoro::Task<StoreDataAPI::Ownership> verifying =
                self->m_requests.call(StoreDataAPI::verifyOwnership, {app.id});
            answer = co_await verifying;
        } catch (...) {
            // Stays pending; the next check pass asks again.
        }
        if (!self)
            co_return;
        // A failed request and a "not owned" answer both leave the app pending; the mark is
        // removed only on confirmed ownership.
        if (answer && answer->owned)
            self->changeApp(app.id, [](SavedApp &entry) { entry.unverified.reset(); });
    }
}

Completion<> AccountRequests::refreshMissingIcons()
{
    return Async::completionOf(refreshingMissingIcons());
}

QCoro::Task<> AccountRequests::refreshingMissingIcons()
{
    QPointer<AccountRequests> self(this);
    const QList<SavedApp> snapshot = m_apps.list();
    for (const SavedApp &app : snapshot) {
        // Once this object is gone, the remaining apps are passed over without a request.
        if (app.icon || !self)
            continue;
        std::optional<QString> icon;
        try {
            QCoro::Task<StoreDataAPI::AppDetails> describing = self->m_requests.call(
                StoreDataAPI::appDetails, {app.id, self->m_navigation.storefront(), false});
            const StoreDataAPI::AppDetails details = co_await describing;
            icon = details.icon;
        } catch (...) {
            // Tried again at the next start.
        }
        // A listing without an icon changes nothing, so the app still counts as missing one on a
        // later call.
        if (self && icon)
            self->changeApp(app.id, [&icon](SavedApp &entry) { entry.icon = icon; });
    }
}

} // namespace Orvane
