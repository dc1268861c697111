/*
 * Turns an HTTPRequest into a Qt request, sends it on a network access manager and hands the reply
 * over as a QtHTTPConnection. The manager is chosen on each call: the session's own if it has one,
 * else the calling thread's, made on first use. A manager may only be used in its own thread, so a
 * session with its own is tied to the thread that built it.
 */
#include "Network/QtNetworkSession.h"

#include "Network/QtHTTPConnection.h"
#include "Support/HTTPRequest.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadStorage>

namespace Orvane {

namespace {

// Qt's own per-thread storage rather than thread_local: the module is loaded at run time, and
// the leak checker's thread scan fails on a loaded module's thread-local block.
QThreadStorage<QPointer<QNetworkAccessManager>> sharedManagers;

} // namespace

QtNetworkSession::QtNetworkSession() = default;

QtNetworkSession::QtNetworkSession(const QString &cacheDirectory, qint64 cacheBytes)
    : m_own(new QNetworkAccessManager)
{
    // Without a directory the manager has no cache, and forget() then does nothing.
    if (!cacheDirectory.isEmpty()) {
        auto *disk = new QNetworkDiskCache(m_own);
        disk->setCacheDirectory(cacheDirectory);
        disk->setMaximumCacheSize(cacheBytes);
        m_own->setCache(disk);
    }
}

// Replies are children of their manager and go with it; connections still held then read as
// cancelled. For a shared session the pointer is null and nothing is deleted.
QtNetworkSession::~QtNetworkSession()
{
    delete m_own;
}

QNetworkAccessManager *QtNetworkSession::threadManager()
{
    QPointer<QNetworkAccessManager> &shared = sharedManagers.localData();
    // Also null after the stored manager was deleted, so the next call makes a new one.
    if (!shared) {
        QCoreApplication *app = QCoreApplication::instance();
        const bool mainThread = app && app->thread() == QThread::currentThread();
        // The application owns the main thread's manager. In another thread it has no parent and
        // is deleted when that thread finishes.
        shared = new QNetworkAccessManager(mainThread ? app : nullptr);
        if (!mainThread)
            QObject::connect(QThread::currentThread(), &QThread::finished, shared.data(), &QObject::deleteLater);
    }
    return shared;
}

void QtNetworkSession::endThreadManager()
{
    // Asking first avoids creating an entry for a thread that never sent anything.
    if (sharedManagers.hasLocalData())
        delete sharedManagers.localData().data();
}

QNetworkAccessManager *QtNetworkSession::manager() const
{
    return m_own ? m_own : threadManager();
}

std::unique_ptr<HTTPConnection> QtNetworkSession::send(const HTTPRequest &request)
{
    QNetworkAccessManager *sender = manager();
    QNetworkRequest prepared(request.url);
    for (const auto &[name, value] : request.headers)
        prepared.setRawHeader(name, value);
    prepared.setTransferTimeout(request.transferTimeoutMs);
    // The cast keeps the number, so the request's redirect values must match Qt's policy values.
    prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::RedirectPolicy(int(request.redirects)));
    if (request.preferCache)
        prepared.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    // get() is called without a body here, so a GET that has one goes out as a custom request.
    QNetworkReply *reply = request.method == "GET" && request.body.isEmpty()
                               ? sender->get(prepared)
                               : sender->sendCustomRequest(prepared, request.method, request.body);
    // At 0 Qt's buffer stays unlimited. With a limit, the caller must keep reading or the download
    // stalls once the buffer is full.
    if (request.readBufferBytes > 0)
        reply->setReadBufferSize(request.readBufferBytes);
    return std::make_unique<QtHTTPConnection>(reply);
}

void QtNetworkSession::forget(const QUrl &url)
{
    if (QAbstractNetworkCache *cache = manager()->cache())
        cache->remove(url);
}

QObject *QtNetworkSession::object() const
{
    return manager();
}

} // namespace Orvane
