#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Orvane {

// App icons and screenshots, each loaded once: decoded images stay in memory, downloaded bytes
// stay in a disk cache across launches, and requests for a URL whose download is running share
// it. Only https URLs on the App Store artwork host are loaded; any other URL gets no image and
// causes no network traffic.
//
// Decoding needs QtGui, so the cache lives with the application rather than in the core
// library, which the agent links without any GUI module.
//
// cached() may be called from any thread; image() runs on the thread that owns the cache (the
// main thread for the shared one), like every view that asks for artwork.
class ArtworkCache final : public QObject {
    Q_OBJECT

public:
    // The App Store artwork host; its subdomains are allowed too.
    static QString artworkHost() { return QStringLiteral("mzstatic.com"); }

    // The one instance, with its disk cache in the default folder.
    static ArtworkCache &shared();

    // `diskDirectory` holds the disk cache; none means Paths::cacheDirectory() + "/Artwork".
    explicit ArtworkCache(const std::optional<QString> &diskDirectory = std::nullopt,
                          QObject *parent = nullptr);
    ~ArtworkCache() override;

    // URLs are taken as the text they came in (an engine answer), because the scheme must be
    // exactly "https" and QUrl folds its case.

    // Scheme exactly "https" and a host (compared in lower case) that is the artwork host or
    // ends with "." followed by it.
    static bool isAllowed(const QString &url);

    // The image held in memory for the URL, or none. Never downloads.
    std::optional<QImage> cached(const QString &url) const;

    // The image for an allowed URL: from memory, else from the disk cache or the network.
    // None for a refused URL, a transport failure or time-out, any status but 200 and bytes
    // that are not an image; failures are not remembered.
    QCoro::Task<std::optional<QImage>> image(QString url);

    // Tests only: fetch allowed URLs from this server instead, keeping their path and query.
    void setEndpointForTesting(const QUrl &base) { m_testEndpoint = base; }

private:
    class Download;

    QUrl fetchURL(const QString &url) const;
    std::shared_ptr<Download> startDownload(const QString &url);

    mutable QMutex m_memoryLock;
    QCache<QString, QImage> m_memory;
    QNetworkAccessManager *m_session;
    QMutex m_lock;
    QHash<QString, std::shared_ptr<Download>> m_inflight;
    QUrl m_testEndpoint;
};

} // namespace Orvane
