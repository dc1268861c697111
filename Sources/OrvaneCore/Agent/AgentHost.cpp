/*
 * Chooses the engine, settings and developer variables by where the agent runs. An engine found in
 * the installed resources marks the installed program, and both engine and settings prefer that
 * case before turning to development.
 */
#include "Agent/AgentHost.h"

namespace Orvane {

bool AgentHost::runsInstalled()
{
    return EngineLocator::bundled(EngineLocator::installedResources()).has_value();
}

std::optional<EngineLocator> AgentHost::engine()
{
    if (auto installed = EngineLocator::bundled(EngineLocator::installedResources()))
        return installed;
    return EngineLocator::development();
}

std::shared_ptr<UserDefaults> AgentHost::settings()
{
    // Decided by the same lookup as engine(), which keeps settings and engine matched.
    if (runsInstalled())
        return UserDefaults::standard();
    try {
        return UserDefaults::suite(QStringLiteral("Orvane"));
    } catch (const UserDefaultsError &) {
        return UserDefaults::standard();
    }
}

EngineLocator::Environment AgentHost::developerVariables()
{
    EngineLocator::Environment variables;
    // An empty variable counts as unset.
    if (const QString fixtures = qEnvironmentVariable("ASO_STORE_FIXTURES"); !fixtures.isEmpty())
        variables[QStringLiteral("ASO_STORE_FIXTURES")] = fixtures;
    return variables;
}

} // namespace Orvane
