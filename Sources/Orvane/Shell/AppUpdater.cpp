#include "Shell/AppUpdater.h"

#include "Storage/AgentRunLock.h"

#include <QPointer>

#include <unistd.h>

namespace Orvane {

AppUpdater &AppUpdater::shared()
{
    static AppUpdater *const instance = new AppUpdater;
    return *instance;
}

AppUpdater::AppUpdater(QString agentLockPath, double lockTimeoutSeconds, QObject *parent)
    : QObject(parent),
      m_agentLockPath(std::move(agentLockPath)),
      m_lockTimeoutSeconds(lockTimeoutSeconds)
{
}

AppUpdater::~AppUpdater()
{
    if (m_heldAgentLock)
        ::close(*m_heldAgentLock);
}

void AppUpdater::start()
{
    // Without an update feed nothing is started, so every update control stays off.
    if (!isConfigured())
        return;
}

void AppUpdater::setAutomaticChecks(bool on)
{
    if (on == m_automaticChecks)
        return;
    m_automaticChecks = on;
    emit changed();
}

void AppUpdater::setAutomaticDownloads(bool on)
{
    if (on == m_automaticDownloads)
        return;
    m_automaticDownloads = on;
    emit changed();
}

Completion<> AppUpdater::prepareRelaunch()
{
    return Async::completionOf(preparingRelaunch());
}

QCoro::Task<> AppUpdater::preparingRelaunch()
{
    QPointer<AppUpdater> self(this);
    const QString path = m_agentLockPath.isEmpty() ? AgentRunLock::path() : m_agentLockPath;

    // Retried on this thread's event loop: the time-out can last minutes, and nothing waits for
    // it but this coroutine. Back here, the object may be gone, and the lock goes with the task.
    QCoro::Task<std::optional<FileLock>> locking = AgentRunLock::lock(path, m_lockTimeoutSeconds);
    std::optional<FileLock> lock = co_await locking;
    if (!self)
        co_return;
    if (lock) {
        if (self->m_heldAgentLock)
            ::close(*self->m_heldAgentLock);
        self->m_heldAgentLock = lock->releaseDescriptor();
    }
    if (StopEngine hook = self->m_stopEngine) {
        QCoro::Task<> stopping = hook();
        co_await stopping;
    }
}

} // namespace Orvane
