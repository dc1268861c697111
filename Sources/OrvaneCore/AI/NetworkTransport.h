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

private:
    QNetworkAccessManager *m_manager;
};

} // namespace Orvane
