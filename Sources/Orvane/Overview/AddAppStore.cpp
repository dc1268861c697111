/*
 * Sends the add request through an action runner and keeps a busy flag beside it; success and
 * failure both end in `oneEnded`.
 */
#include "Overview/AddAppStore.h"

#include "State/AppState.h"

namespace Orvane {

AddAppStore::AddAppStore(AppState &state, QObject *parent) : QObject(parent), m_state(&state) {}

Completion<> AddAppStore::add(std::int64_t id)
{
    if (!m_state)
        return Completion<>::done();
    m_busy = true;
    const Completion<> ended = m_adding.run(
        [state = m_state, id](CancellationToken) -> QCoro::Task<> {
            // The lambda holds its own guarded pointer, so a state destroyed before the task
            // starts makes this a no-op.
            if (state) {
                const Completion<> adding = state->requests().accounts().addMyApp(id);
                co_await adding;
            }
        },
        [this] { oneEnded(); }, [this](const QString &) { oneEnded(); });
    return ended;
}

void AddAppStore::oneEnded()
{
    m_busy = false;
    emit changed();
}

} // namespace Orvane
