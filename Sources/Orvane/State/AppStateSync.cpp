// Sync Now and its summary.
#include "State/AppState.h"

#include "Workflows/WorkflowNotifications.h"
#include "EngineAPI/TrackingAPI.h"
#include "Support/Completion.h"

#include <QDateTime>

#include <algorithm>

namespace Orvane {

QCoro::Task<> AppState::syncNow()
{
    QPointer<AppState> self(this);
    if (!m_workspace) {
        if (QPointer<AppState> child = m_appContext)
            co_await child->syncNow();
        co_return;
    }
    if (m_demo || sync().syncing())
        co_return;

    sync().setSyncing(true);
    sync().setSyncError(std::nullopt);
    moods().setMood(Bot::Watch, BotMood::Working);
    moods().setMood(Bot::Tune, BotMood::Working);

    TrackingAPI::SyncRequest request;
    if (m_selectedAppID)
        request.ownAppIDs.append(*m_selectedAppID);
    request.ownCountry = navigation().storefront();

    std::optional<SyncSummary> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<SyncSummary> syncing =
            TrackingAPI::watchSync(requests().engineCaller(), request);
        answer = co_await syncing;
    } catch (...) {
        failure = std::current_exception();
    }
    // A removed app's state is gone by now, and with it everything this would report to.
    if (!self)
        co_return;

    if (failure) {
        moods().setMood(Bot::Watch, BotMood::Idle);
        moods().setMood(Bot::Tune, BotMood::Idle);
        // The error's own wording, read from the error rather than from its text, so an engine
        // error code keeps its message behind the prefix.
        const UserFacingError words = UserFacingError::from(failure);
        const QString description = words.message().isEmpty() ? words.title : words.message();
        sync().setSyncError(description);
        const QString message = QStringLiteral("Sync failed: ") + description;
        ToastOptions options;
        UserFacingError prefixed = words;
        prefixed.why = message;
        prefixed.fix.clear();
        options.presentation = prefixed;
        options.retry = [self] {
            if (self)
                Async::detach(self->syncNow());
        };
        emit toastRequested(message, options);
        sync().setSyncing(false);
        co_return;
    }

    const SyncSummary summary = *answer;
    sync().setLastSync(summary);
    const bool surprising = std::any_of(summary.events.cbegin(), summary.events.cend(),
                                        [](const SyncEventItem &event) {
                                            return !event.type.startsWith(QStringLiteral("keyword"));
                                        });
    moods().setMood(Bot::Watch, surprising ? BotMood::Surprised : BotMood::Done);
    moods().setMood(Bot::Tune, BotMood::Done);

    if (gateway().existingEngine()) {
        if (m_host.notifications)
            co_await WorkflowNotifications::deliver(requests().engineCaller(), m_host.notifications);
        else
            co_await WorkflowNotifications::deliver(requests().engineCaller());
    }
    if (self)
        self->sync().setSyncing(false);
}

} // namespace Orvane
