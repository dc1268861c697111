#pragma once

#include <memory>

class QObject;
class QUrl;

namespace Orvane {

class HTTPConnection;
struct HTTPRequest;

// One set of connections (and, if it was made with one, a disk cache) on the thread that made
// it: requests are sent from that thread, and the session outlives none of its replies' use.
class NetworkSession {
public:
    virtual ~NetworkSession() = default;

    virtual std::unique_ptr<HTTPConnection> send(const HTTPRequest &request) = 0;
    // Drops what the disk cache holds for `url`.
    virtual void forget(const QUrl &url) = 0;
    // The network layer's own object behind the session, for tests that watch it.
    virtual QObject *object() const = 0;
};

} // namespace Orvane
