#pragma once

#include "Support/NetworkSession.h"

#include <QString>

class QNetworkAccessManager;

namespace Orvane {

// A session on one of Qt's network access managers: its own (ended with the session) or the
// calling thread's shared one (looked up on every send).
class QtNetworkSession final : public NetworkSession {
public:
    // The calling thread's shared manager.
    QtNetworkSession();
    // A manager of its own, with a disk cache in `cacheDirectory` if one is named.
    QtNetworkSession(const QString &cacheDirectory, qint64 cacheBytes);
    ~QtNetworkSession() override;

    std::unique_ptr<HTTPConnection> send(const HTTPRequest &request) override;
    void forget(const QUrl &url) override;
    QObject *object() const override;

    static void endThreadManager();

private:
    QNetworkAccessManager *manager() const;
    static QNetworkAccessManager *threadManager();

    QNetworkAccessManager *m_own = nullptr;
};

} // namespace Orvane
