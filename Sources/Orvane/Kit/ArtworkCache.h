#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

class NetworkSession;

// App icons and screenshots, each loaded once: decoded images in memory, downloaded bytes in a
// disk cache across launches, one download shared by all requests for a URL. Only https URLs
// on the App Store artwork host are loaded; any other gets no image and no network traffic.
// Decoding needs QtGui, so this lives in the application, not the core the agent links.
class ArtworkCache final : public QObject {
    Q_OBJECT

public:
    // Its subdomains are allowed too.
    static QString artworkHost() { return QStringLiteral("mzstatic.com"); }

    static ArtworkCache &shared();

    // No `diskDirectory` means Paths::cacheDirectory() + "/Artwork".
    explicit ArtworkCache(const std::optional<QString> &diskDirectory = std::nullopt,
                          QObject *parent = nullptr);
    ~ArtworkCache() override;

    // URLs are text throughout because the scheme must be exactly "https" and QUrl folds its
    // case; the host is compared in lower case.
    static bool isAllowed(const QString &url);

    // Memory only, never downloads; any thread.
    std::optional<QImage> cached(const QString &url) const;

    // On the cache's thread (the main thread for the shared one). None for a refused URL, a
    // network failure, a status other than 200 or bytes that are no image; failures are not
    // remembered.
    QCoro::Task<std::optional<QImage>> image(QString url);
    // As image(), for a widget that only draws the answer: `done` runs on the cache's thread
    // while `receiver` lives, and never once it is gone.
    void deliver(QString url, QObject *receiver, std::function<void(std::optional<QImage>)> done);

    // Tests only: fetch allowed URLs from this server, keeping their path and query.
    void setEndpointForTesting(const QUrl &base) { m_testEndpoint = base; }

private:
    class Download;

    QUrl fetchURL(const QString &url) const;
    std::shared_ptr<Download> startDownload(const QString &url);
    void finishDownload(Download *download, const QString &url);

    mutable QMutex m_memoryLock;
    QCache<QString, QImage> m_memory;
    QString m_diskDirectory;
    // Made for the first download: the network module is loaded only once something is fetched.
    // Goes after the downloads, which hold its replies.
    std::unique_ptr<NetworkSession> m_session;
    QMutex m_lock;
    QHash<QString, std::shared_ptr<Download>> m_inflight;
    QUrl m_testEndpoint;
};

} // namespace Orvane
