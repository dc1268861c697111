#pragma once

#include "Support/HTTPConnection.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

namespace Orvane {

// A reply of Qt's network access, held while its manager keeps it: a reply its manager took
// away with it reads as cancelled.
class QtHTTPConnection final : public HTTPConnection {
public:
    explicit QtHTTPConnection(QNetworkReply *reply);
    ~QtHTTPConnection() override;

    QObject *context() const override { return const_cast<QObject *>(&m_anchor); }
    std::vector<QMetaObject::Connection> onProgress(std::function<void()> handler) const override;

    bool isFinished() const override;
    bool isOpen() const override;
    void abort() override;
    NetworkFailure error() const override;
    QString errorString() const override;
    QUrl url() const override;

    std::optional<int> status() const override;
    std::optional<qint64> contentLength() const override;
    QByteArray rawHeader(const QByteArray &name) const override;
    QList<std::pair<QByteArray, QByteArray>> rawHeaderPairs() const override;

    qint64 bytesAvailable() const override;
    QByteArray read(qint64 maxBytes) override;
    QByteArray readAll() override;

private:
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    QObject m_anchor;
};

} // namespace Orvane
