#pragma once

#include "Engine/EngineClient.h"
#include "EngineOnboarding/OnboardingEngine.h"

#include <QPointer>

namespace Orvane {

// The prefetch's view of an engine client; a client that is gone fails the call rather than
// being reached through a dangling pointer. The client's own request time-out still applies.
class EngineOnboarding final : public OnboardingEngine {
public:
    explicit EngineOnboarding(EngineClient *client) : m_client(client) {}

    EngineClient *client() const { return m_client; }

    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments,
                                CancellationToken cancellation) override;

private:
    QPointer<EngineClient> m_client;
};

} // namespace Orvane
