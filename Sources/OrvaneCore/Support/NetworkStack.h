#pragma once

#include <QString>

#include <memory>

namespace Orvane {

class NetworkSession;

// What the network module provides: the programs reach the network only through it, so they
// start without loading the network libraries (see NetworkModule).
class NetworkStack {
public:
    // The calling thread's session, made on first use and ended with its thread (on the main
    // thread, with the application).
    virtual NetworkSession &threadSession() = 0;
    // Ends the calling thread's session now, if it has one.
    virtual void endThreadSession() = 0;
    // A session of its own on the calling thread; with a `cacheDirectory`, answers are kept
    // there up to `cacheBytes`.
    virtual std::unique_ptr<NetworkSession> newSession(const QString &cacheDirectory,
                                                       qint64 cacheBytes) = 0;

protected:
    ~NetworkStack() = default;
};

} // namespace Orvane
