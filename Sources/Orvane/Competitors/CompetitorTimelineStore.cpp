/*
 * Loads the recorded listing changes for one combination of app, field, storefront and last sync,
 * and keeps the latest answer for the view. Setters and state signals compare the present key with
 * the loader's and begin a new load when they differ, provided the store is active. A change of
 * the watch list is not part of the key and reloads directly. The load itself is a static
 * coroutine that returns its results, and the store's members are written in the completion
 * callback.
 */
#include "Competitors/CompetitorTimelineStore.h"

#include "State/AppState.h"
#include "Support/Completion.h"

namespace Orvane {

namespace {

// A sync at 1700000000123 milliseconds gives "1700000000.123", and no sync yet gives "0", so the
// first sync also changes the key.
QString syncKey(const AppState &state)
{
    const std::optional<SyncSummary> &sync = state.sync().lastSync();
    // Fractions included: two syncs within one second are still two syncs.
    return sync ? QString::number(double(sync->date.toMSecsSinceEpoch()) / 1000.0, 'f', 3)
                : QStringLiteral("0");
}

} // namespace

const QStringList &CompetitorTimelineStore::fields()
{
    static const QStringList keys{
        "name",      "subtitle", "description", "release_notes", "screenshots", "ipad_screenshots", "icon",
        "price",     "iap",      "languages",   "developer",     "category",    "currency",         "version",
    };
    return keys;
}

CompetitorsAPI::CompetitorChangesRequest CompetitorTimelineStore::request(const QString &storefront, std::int64_t app,
                                                                         const QString &field, bool weekly,
                                                                         const QDateTime &now)
{
    CompetitorsAPI::CompetitorChangesRequest request{storefront, weekly ? weeklyLimit : fullLimit, app, field,
                                                     std::nullopt};
    // 604800 seconds are seven days, counted back from `now` and not from the start of a calendar
    // week.
    if (weekly)
        request.since = now.toUTC().addSecs(-604800);
    return request;
}

QList<CompetitorTimelineStore::AppOption> CompetitorTimelineStore::appOptions(
    const TrackingAPI::WatchList &watchList, const QString &storefront)
{
    QList<AppOption> options;
    for (const TrackingAPI::WatchedApp &app : watchList.apps) {
        // The storefront is raised to upper case but the app's country is taken as it is, so "us"
        // finds "US". An app 42 without a label is offered as "App 42".
        if (app.country != storefront.toUpper())
            continue;
        options.append({app.appID, app.label.value_or(QStringLiteral("App %1").arg(app.appID))});
    }
    return options;
}

CompetitorTimelineStore::CompetitorTimelineStore(AppState &state, std::optional<std::int64_t> appID, bool weekly,
                                                 QObject *parent)
    : CompetitorStore(state, parent), m_appID(appID), m_weekly(weekly)
{
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] { reloadWhenKeyChanged(); });
    connect(&state.sync(), &SyncService::statusChanged, this, [this] {
        // Status changes also arrive while a sync is running; the key differs only once the last
        // sync's date does, so the others cause no load.
        reloadWhenKeyChanged();
        markChanged(); // "Sync Now" follows the state's syncing flag
    });
    // A competitor added or removed elsewhere changes the app filter and whose changes show.
    connect(&state.requests(), &EngineRequests::competitorsChanged, this, [this](const WatchListChange &change) {
        const AppState *app = this->state();
        if (m_active && app && change.changesAppsIn(app->navigation().storefront()))
            reload();
    });
}

CompetitorTimelineStore::Body CompetitorTimelineStore::body() const
{
    // Events come first, so a reload or a failure never hides rows already received. Placeholder
    // and failure appear only while there is nothing else to show.
    if (!m_events.isEmpty())
        return Body::Events;
    if (loading())
        return Body::Placeholder;
    return error() ? Body::Failure : Body::Empty;
}

QString CompetitorTimelineStore::loadKey() const
{
    const AppState *app = state();
    // The same four parts as `key()`, in the same order, as text; a part added to one belongs in
    // the other.
    return QStringList{QString::number(m_appID.value_or(m_selectedApp)), m_field,
                       app ? app->navigation().storefront() : QString(),
                       app ? syncKey(*app) : QStringLiteral("0")}
        .join(u'|');
}

void CompetitorTimelineStore::setSelectedApp(std::int64_t id)
{
    // Picking the same app again costs neither a redraw nor a load. With an app given at
    // construction the selection does not enter the key, so a change redraws without loading.
    if (id == m_selectedApp)
        return;
    m_selectedApp = id;
    markChanged();
    reloadWhenKeyChanged();
}

void CompetitorTimelineStore::setField(const QString &field)
{
    if (field == m_field)
        return;
    m_field = field;
    markChanged();
    reloadWhenKeyChanged();
}

void CompetitorTimelineStore::start()
{
    // Loads even when the key is unchanged, which also catches up on changes that were ignored
    // while the store was inactive.
    m_active = true;
    reload();
}

void CompetitorTimelineStore::stop()
{
    m_active = false;
    m_loader.cancel();
}

void CompetitorTimelineStore::reload()
{
    if (!state())
        return;
    // A retry and a changed key go the same way: the newest load is the only one that writes,
    // so an older answer finishing late never replaces a newer one.
    ++m_loadsBegun;
    // The loading lambda captures copies and not `this`, since the coroutine must not depend on
    // the store while it is suspended.
    m_loader.run(
        key(),
        [call = call(), shared = sharedRequests(), weekly = m_weekly,
         wantsApps = offersAppFilter()](Key key, CancellationToken) {
            return load(call, shared, key, weekly, wantsApps);
        },
        [this](Loaded loaded) {
            m_events = std::move(loaded.events);
            // Without a new list the earlier filter options stay. A watch list failure is reported
            // after the events are stored, so they show beside the error.
            if (loaded.apps)
                m_apps = *loaded.apps;
            if (loaded.watchListFailure)
                m_loader.report(loaded.watchListFailure);
        });
}

void CompetitorTimelineStore::reloadWhenKeyChanged()
{
    if (m_active && m_loader.key() != key())
        reload();
}

void CompetitorTimelineStore::viewApp(const Event &event)
{
    AppState *app = state();
    if (!app)
        return;
    // An event without an app id has no details to open, so the competitors page is opened on its
    // watch list instead.
    if (const std::optional<std::int64_t> id = event.appID) {
        app->navigation().setDetailAppID(*id);
        return;
    }
    app->defaults()->set(QStringLiteral("competitorsTab"), JSONValue(QStringLiteral("Watchlist")));
    app->navigation().setRoute(Route(Route::Competitors));
}

CompetitorTimelineStore::Key CompetitorTimelineStore::key() const
{
    const AppState *app = state();
    return {m_appID.value_or(m_selectedApp), m_field,
            app ? app->navigation().storefront() : QString(),
            app ? syncKey(*app) : QStringLiteral("0")};
}

QCoro::Task<CompetitorTimelineStore::Loaded>
CompetitorTimelineStore::load(Ref call, QPointer<EngineRequests> shared, Key key, bool weekly,
                              bool wantsApps)
{
    const CompetitorsAPI::CompetitorChangesRequest asked =
        request(key.storefront, key.app, key.field, weekly, QDateTime::currentDateTimeUtc());
    QCoro::Task<CompetitorsAPI::CompetitorChanges> listing =
        call.call(CompetitorsAPI::listCompetitorChanges, asked);
    // A failure here ends the whole load. The watch list is asked for only after the events have
    // arrived, and its failure is carried in the result instead.
    CompetitorsAPI::CompetitorChanges changes = co_await std::move(listing);
    Loaded out;
    out.events = std::move(changes.events);
    if (!wantsApps)
        co_return out;
    try {
        // The owner's read, shared with every store that asks in the same turn; once the owner
        // is gone with its state, nobody wants the answer.
        if (!shared)
            throw CancellationError();
        QCoro::Task<TrackingAPI::WatchList> watching = shared->watchList();
        const TrackingAPI::WatchList watched = co_await watching;
        out.apps = appOptions(watched, key.storefront);
    } catch (const CancellationError &) {
        // Passed on so that a dropped load is not mistaken for a failed watch list.
        throw;
    } catch (...) {
        out.watchListFailure = std::current_exception();
    }
    co_return out;
}

} // namespace Orvane
