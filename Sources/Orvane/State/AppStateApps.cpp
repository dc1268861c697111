// The user's own apps that need the engine (ownership, listings, icons) and the competitors of
// the watch list.
#include "State/AppState.h"

#include "EngineAPI/StoreDataAPI.h"
#include "EngineAPI/TrackingAPI.h"

namespace Orvane {

QCoro::Task<> AppState::addMyApp(std::int64_t id)
{
    QPointer<AppState> self(this);
    QCoro::Task<StoreDataAPI::Ownership> verifying =
        StoreDataAPI::verifyOwnership(gateway().engineCaller(), {id});
    const StoreDataAPI::Ownership ownership = co_await verifying;
    if (!ownership.owned) {
        throw AppOwnershipError(ownership.message.value_or(
            QStringLiteral("App %1 isn't in your App Store Connect account.").arg(id)));
    }
    if (!self)
        co_return;

    const QString country = navigation().storefront();
    QCoro::Task<StoreDataAPI::AppDetails> describing =
        StoreDataAPI::appDetails(gateway().engineCaller(), {id, country, false});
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
    addMyApp(std::move(saved));
}

void AppState::setSavedApp(std::int64_t id, const std::function<void(SavedApp &)> &change)
{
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
    if (connections().ascConnected() != true)
        co_return;
    QPointer<AppState> self(this);
    const QList<SavedApp> snapshot = m_myApps;
    for (const SavedApp &app : snapshot) {
        if (app.unverified != true)
            continue;
        std::optional<StoreDataAPI::Ownership> answer;
        try {
            QCoro::Task<StoreDataAPI::Ownership> verifying =
                StoreDataAPI::verifyOwnership(self->gateway().engineCaller(), {app.id});
            answer = co_await verifying;
        } catch (...) {
            // Stays pending; the next check pass asks again.
        }
        if (!self)
            co_return;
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
        if (app.icon || !state)
            continue;
        std::optional<QString> icon;
        try {
            QCoro::Task<StoreDataAPI::AppDetails> describing = StoreDataAPI::appDetails(
                state->gateway().engineCaller(), {app.id, state->navigation().storefront(), false});
            const StoreDataAPI::AppDetails details = co_await describing;
            icon = details.icon;
        } catch (...) {
            // Tried again at the next start.
        }
        if (state && icon)
            state->setSavedApp(app.id, [&icon](SavedApp &entry) { entry.icon = icon; });
    }
}

QCoro::Task<> AppState::addCompetitor(std::int64_t id)
{
    QPointer<AppState> self(this);
    const QString country = navigation().storefront();
    // An id the store does not know fails here, before it reaches the watch list.
    QCoro::Task<StoreDataAPI::AppDetails> describing =
        StoreDataAPI::appDetails(gateway().engineCaller(), {id, country, false});
    co_await describing;
    if (!self)
        co_return;
    // Watched in the storefront it was looked up in, even if the user switched meanwhile.
    QCoro::Task<TrackingAPI::WatchAdded> adding = TrackingAPI::watchAdd(
        self->gateway().engineCaller(), TrackingAPI::WatchTarget::app(id, country));
    co_await adding;
}

QCoro::Task<> AppState::removeCompetitor(std::int64_t id)
{
    QCoro::Task<> removing = TrackingAPI::watchRemove(
        gateway().engineCaller(), TrackingAPI::WatchTarget::app(id, navigation().storefront()));
    co_await removing;
}

QCoro::Task<QList<std::int64_t>> AppState::competitorIDs()
{
    QPointer<AppState> self(this);
    const QString storefront = this->navigation().storefront();
    QCoro::Task<TrackingAPI::WatchList> listing = TrackingAPI::watchList(gateway().engineCaller());
    const TrackingAPI::WatchList list = co_await listing;
    if (!self)
        co_return {};
    co_return list.appsIn(storefront);
}

QCoro::Task<QList<AppRow>> AppState::appRows(QList<std::int64_t> ids)
{
    QCoro::Task<StoreDataAPI::ComparedApps> reading = StoreDataAPI::appRows(
        gateway().engineCaller(), {std::move(ids), navigation().storefront()});
    const StoreDataAPI::ComparedApps found = co_await reading;
    co_return found.apps;
}

} // namespace Orvane
