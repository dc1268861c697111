#include "Shell/AppUpdater.h"

#include "Storage/AgentRunLock.h"
#include "Support/Completion.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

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

QCoro::Task<> AppUpdater::prepareRelaunch()
{
    QPointer<AppUpdater> self(this);
    const QString path = m_agentLockPath.isEmpty() ? AgentRunLock::path() : m_agentLockPath;
    const double timeout = m_lockTimeoutSeconds;

    // Waiting for the lock can take the whole time-out, so it happens on a worker; the answer
    // comes back to the main thread, where the waiting coroutine checks whether this object is
    // still there.
    Completion<std::optional<int>> locked;
    QThreadPool::globalInstance()->start([locked, path, timeout]() mutable {
        const std::optional<int> descriptor = AgentRunLock::acquire(path, timeout);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [locked, descriptor]() mutable { locked.resolve(descriptor); }, Qt::QueuedConnection);
    });
    const std::optional<int> descriptor = co_await locked;
    if (!self) {
        if (descriptor)
            ::close(*descriptor);
        co_return;
    }
    if (descriptor) {
        if (self->m_heldAgentLock)
            ::close(*self->m_heldAgentLock);
        self->m_heldAgentLock = descriptor;
    }
    if (StopEngine hook = self->m_stopEngine)
        co_await hook();
}

} // namespace Orvane
