/*
 * Loads the app rows for the current storefront and derives from them the table's content and the
 * head-to-head panel. Rows, sort order and rival live in a memory obtained from the app state, so
 * they can outlast this store. After start(), state changes notify the view and load again only
 * when the screen key differs.
 */
#include "Competitors/CompetitorCompareStore.h"

#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"

namespace Orvane {

CompetitorCompareStore::CompetitorCompareStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_notifier(this, [this] { emit changed(); }),
      m_memory(state.memory<Memory>())
{
    const auto reread = [this] {
        stateChanged();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state, &AppState::appsChanged, this, reread);
}

void CompetitorCompareStore::setSortOrder(CompetitorSort order)
{
    if (sortOrder() == order)
        return;
    m_memory->sortOrder = order;
    notify();
}

void CompetitorCompareStore::setRivalID(std::int64_t id)
{
    if (rivalID() == id)
        return;
    m_memory->rivalID = id;
    notify();
}

CompetitorCompareStore::Content CompetitorCompareStore::content() const
{
    const QList<AppRow> loaded = rows();
    // Rows already held stay up during a reload. A comparison needs two, so 0 or 1 rows give Empty
    // and 2 give Table.
    if (loading() && loaded.isEmpty())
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
    // With rows 7, 8 and 9 and app 7 selected, the panel gets 7 as its own and 8 and 9 as others;
    // with row 7 alone there is no panel.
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
    // Comes before the key check because rows() follows the storefront at once: the view can show
    // the rows kept for the new one while they load.
    notify();
    if (m_loader.key() != ScreenKey::of(*m_state, false))
        beginLoad();
}

void CompetitorCompareStore::beginLoad()
{
    if (!m_state)
        return;
    m_state->moods().setMood(Bot::Watch, BotMood::Thinking);
    m_loader.run(
        ScreenKey::of(*m_state, false),
        [state = QPointer(m_state)](ScreenKey key, CancellationToken) {
            return loadRows(state, key);
        },
        [this, storefront = m_state->navigation().storefront()](QList<AppRow> rows) {
            m_memory->rows[storefront] = std::move(rows);
            if (m_state)
                m_state->moods().setMood(Bot::Watch, BotMood::Done);
        },
        [this](const QString &) {
            if (m_state)
                m_state->moods().setMood(Bot::Watch, BotMood::Idle);
        });
}

QCoro::Task<QList<AppRow>> CompetitorCompareStore::loadRows(QPointer<AppState> state, ScreenKey key)
{
    if (!state)
        throw CancellationError();
    QList<std::int64_t> ids = co_await state->requests().competitorIDs();
    // The state may be destroyed during the wait. Throwing ends the load, where an empty list
    // would be stored as a result.
    if (!state)
        throw CancellationError();
    // The selected app goes first and is never doubled: 8 and 9 with app 7 become 7, 8, 9. An ID
    // of 0 adds nothing.
    if (key.appID != 0 && !ids.contains(key.appID))
        ids.prepend(key.appID);
    co_return co_await state->requests().appRows(ids);
}

} // namespace Orvane
