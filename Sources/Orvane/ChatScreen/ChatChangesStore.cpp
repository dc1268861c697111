/*
 * Keeps the selected app's proposals as of the last successful read. Nothing is read before
 * start(); from then on a change of selection calls load() itself. A successful read replaces the
 * list first and signals second, so listeners find the new proposals in place.
 */
#include "ChatScreen/ChatChangesStore.h"

#include "State/AppState.h"
#include "State/EngineGateway.h"

namespace Orvane {

ChatChangesStore::ChatChangesStore(AppState &state, QObject *parent)
    : QObject(parent), m_state(&state), m_engine(state.requests()), m_notifier(this, [this] { emit changed(); }),
      m_loader(this, m_notifier)
{
    connect(&state, &AppState::appsChanged, this, [this] {
        if (m_started && m_state && m_state->selectedAppID() != m_watchedApp)
            load();
    });
}

ChangesAPI::ListChangesRequest ChatChangesStore::request(std::optional<std::int64_t> appID)
{
    ChangesAPI::ListChangesRequest request;
    request.appID = appID;
    request.limit = limit;
    return request;
}

// A failed first read leaves the list empty too; the error check keeps that from passing for "no
// proposals".
bool ChatChangesStore::showsEmptyNote() const
{
    return !loading() && !error() && m_proposals.empty();
}

void ChatChangesStore::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

Completion<> ChatChangesStore::load()
{
    if (!m_state)
        return Completion<>::done();
    // Noted before the read begins, so an appsChanged that finds the same app selected, even
    // mid-read, does not start another.
    m_watchedApp = m_state->selectedAppID();
    return m_loader.run(
        Key{m_watchedApp},
        [engine = m_engine.ref()](Key key, CancellationToken token)
            -> QCoro::Task<std::vector<StagedChange>> {
            const ChangesAPI::ListChangesRequest listing = request(key.appID);
            QCoro::Task<std::vector<StagedChange>> reading =
                engine.call(ChangesAPI::listChanges, listing, token);
            co_return co_await std::move(reading);
        },
        [this](std::vector<StagedChange> proposals) {
            m_proposals = std::move(proposals);
            m_notifier.notify();
            emit loaded(m_proposals);
        });
}

} // namespace Orvane
