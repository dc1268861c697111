/*
 * Hands out one manager per thread, held in a thread-local guarded pointer.
 */
#include "Support/SharedNetworkManager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace Orvane {

QNetworkAccessManager *sharedNetworkManager()
{
    static thread_local QPointer<QNetworkAccessManager> manager;
    // The pointer turns null when its manager is destroyed, so a later call makes a new one
    // instead of returning a dangling address.
    if (!manager) {
        QCoreApplication *app = QCoreApplication::instance();
        const bool mainThread = app && app->thread() == QThread::currentThread();
        manager = new QNetworkAccessManager(mainThread ? app : nullptr);
        if (!mainThread) {
            // Without a parent, the manager needs this connection to be deleted.
            QObject::connect(QThread::currentThread(), &QThread::finished, manager.data(),
                             &QObject::deleteLater);
        }
    }
    return manager;
}

} // namespace Orvane
