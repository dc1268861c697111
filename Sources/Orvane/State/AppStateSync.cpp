// Sync Now and its summary.
#include "State/AppState.h"

#include "Workflows/WorkflowNotifications.h"
#include "EngineAPI/TrackingAPI.h"
#include "Support/Completion.h"

#include <QDateTime>


namespace Orvane {

Completion<> AppState::syncNow()
{
    return Async::completionOf(runSync());
}

QCoro::Task<> AppState::runSync()
{
    QPointer<AppState> self(this);
    if (!m_workspace) {
        if (QPointer<AppState> child = m_appContext)
            co_await child->syncNow();
        co_return;
    }
    if (m_demo || sync().syncing())
        co_return;

    sync().beginSync();

    TrackingAPI::SyncRequest request;
    if (m_selectedAppID)
        request.ownAppIDs.append(*m_selectedAppID);
    request.ownCountry = navigation().storefront();

    std::optional<SyncSummary> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<SyncSummary> syncing =
            requests().call(TrackingAPI::watchSync, request);
        answer = co_await syncing;
    } catch (...) {
        failure = std::current_exception();
    }
    // A removed app's state is gone by now, and with it everything this would report to.
    if (!self)
        co_return;

    if (failure) {
        // The error's own wording, read from the error rather than from its text, so an engine
        // error code keeps its message behind the prefix.
        sync().failSync(UserFacingError::from(failure));
        co_return;
    }
    sync().recordSync(*answer);

    if (gateway().existingEngine()) {
        if (m_host.notifications)
            co_await requests().call(WorkflowNotifications::deliver, m_host.notifications);
        else if (const std::shared_ptr<WorkflowNotifications::Center> desktop = WorkflowNotifications::center())
            co_await requests().call(WorkflowNotifications::deliver, desktop);
    }
    if (self)
        self->sync().endSync();
}

void AppState::cancelSync()
{
    requests().cancelBatch(QStringLiteral("sync"));
}

} // namespace Orvane
