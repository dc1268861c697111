#include "Competitors/CompetitorCompareStore.h"

#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"

namespace Orvane {

CompetitorCompareStore::CompetitorCompareStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_notifier(this, [this] { emit changed(); }),
      m_rows(state, {}, {.perCountry = true}),
      m_sortOrder(state, CompetitorSort{}),
      m_rivalID(state, 0),
      m_error(state, std::nullopt, {.perCountry = true})
{
    connect(&state, &AppState::changed, this, [this](AppState::Changes what) {
        if (what & (AppState::Change::Storefront | AppState::Change::Apps))
            stateChanged();
    });
}

void CompetitorCompareStore::setSortOrder(CompetitorSort order)
{
    if (sortOrder() == order)
        return;
    m_sortOrder = order;
    notify();
}

void CompetitorCompareStore::setRivalID(std::int64_t id)
{
    if (rivalID() == id)
        return;
    m_rivalID = id;
    notify();
}

CompetitorCompareStore::Content CompetitorCompareStore::content() const
{
    const QList<AppRow> loaded = rows();
    if (m_loading && loaded.isEmpty())
        return Content::Loading;
    return loaded.size() < 2 ? Content::Empty : Content::Table;
}

std::optional<HeadToHead> CompetitorCompareStore::headToHead() const
{
    if (!m_state || !m_state->selectedAppID())
        return std::nullopt;
    const std::int64_t own = *m_state->selectedAppID();
    const QList<AppRow> loaded = rows();
    std::optional<HeadToHead> panel;
    for (const AppRow &row : loaded) {
        if (row.id == own) {
            panel = HeadToHead{row, {}, rivalID()};
            break;
        }
    }
    if (!panel)
        return std::nullopt;
    for (const AppRow &row : loaded) {
        if (row.id != own)
            panel->others.append(row);
    }
    if (panel->others.isEmpty())
        return std::nullopt;
    return panel;
}

bool CompetitorCompareStore::isSelectedApp(std::int64_t id) const
{
    return m_state && m_state->selectedAppID() == id;
}

void CompetitorCompareStore::start()
{
    if (m_started)
        return;
    m_started = true;
    beginLoad();
}

void CompetitorCompareStore::reload()
{
    beginLoad();
}

void CompetitorCompareStore::goToTracking()
{
    if (m_state)
        m_state->defaults()->set(QStringLiteral("competitorsTab"), JSONValue(QStringLiteral("Watchlist")));
}

void CompetitorCompareStore::stateChanged()
{
    if (!m_started || !m_state)
        return;
    notify();
    if (m_loads.key() != ScreenKey::of(*m_state, false))
        beginLoad();
}

bool CompetitorCompareStore::isCurrent(const CancellationToken &token, const ScreenKey &key) const
{
    return m_loads.isCurrent(token) && m_state && ScreenKey::of(*m_state, false) == key;
}

void CompetitorCompareStore::beginLoad()
{
    if (!m_state)
        return;
    const ScreenKey key = ScreenKey::of(*m_state, false);
    CancellationToken token = m_loads.begin(key);
    Async::detach(runLoad(QPointer(this), key, std::move(token)));
}

QCoro::Task<> CompetitorCompareStore::runLoad(QPointer<CompetitorCompareStore> self, ScreenKey key,
                                              CancellationToken token)
{
    if (!self || !self->isCurrent(token, key))
        co_return;
    QPointer<AppState> state = self->m_state;
    const auto rows = self->m_rows.binding();
    const auto error = self->m_error.binding();
    self->m_loading = true;
    state->setMood(Bot::Watch, BotMood::Thinking);
    error.set(std::nullopt);
    self->notify();

    std::exception_ptr failure;
    try {
        QList<std::int64_t> ids = co_await state->competitorIDs();
        if (!self || !self->isCurrent(token, key))
            co_return;
        if (key.appID != 0 && !ids.contains(key.appID))
            ids.prepend(key.appID);
        const QList<AppRow> loaded = co_await state->appRows(ids);
        if (!self || !self->isCurrent(token, key))
            co_return;
        rows.set(loaded);
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isCurrent(token, key))
        co_return;
    if (failure)
        error.set(UserFacingError::describe(failure));
    self->m_loading = false;
    state->setMood(Bot::Watch, error.value() ? BotMood::Idle : BotMood::Done);
    self->notify();
}

} // namespace Orvane
