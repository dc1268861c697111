#pragma once

#include "AI/AITransport.h"

#include <memory>

namespace Orvane {

class NetworkSession;

// The AITransport on a network session (by default the calling thread's), handing the body on
// line by line as it arrives.
class NetworkTransport : public AITransport {
public:
    // The longest body line held while waiting for its end: generous enough for a whole model
    // list on one line, small enough that an answer without line breaks cannot fill memory.
    static constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;

    explicit NetworkTransport(std::shared_ptr<NetworkSession> session = nullptr,
                              qsizetype lineLimit = maxLineBytes)
        : m_session(std::move(session)), m_lineLimit(lineLimit)
    {
    }

    // A line longer than the limit ends the read with a NetworkError (protocol failure).
    QCoro::Task<AIHTTPResponse> open(AIHTTPRequest request, CancellationToken cancel = {}) const override;

private:
    std::shared_ptr<NetworkSession> m_session;
    qsizetype m_lineLimit;
};

} // namespace Orvane
