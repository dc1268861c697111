#include "Kit/ArtworkCache.h"

#include "Storage/Paths.h"
#include "Support/Completion.h"
#include "Support/HTTPReply.h"
#include "Support/NetworkError.h"
#include "Support/NetworkModule.h"
#include "Support/NetworkSession.h"
#include "Support/NetworkStack.h"
#include "Support/RegularFile.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>

#include <QCoroSignal>

namespace Orvane {

namespace {

constexpr int memoryEntries = 600;
constexpr qint64 diskCapacity = 209'715'200; // 200 MiB
constexpr int timeoutMs = 20'000;

} // namespace

// One running download, shared by every request for its URL until it has finished.
class ArtworkCache::Download final : public QObject {
    Q_OBJECT

public:
    bool done = false;
    std::optional<QImage> result;
    std::optional<HTTPReply> reply;
    std::vector<QMetaObject::Connection> watching;

    void stopWatching()
    {
        for (const QMetaObject::Connection &connection : std::as_const(watching))
            QObject::disconnect(connection);
        watching.clear();
    }

    void finish(std::optional<QImage> image)
    {
        done = true;
        result = std::move(image);
        emit finished();
    }

signals:
    void finished();
};

ArtworkCache &ArtworkCache::shared()
{
    // Goes with the application object, so its network thread never outlives it into the
    // program's exit.
    static ArtworkCache *instance = new ArtworkCache(std::nullopt, QCoreApplication::instance());
    return *instance;
}

ArtworkCache::ArtworkCache(const std::optional<QString> &diskDirectory, QObject *parent)
    : QObject(parent), m_memory(memoryEntries),
      m_diskDirectory(diskDirectory.value_or(Paths::cacheDirectory() + QStringLiteral("/Artwork")))
{
}

ArtworkCache::~ArtworkCache()
{
    // Replies aborted by the session's destruction must not reach a half-destroyed cache; the
    // loads still waiting end without an image now, so no waiter is left suspended for ever.
    QList<std::shared_ptr<Download>> inflight;
    {
        const QMutexLocker locker(&m_lock);
        inflight = m_inflight.values();
    }
    for (const std::shared_ptr<Download> &download : std::as_const(inflight)) {
        download->stopWatching();
        download->reply.reset();
        if (!download->done)
            download->finish(std::nullopt);
    }
}

bool ArtworkCache::isAllowed(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon < 0 || url.left(colon) != QLatin1String("https"))
        return false;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString host = parsed.host().toLower();
    return host == artworkHost() || host.endsWith(QLatin1Char('.') + artworkHost());
}

std::optional<QImage> ArtworkCache::cached(const QString &url) const
{
    const QMutexLocker locker(&m_memoryLock);
    if (const QImage *image = m_memory.object(url))
        return *image;
    return std::nullopt;
}

namespace {

QCoro::Task<> delivering(ArtworkCache *cache, QString url, QPointer<QObject> receiver,
                         std::function<void(std::optional<QImage>)> done)
{
    QCoro::Task<std::optional<QImage>> loading = cache->image(std::move(url));
    std::optional<QImage> image = co_await loading;
    if (receiver)
        done(std::move(image));
}

} // namespace

void ArtworkCache::deliver(QString url, QObject *receiver, std::function<void(std::optional<QImage>)> done)
{
    Async::detach(delivering(this, std::move(url), receiver, std::move(done)));
}

QCoro::Task<std::optional<QImage>> ArtworkCache::image(QString url)
{
    if (!isAllowed(url))
        co_return std::nullopt;
    if (std::optional<QImage> hit = cached(url))
        co_return hit;

    std::shared_ptr<Download> download;
    {
        const QMutexLocker locker(&m_lock);
        download = m_inflight.value(url);
        if (!download) {
            download = startDownload(url);
            m_inflight.insert(url, download);
        }
    }
    // The signal resumes us from the event loop, possibly after the cache has gone (its
    // destructor ends every waiting load).
    const QPointer<ArtworkCache> self(this);
    if (!download->done)
        co_await qCoro(download.get(), &Download::finished);
    if (!self)
        co_return std::nullopt;
    {
        const QMutexLocker locker(&self->m_lock);
        self->m_inflight.remove(url);
    }
    // A copy: returning the member itself would let the task move it away from the others.
    std::optional<QImage> result = download->result;
    co_return result;
}

QUrl ArtworkCache::fetchURL(const QString &url) const
{
    QUrl target(url);
    if (m_testEndpoint.isValid()) {
        target.setScheme(m_testEndpoint.scheme());
        target.setHost(m_testEndpoint.host());
        target.setPort(m_testEndpoint.port());
    }
    return target;
}

std::shared_ptr<ArtworkCache::Download> ArtworkCache::startDownload(const QString &url)
{
    auto download = std::make_shared<Download>();
    HTTPRequest request;
    request.url = fetchURL(url);
    request.transferTimeoutMs = timeoutMs;
    // Artwork URLs name immutable files: any cached copy will do, whatever its age.
    request.preferCache = true;
    try {
        if (!m_session) {
            // The disk cache opens its entries with plain blocking reads and writes beside them:
            // it gets a folder of ours holding only regular files, or none at all.
            const bool own = RegularFile::ownFolder(m_diskDirectory);
            if (own)
                RegularFile::removeIrregularEntries(m_diskDirectory);
            m_session = NetworkModule::stack().newSession(own ? m_diskDirectory : QString(), diskCapacity);
        }
        download->reply = HTTPReply::send(m_session.get(), request);
    } catch (const NetworkError &) {
        download->finish(std::nullopt);
        return download;
    }
    // The handler keeps the download alive even if every waiter has gone.
    download->watching = (*download->reply)->onProgress([this, raw = download, url] {
        if (raw->reply && (*raw->reply)->isFinished())
            finishDownload(raw.get(), url);
    });
    return download;
}

void ArtworkCache::finishDownload(Download *download, const QString &url)
{
    download->stopWatching();
    const HTTPReply reply = std::move(*std::exchange(download->reply, std::nullopt));
    if (reply->error() != NetworkFailure::NoError || reply.status() != 200) {
        download->finish(std::nullopt);
        return;
    }
    QImage image = QImage::fromData(reply->readAll());
    if (image.isNull()) {
        // Bytes that are no image must not be served again from the disk cache.
        m_session->forget(fetchURL(url));
        download->finish(std::nullopt);
        return;
    }
    {
        const QMutexLocker locker(&m_memoryLock);
        m_memory.insert(url, new QImage(image));
    }
    download->finish(std::move(image));
}

} // namespace Orvane

#include "ArtworkCache.moc"
