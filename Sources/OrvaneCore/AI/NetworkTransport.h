#pragma once

#include "AI/AITransport.h"

class QNetworkAccessManager;

namespace Orvane {

// The AITransport on Qt's network access manager (by default one shared per thread), handing
// the body on line by line as it arrives.
class NetworkTransport : public AITransport {
public:
    // The longest body line held while waiting for its end: generous enough for a whole model
    // list on one line, small enough that an answer without line breaks cannot fill memory.
    static constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;

    explicit NetworkTransport(QNetworkAccessManager *manager = nullptr,
                              qsizetype lineLimit = maxLineBytes)
        : m_manager(manager), m_lineLimit(lineLimit)
    {
    }

    // A line longer than the limit ends the read with a NetworkError (protocol failure).
    QCoro::Task<AIHTTPResponse> open(AIHTTPRequest request, CancellationToken cancel = {}) const override;

private:
    QNetworkAccessManager *m_manager;
    qsizetype m_lineLimit;
};

} // namespace Orvane
