#pragma once

#include "Engine/EngineLocator.h"
#include "Storage/UserDefaults.h"

#include <memory>
#include <optional>

namespace Orvane {

// What the agent takes from where it runs: whether it is the installed program (bin/OrvaneAgent
// beside share/orvane/ with an engine), the engine it uses, the application settings it reads
// and the developer variables it passes on to the engine.
class AgentHost final {
public:
    AgentHost() = delete;

    static bool runsInstalled();
    // The installed engine, else the development build's; none when neither is complete.
    static std::optional<EngineLocator> engine();
    // The application's own settings when installed, else the development suite "Orvane"; the
    // standard domain when the suite cannot be opened.
    static std::shared_ptr<UserDefaults> settings();
    // ASO_STORE_FIXTURES of this process, when set: an offline or test run hands its recorded
    // store answers on to every engine it starts. Nothing else passes.
    static EngineLocator::Environment developerVariables();
};

} // namespace Orvane
