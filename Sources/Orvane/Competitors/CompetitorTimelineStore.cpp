#include "Competitors/CompetitorTimelineStore.h"

#include "State/AppState.h"
#include "Support/Completion.h"

namespace Orvane {

namespace {

QString syncKey(const AppState &state)
{
    const std::optional<SyncSummary> &sync = state.lastSync();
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
    if (weekly)
        request.since = now.toUTC().addSecs(-604800);
    return request;
}

QList<CompetitorTimelineStore::AppOption> CompetitorTimelineStore::appOptions(
    const TrackingAPI::WatchList &watchList, const QString &storefront)
{
    QList<AppOption> options;
    for (const TrackingAPI::WatchedApp &app : watchList.apps) {
        if (app.country != storefront.toUpper())
            continue;
        options.append({app.appID, app.label.value_or(QStringLiteral("App %1").arg(app.appID))});
    }
    return options;
}

CompetitorTimelineStore::CompetitorTimelineStore(AppState &state, std::optional<std::int64_t> appID, bool weekly,
                                                 Call call, QObject *parent)
    : CompetitorStore(state, std::move(call), parent), m_appID(appID), m_weekly(weekly)
{
    connect(&state, &AppState::changed, this, [this](AppState::Changes what) {
        if (what & (AppState::Change::Storefront | AppState::Change::Sync))
            reloadWhenKeyChanged();
        if (what & AppState::Change::Sync)
            markChanged(); // "Sync Now" follows the state's syncing flag
    });
}

CompetitorTimelineStore::Body CompetitorTimelineStore::body() const
{
    if (!m_events.isEmpty())
        return Body::Events;
    if (m_loading)
        return Body::Placeholder;
    return m_error ? Body::Failure : Body::Empty;
}

QString CompetitorTimelineStore::loadKey() const
{
    const AppState *app = state();
    return QStringList{QString::number(m_appID.value_or(m_selectedApp)), m_field,
                       app ? app->storefront() : QString(), app ? syncKey(*app) : QStringLiteral("0")}
        .join(u'|');
}

void CompetitorTimelineStore::setSelectedApp(std::int64_t id)
{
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
    m_active = true;
    reload();
}

void CompetitorTimelineStore::stop()
{
    m_active = false;
    m_token.cancel();
    if (m_loading) {
        m_loading = false;
        markChanged();
    }
}

void CompetitorTimelineStore::reload()
{
    if (state())
        Async::detach(load(QPointer<CompetitorTimelineStore>(this)));
}

void CompetitorTimelineStore::reloadWhenKeyChanged()
{
    if (m_active && m_loadedKey != loadKey())
        reload();
}

void CompetitorTimelineStore::viewApp(const Event &event)
{
    AppState *app = state();
    if (!app)
        return;
    if (const std::optional<std::int64_t> id = event.appID) {
        app->setDetailAppID(*id);
        return;
    }
    app->defaults()->set(QStringLiteral("competitorsTab"), JSONValue(QStringLiteral("Watchlist")));
    app->setRoute(Route(Route::Competitors));
}

QCoro::Task<> CompetitorTimelineStore::load(QPointer<CompetitorTimelineStore> self)
{
    // A retry and a changed key go the same way: the newest load is the only one that writes,
    // so an older answer finishing late never replaces a newer one.
    self->m_token.cancel();
    const CancellationToken token;
    self->m_token = token;
    ++self->m_loadsBegun;
    self->m_loadedKey = self->loadKey();
    self->m_loading = true;
    self->m_error.reset();
    self->markChanged();

    const Call call = self->call();
    const QString storefront = self->state()->storefront();
    const CompetitorsAPI::CompetitorChangesRequest asked =
        request(storefront, self->m_appID.value_or(self->m_selectedApp), self->m_field, self->m_weekly,
                QDateTime::currentDateTimeUtc());
    const bool wantsApps = self->offersAppFilter();

    std::optional<CompetitorsAPI::CompetitorChanges> changes;
    std::exception_ptr failure;
    try {
        QCoro::Task<CompetitorsAPI::CompetitorChanges> listing = CompetitorsAPI::listCompetitorChanges(call, asked);
        changes = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || token.isCancelled())
        co_return;
    if (!failure) {
        self->m_events = std::move(changes->events);
        self->markChanged();
        if (wantsApps) {
            std::optional<TrackingAPI::WatchList> watched;
            try {
                QCoro::Task<TrackingAPI::WatchList> listing = TrackingAPI::watchList(call);
                watched = co_await listing;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self || token.isCancelled())
                co_return;
            if (watched)
                self->m_apps = appOptions(*watched, storefront);
        }
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancellationError &) {
            failure = nullptr;
        } catch (...) {
        }
    }
    if (failure)
        self->m_error = failureText(failure);
    self->m_loading = false;
    self->markChanged();
}

} // namespace Orvane
