/*
 * Keeps the candidate list and alert threshold, loads both through one loader and carries out the
 * user's actions. start() and stop() bracket the time the view is shown; in between, a new
 * storefront or sync date causes a reload. An action marks its app busy, calls the engine and
 * removes the candidate, and Watch also reloads before busy is cleared. After each wait perform()
 * checks its QPointer again, since the store may have been destroyed.
 */
#include "Competitors/NewCompetitorsStore.h"

#include "State/AppState.h"
#include "Support/Completion.h"

namespace Orvane {

NewCompetitorsStore::NewCompetitorsStore(AppState &state, std::optional<Preview> preview, QObject *parent)
    : CompetitorStore(state, parent), m_preview(preview.has_value())
{
    if (preview) {
        m_candidates = preview->candidates;
        m_threshold = preview->threshold;
        // Leaves before the connections are made, so no sync or storefront change can reach a
        // preview.
        return;
    }
    // A status change need not mean a finished sync, so the keys are compared first. While
    // inactive nothing is read, because start() reloads anyway.
    const auto reread = [this] {
        if (m_active && m_loader.key() != key())
            reload();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state.sync(), &SyncService::statusChanged, this, reread);
}

// The order matters: candidates come first, so rows already listed stay through a reload and even
// through its failure. Loading, failure and empty count only for an empty list.
NewCompetitorsStore::Body NewCompetitorsStore::body() const
{
    if (!m_candidates.isEmpty())
        return Body::Candidates;
    if (loading())
        return Body::Placeholder;
    return error() ? Body::Failure : Body::Empty;
}

QString NewCompetitorsStore::loadKey() const
{
    const AppState *app = state();
    if (!app)
        return {};
    const std::optional<SyncSummary> &sync = app->sync().lastSync();
    // The sync date is in seconds with three decimals: 1700000000250 ms with storefront "us" gives
    // "us|1700000000.250", and "us|0" before any sync.
    return app->navigation().storefront() + u'|' +
           (sync ? QString::number(double(sync->date.toMSecsSinceEpoch()) / 1000.0, 'f', 3)
                 : QStringLiteral("0"));
}

void NewCompetitorsStore::start()
{
    if (m_preview)
        return;
    m_active = true;
    reload();
}

void NewCompetitorsStore::stop()
{
    m_active = false;
    m_loader.cancel();
}

void NewCompetitorsStore::reload()
{
    if (!m_preview && state())
        load();
}

Completion<> NewCompetitorsStore::act(Candidate candidate, Action action)
{
    return Async::completionOf(perform(QPointer<NewCompetitorsStore>(this), std::move(candidate), std::move(action)));
}

void NewCompetitorsStore::viewApp(const Candidate &candidate)
{
    if (AppState *app = state())
        app->navigation().setDetailAppID(candidate.appID.value_or(0));
}

NewCompetitorsStore::Key NewCompetitorsStore::key() const
{
    const AppState *app = state();
    if (!app)
        return {};
    const std::optional<SyncSummary> &sync = app->sync().lastSync();
    return {app->navigation().storefront(), sync ? std::optional(sync->date) : std::nullopt};
}

Completion<> NewCompetitorsStore::load()
{
    return m_loader.run(
        key(),
        [call = call()](Key key, CancellationToken token) -> QCoro::Task<CompetitorsAPI::NewCompetitors> {
            const CompetitorsAPI::NewCompetitorsRequest request{key.storefront, shown};
            QCoro::Task<CompetitorsAPI::NewCompetitors> listing =
                call.call(CompetitorsAPI::listNewCompetitors, request, token);
            co_return co_await std::move(listing);
        },
        [this](CompetitorsAPI::NewCompetitors answer) {
            m_candidates = std::move(answer.candidates);
            m_threshold = answer.alertThreshold.value_or(defaultThreshold);
        });
}

QCoro::Task<> NewCompetitorsStore::perform(QPointer<NewCompetitorsStore> self, Candidate candidate, Action action)
{
    if (!self || self->m_preview)
        co_return;
    const std::optional<std::int64_t> id = candidate.appID;
    if (!id)
        co_return;
    // Set and announced before the first wait, so the card can show the action as running.
    self->m_busy = id;
    self->markChanged();

    const Ref call = self->call();
    const CompetitorsAPI::NewCompetitorActionRequest request{
        *id, candidate.country.value_or(self->state()->navigation().storefront()), action};
    // The exception is kept so that one check of self below covers both outcomes before the store
    // is touched.
    std::exception_ptr failure;
    try {
        QCoro::Task<> acting = call.write(CompetitorsAPI::newCompetitorAction, request);
        co_await std::move(acting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        self->m_loader.report(failure);
    } else {
        // Matches by app id, so every entry of that app goes, whatever its identity. After a
        // failure the list is left alone.
        self->m_candidates.removeIf([&](const Candidate &c) { return c.appID == id; });
        if (action == Action::Watch) {
            // Shows the shortened list at once; busy stays set until the reload has ended.
            self->markChanged();
            const Completion<> loaded = self->load();
            co_await loaded;
            if (!self)
                co_return;
        }
    }
    self->m_busy.reset();
    self->markChanged();
}

} // namespace Orvane
