// The user's own apps that need the engine (ownership, listings, icons).
#include "State/AppState.h"

#include "EngineAPI/StoreDataAPI.h"

namespace Orvane {

// Ownership is confirmed first, then the listing is fetched, and only then is the app stored, so a
// failure in either request throws with the list of apps unchanged.
QCoro::Task<> AppState::addMyApp(std::int64_t id)
{
    // The guard turns null if this state is destroyed while a request is awaited, so it is tested
    // after each wait before a member is touched again. The throws may come before that test
    // because they use only locals.
    QPointer<AppState> self(this);
    QCoro::Task<StoreDataAPI::Ownership> verifying =
        requests().call(StoreDataAPI::verifyOwnership, {id});
    const StoreDataAPI::Ownership ownership = co_await verifying;
    if (!ownership.owned) {
        throw AppOwnershipError(ownership.message.value_or(
            QStringLiteral("App %1 isn't in your App Store Connect account.").arg(id)));
    }
    if (!self)
        co_return;

    const QString country = navigation().storefront();
    QCoro::Task<StoreDataAPI::AppDetails> describing =
        requests().call(StoreDataAPI::appDetails, {id, country, false});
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
    // This picks the overload that takes a SavedApp, so it is not a recursive call.
    addMyApp(std::move(saved));
}

void AppState::setSavedApp(std::int64_t id, const std::function<void(SavedApp &)> &change)
{
    // The change is made on a copy and handed over whole through setMyApps. An id that is not in
    // the list returns early, and setMyApps is then not called.
    QList<SavedApp> apps = m_myApps;
    auto found = std::find_if(apps.begin(), apps.end(),
                              [id](const SavedApp &app) { return app.id == id; });
    if (found == apps.end())
        return;
    change(*found);
    setMyApps(std::move(apps));
}

QCoro::Task<> AppState::verifyPendingApps()
{
    // recordCheck sets this flag from the outcome of the asc check, so nothing is asked until that
    // check has passed.
    if (connections().ascConnected() != true)
        co_return;
    QPointer<AppState> self(this);
    // The loop needs its own copy: setSavedApp replaces m_myApps during the loop, and the state
    // itself may go away during a wait while `app` is still in use.
    const QList<SavedApp> snapshot = m_myApps;
    for (const SavedApp &app : snapshot) {
        if (app.unverified != true)
            continue;
        std::optional<StoreDataAPI::Ownership> answer;
        try {
            QCoro::Task<StoreDataAPI::Ownership> verifying =
                self->requests().call(StoreDataAPI::verifyOwnership, {app.id});
            answer = co_await verifying;
        } catch (...) {
            // Stays pending; the next check pass asks again.
        }
        if (!self)
            co_return;
        // Only a positive answer clears the mark; a refusal or a failed request leaves it set.
        // setSavedApp looks the id up again, so an app removed during the wait is not brought
        // back.
        if (answer && answer->owned)
            self->setSavedApp(app.id, [](SavedApp &entry) { entry.unverified.reset(); });
    }
}

QCoro::Task<> AppState::refreshMissingIcons(QPointer<AppState> state)
{
    if (!state)
        co_return;
    const QList<SavedApp> snapshot = state->m_myApps;
    for (const SavedApp &app : snapshot) {
        // Once the state is gone, the remaining apps are passed over without another request.
        if (app.icon || !state)
            continue;
        std::optional<QString> icon;
        try {
            QCoro::Task<StoreDataAPI::AppDetails> describing =
                state->requests().call(StoreDataAPI::appDetails, {app.id, state->navigation().storefront(), false});
            const StoreDataAPI::AppDetails details = co_await describing;
            icon = details.icon;
        } catch (...) {
            // Tried again at the next start.
        }
        // A listing without an icon changes nothing. Capturing `icon` by reference is fine because
        // setSavedApp runs the change before it returns.
        if (state && icon)
            state->setSavedApp(app.id, [&icon](SavedApp &entry) { entry.icon = icon; });
    }
}

} // namespace Orvane
