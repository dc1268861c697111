#pragma once

#include "Support/OrvaneError.h"

#include <QNetworkReply>
#include <QString>

namespace Orvane {

// A failed network load, with the network layer's code, so every layer above can tell a
// cancelled or timed-out load from an unreachable service.
class NetworkError final : public OrvaneError {
public:
    NetworkError(QNetworkReply::NetworkError code, const QString &text)
        : OrvaneError(text), m_code(code)
    {
    }
    QNetworkReply::NetworkError code() const { return m_code; }

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace Orvane
