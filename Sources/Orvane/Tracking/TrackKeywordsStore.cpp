#include "Tracking/TrackKeywordsStore.h"

#include "State/AppState.h"

namespace Orvane {

TrackKeywordsStore::TrackKeywordsStore(AppState &state, std::int64_t appID, QObject *parent)
    : QObject(parent), m_state(&state), m_appID(appID)
{
}

Completion<> TrackKeywordsStore::track(QStringList keywords)
{
    if (keywords.isEmpty() || !m_state)
        return Completion<>::done();
    return m_tracking.run(
        [state = m_state, keywords = std::move(keywords), appID = m_appID](CancellationToken) -> QCoro::Task<> {
            if (!state)
                throw CancellationError();
            QCoro::Task<> saving = state->requests().track(keywords, appID);
            co_await saving;
        },
        // The sheet may close and end this store on either signal: nothing of it is touched after.
        [this] { emit tracked(); }, [this](const QString &text) { emit failed(text); });
}

} // namespace Orvane
