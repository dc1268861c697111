/*
 * Chooses the starters for the empty chat. `follow` compares what the starters depend on with what
 * it last followed, shows the fixed ones when that differs and, with an app selected, runs a build
 * whose answer replaces them. `reset` clears the comparison, so the next `follow` does all this
 * again.
 */
#include "ChatScreen/ChatStartersStore.h"

#include "State/AppState.h"

namespace Orvane {

ChatStartersStore::ChatStartersStore(AppState *state, QObject *parent) : QObject(parent), m_state(state)
{
    if (state)
        m_engine.emplace(state->requests());
}

void ChatStartersStore::follow()
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    const std::optional<SyncSummary> &sync = m_state ? m_state->sync().lastSync() : std::nullopt;
    const Key key{app ? app->id : 0, m_state ? m_state->navigation().storefront() : QString(),
                  sync ? sync->date.toSecsSinceEpoch() : 0};
    if (m_followed == key)
        return;
    m_followed = key;
    // The fixed starters show at once and while the tailored ones are made.
    show(ChatSuggestions::fallback(app ? app->name : QStringLiteral("my app")));
    if (!app) {
        // With no app there is nothing to build from, and a build still running for the previous
        // app must not replace the fixed starters.
        m_builds.cancel();
        return;
    }
    m_builds.run(
        key,
        [state = m_state, engine = m_engine ? m_engine->ref() : EngineRequests::SenderRef(),
         app = *app](Key, CancellationToken) -> QCoro::Task<std::vector<ChatSuggestion>> {
            if (!state)
                co_return std::vector<ChatSuggestion>();
            QCoro::Task<std::vector<ChatSuggestion>> building = ChatSuggestions::build(*state, engine, app, 4);
            co_return co_await building;
        },
        [this](std::vector<ChatSuggestion> built) {
            // An empty answer leaves the fixed starters in place, so a build that finds nothing
            // does not blank the cards.
            if (!built.empty())
                show(std::move(built));
        });
}

void ChatStartersStore::reset()
{
    // The starters shown stay as they are, and nothing is emitted.
    m_followed.reset();
    m_builds.cancel();
}

void ChatStartersStore::show(std::vector<ChatSuggestion> starters)
{
    m_starters = std::move(starters);
    emit changed();
}

} // namespace Orvane
