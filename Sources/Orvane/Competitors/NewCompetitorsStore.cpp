#include "Competitors/NewCompetitorsStore.h"

#include "State/AppState.h"
#include "Support/Completion.h"

namespace Orvane {

NewCompetitorsStore::NewCompetitorsStore(AppState &state, std::optional<Preview> preview, Call call, QObject *parent)
    : CompetitorStore(state, std::move(call), parent), m_preview(preview.has_value())
{
    if (preview) {
        m_candidates = preview->candidates;
        m_threshold = preview->threshold;
        return;
    }
    connect(&state, &AppState::changed, this, [this](AppState::Changes what) {
        if (m_active && (what & (AppState::Change::Storefront | AppState::Change::Sync))
            && m_loadedKey != loadKey())
            reload();
    });
}

NewCompetitorsStore::Body NewCompetitorsStore::body() const
{
    if (!m_candidates.isEmpty())
        return Body::Candidates;
    if (m_loading)
        return Body::Placeholder;
    return m_error ? Body::Failure : Body::Empty;
}

QString NewCompetitorsStore::loadKey() const
{
    const AppState *app = state();
    if (!app)
        return {};
    const std::optional<SyncSummary> &sync = app->lastSync();
    return app->storefront() + u'|'
           + (sync ? QString::number(double(sync->date.toMSecsSinceEpoch()) / 1000.0, 'f', 3) : QStringLiteral("0"));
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
    m_token.cancel();
    if (m_loading) {
        m_loading = false;
        markChanged();
    }
}

void NewCompetitorsStore::reload()
{
    if (!m_preview && state())
        Async::detach(load(QPointer<NewCompetitorsStore>(this)));
}

QCoro::Task<> NewCompetitorsStore::act(Candidate candidate, Action action)
{
    return perform(QPointer<NewCompetitorsStore>(this), std::move(candidate), std::move(action));
}

void NewCompetitorsStore::viewApp(const Candidate &candidate)
{
    if (AppState *app = state())
        app->setDetailAppID(candidate.appID.value_or(0));
}

QCoro::Task<> NewCompetitorsStore::load(QPointer<NewCompetitorsStore> self)
{
    self->m_token.cancel();
    const CancellationToken token;
    self->m_token = token;
    self->m_loadedKey = self->loadKey();
    self->m_loading = true;
    self->m_error.reset();
    self->markChanged();

    const Call call = self->call();
    const CompetitorsAPI::NewCompetitorsRequest request{self->state()->storefront(), shown};
    std::optional<CompetitorsAPI::NewCompetitors> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<CompetitorsAPI::NewCompetitors> listing = CompetitorsAPI::listNewCompetitors(call, request);
        answer = co_await std::move(listing);
    } catch (const CancellationError &) {
        if (self && token == self->m_token)
            self->m_loading = false;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || token.isCancelled())
        co_return;
    if (failure) {
        self->m_error = failureText(failure);
    } else {
        self->m_candidates = std::move(answer->candidates);
        self->m_threshold = answer->alertThreshold.value_or(defaultThreshold);
    }
    self->m_loading = false;
    self->markChanged();
}

QCoro::Task<> NewCompetitorsStore::perform(QPointer<NewCompetitorsStore> self, Candidate candidate, Action action)
{
    if (!self || self->m_preview)
        co_return;
    const std::optional<std::int64_t> id = candidate.appID;
    if (!id)
        co_return;
    self->m_busy = id;
    self->markChanged();

    const Call call = self->call();
    const CompetitorsAPI::NewCompetitorActionRequest request{
        *id, candidate.country.value_or(self->state()->storefront()), action};
    std::exception_ptr failure;
    try {
        QCoro::Task<> acting = CompetitorsAPI::newCompetitorAction(call, request);
        co_await std::move(acting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        self->m_error = failureText(failure);
    } else {
        self->m_candidates.removeIf([&](const Candidate &c) { return c.appID == id; });
        if (action == Action::Watch) {
            self->markChanged();
            co_await load(self);
            if (!self)
                co_return;
        }
    }
    self->m_busy.reset();
    self->markChanged();
}

} // namespace Orvane
