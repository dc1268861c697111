#pragma once

#include "Support/NetworkFailure.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace Orvane {

// A reply in flight, as the network module hands it over. Everything but the destructor runs
// on the thread that sent the request. Dropping it aborts a reply that hasn't finished.
class HTTPConnection {
public:
    virtual ~HTTPConnection() = default;

    // An object on the sending thread for as long as this lives: what cancellation posts to.
    virtual QObject *context() const = 0;
    // Calls `handler` at every sign of progress (the head, more data, the end) until the
    // connections are broken or the reply goes.
    virtual std::vector<QMetaObject::Connection> onProgress(std::function<void()> handler) const = 0;

    virtual bool isFinished() const = 0;
    virtual bool isOpen() const = 0;
    virtual void abort() = 0;
    virtual NetworkFailure error() const = 0;
    virtual QString errorString() const = 0;
    virtual QUrl url() const = 0;

    // The HTTP status, once the head is here.
    virtual std::optional<int> status() const = 0;
    // The length the head announced, if it did.
    virtual std::optional<qint64> contentLength() const = 0;
    virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    virtual QList<std::pair<QByteArray, QByteArray>> rawHeaderPairs() const = 0;

    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    virtual QByteArray readAll() = 0;
};

} // namespace Orvane
