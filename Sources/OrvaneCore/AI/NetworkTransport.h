#pragma once

#include "AI/AITransport.h"

class QNetworkAccessManager;

namespace Orvane {

// The AITransport on Qt's network access manager: one shared manager per thread, the
// request's own inactivity time-out, the body handed on line by line as it arrives.
class NetworkTransport : public AITransport {
public:
    // The manager to send through; by default the shared one of the calling thread.
    explicit NetworkTransport(QNetworkAccessManager *manager = nullptr) : m_manager(manager) {}

    QCoro::Task<AIHTTPResponse> open(AIHTTPRequest request, CancellationToken cancel = {}) const override;

    // The longest body line held while waiting for its end; a longer one ends the read with an
    // NetworkError, so an answer without line breaks cannot fill memory. Generous enough for
    // a whole model list written on one line.
    static constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;

private:
    QNetworkAccessManager *m_manager;
};

} // namespace Orvane
