/*
 * Builds the candidate list through a loader keyed by storefront and saved-app count. load()
 * passes a copy of the user's apps to lookUp(), a coroutine that asks for competitor ids, then for
 * their rows, and merges the two lists with candidates(). The result replaces the held list before
 * changed goes out, so a listener reads the new one.
 */
#include "AppWidgets/AppPickerStore.h"

#include "State/AppState.h"

#include <QSet>

namespace Orvane {

QList<SavedApp> AppPickerStore::candidates(const QList<SavedApp> &mine, const QList<AppRow> &competitors)
{
    QList<SavedApp> all = mine;
    QSet<std::int64_t> own;
    for (const SavedApp &app : mine)
        own.insert(app.id);
    // With own apps 1 and 2 and rows 2 and 3, the result is 1, 2, 3: the user's entry wins for 2.
    for (const AppRow &row : competitors) {
        if (own.contains(row.id))
            continue;
        all.append(SavedApp{row.id, row.name, row.developer, row.icon, std::nullopt});
    }
    return all;
}

AppPickerStore::LoadKey AppPickerStore::loadKey(const AppState &state)
{
    return {state.navigation().storefront(), state.myApps().size()};
}

AppPickerStore::AppPickerStore(AppState &state, bool includeCompetitors, QObject *parent)
    : QObject(parent), m_state(&state), m_includeCompetitors(includeCompetitors)
{
}

void AppPickerStore::load()
{
    if (!m_state)
        return;
    // The lookup captures copies and a guarded pointer instead of the store, so it uses no store
    // member while suspended.
    QPointer<AppState> state = m_state;
    const QList<SavedApp> mine = state->myApps();
    const bool includeCompetitors = m_includeCompetitors;
    m_loader.run(
        loadKey(*state),
        [state, mine, includeCompetitors](LoadKey, CancellationToken) { return lookUp(state, mine, includeCompetitors); },
        [this](QList<SavedApp> candidates) {
            ++m_loads;
            m_candidates = std::move(candidates);
            emit changed();
        });
}

void AppPickerStore::follow()
{
    if (m_state && m_loader.key() != loadKey(*m_state))
        load();
}

QCoro::Task<QList<SavedApp>> AppPickerStore::lookUp(QPointer<AppState> state, QList<SavedApp> mine,
                                                     bool includeCompetitors)
{
    if (!includeCompetitors || !state)
        co_return mine;
    // A failed lookup still offers the user's own apps, without a word about it.
    try {
        const QList<std::int64_t> ids = co_await state->requests().competitorIDs();
        // The state may have gone during the wait, and the second request needs it.
        if (!state)
            co_return mine;
        const QList<AppRow> rows = co_await state->requests().appRows(ids);
        co_return candidates(mine, rows);
    } catch (const std::exception &) {
        co_return mine;
    }
}

} // namespace Orvane
