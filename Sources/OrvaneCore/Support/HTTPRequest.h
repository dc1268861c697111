#pragma once

#include <QByteArray>
#include <QUrl>

#include <utility>
#include <vector>

namespace Orvane {

// One request to a web API, as the AI clients, the account checks and the artwork loads send
// them.
struct HTTPRequest {
    // Which redirects are followed, by the network layer's own numbers.
    enum class Redirects : int {
        Manual = 0,     // none: a redirect is the answer
        NoLessSafe = 1, // any but from https to http
    };

    QUrl url;
    QByteArray method = "GET";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // How long the request may go without any data before it fails as timed out.
    int transferTimeoutMs = 60'000;
    Redirects redirects = Redirects::NoLessSafe;
    // What may be buffered ahead of the reader; 0 for no bound.
    qint64 readBufferBytes = 0;
    // Any copy the session's disk cache holds will do, whatever its age.
    bool preferCache = false;
};

} // namespace Orvane
