/*
 * Reads one run at a time through a loader keyed by the run's id: open() starts the read and its
 * answer replaces m_run, while close() gives up both.
 */
#include "Tasks/RunDetailStore.h"

#include "EngineAPI/WorkflowsAPI.h"

namespace Orvane {

RunDetailStore::RunDetailStore(EngineRequests::SenderRef engine, QObject *parent)
    : QObject(parent), m_engine(std::move(engine)), m_notifier(this, [this] { emit changed(); }),
      m_loader(this, m_notifier)
{
}

std::optional<QString> RunDetailStore::loadingID() const
{
    if (!m_loader.loading() || !m_loader.key())
        return std::nullopt;
    return m_loader.key()->runID;
}

Completion<> RunDetailStore::open(QString runID)
{
    return m_loader.run(
        Key{runID},
        [engine = m_engine](Key key, CancellationToken token) -> QCoro::Task<std::optional<JSONValue>> {
            WorkflowsAPI::WorkflowRunRequest request;
            request.runID = key.runID;
            QCoro::Task<std::optional<JSONValue>> asking =
                engine.call(WorkflowsAPI::workflowRun, request, token);
            co_return co_await std::move(asking);
        },
        [this](std::optional<JSONValue> answer) {
            // The early return leaves m_run alone, so a sheet already showing a run goes on
            // showing it.
            if (!answer) {
                m_loader.report(QStringLiteral("Run not found."));
                return;
            }
            m_run = std::move(answer);
            m_notifier.notify();
        });
}

void RunDetailStore::close()
{
    // The read is cancelled first, so that a late answer can't fill m_run again after the reset
    // below.
    m_loader.cancel();
    m_loader.clearError();
    if (m_run) {
        m_run.reset();
        m_notifier.notify();
    }
}

} // namespace Orvane
