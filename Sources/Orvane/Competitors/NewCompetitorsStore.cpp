#include "Competitors/NewCompetitorsStore.h"

#include "State/AppState.h"
#include "Support/Completion.h"

#include <cmath>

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

QCoro::Task<> NewCompetitorsStore::act(JSONValue candidate, QString action)
{
    return perform(QPointer<NewCompetitorsStore>(this), std::move(candidate), std::move(action));
}

void NewCompetitorsStore::viewApp(const JSONValue &candidate)
{
    if (AppState *app = state())
        app->setDetailAppID(candidate["app_id"].intOr(0));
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
    const QString tool = QStringLiteral("list_new_competitors");
    const JSONValue::Object arguments{{QStringLiteral("country"), JSONValue(self->state()->storefront())},
                                      {QStringLiteral("limit"), JSONValue(shown)}};
    std::optional<JSONValue> answer;
    std::exception_ptr failure;
    try {
        answer = co_await call(tool, arguments);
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
        const JSONValue::Array list = (*answer)["candidates"].arrayValue();
        self->m_candidates = QList<JSONValue>(list.cbegin(), list.cend());
        const JSONValue threshold = (*answer)["alert_threshold"];
        const bool integral = threshold.isNumber() && std::trunc(threshold.doubleOr(0.5)) == threshold.doubleOr(0.5);
        self->m_threshold = integral ? threshold.intOr(defaultThreshold) : defaultThreshold;
    }
    self->m_loading = false;
    self->markChanged();
}

QCoro::Task<> NewCompetitorsStore::perform(QPointer<NewCompetitorsStore> self, JSONValue candidate, QString action)
{
    if (!self || self->m_preview)
        co_return;
    const std::optional<std::int64_t> id = candidate["app_id"].intValue();
    if (!id)
        co_return;
    self->m_busy = id;
    self->markChanged();

    const Call call = self->call();
    const JSONValue country = candidate["country"];
    const QString tool = QStringLiteral("new_competitor_action");
    const JSONValue::Object arguments{
        {QStringLiteral("app_id"), JSONValue(*id)},
        {QStringLiteral("country"), JSONValue(country.string().value_or(self->state()->storefront()))},
        {QStringLiteral("action"), JSONValue(action)},
    };
    std::exception_ptr failure;
    try {
        co_await call(tool, arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        self->m_error = failureText(failure);
    } else {
        self->m_candidates.removeIf([&](const JSONValue &c) { return c["app_id"].intValue() == id; });
        if (action == QLatin1String("watch")) {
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
