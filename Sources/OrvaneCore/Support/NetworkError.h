#pragma once

#include "Support/NetworkFailure.h"
#include "Support/OrvaneError.h"

#include <QString>

namespace Orvane {

// A failed network load, with the network layer's code, so every layer above can tell a
// cancelled or timed-out load from an unreachable service.
class NetworkError final : public OrvaneError {
public:
    NetworkError(NetworkFailure code, const QString &text) : OrvaneError(text), m_code(code) {}
    NetworkFailure code() const { return m_code; }

private:
    NetworkFailure m_code;
};

} // namespace Orvane
