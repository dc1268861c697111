#pragma once

#include <QDBusConnection>

namespace Orvane {

// Low Power Mode is the desktop's power-saver profile: the power profiles service's
// "ActiveProfile" is "power-saver". Off when the service, or the bus, is not there.
class LowPowerMode final {
public:
    LowPowerMode() = delete;

    static constexpr int timeoutMs = 2000;

    // Asks the service and waits for its answer (at most `timeoutMs`): only for the agent's own
    // start, never for a thread that draws.
    static bool isOn(QDBusConnection bus = QDBusConnection::systemBus());
};

} // namespace Orvane
