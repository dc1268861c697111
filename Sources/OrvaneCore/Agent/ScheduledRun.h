#pragma once

#include "AI/AIKeyStore.h"
#include "Agent/AgentLog.h"
#include "Engine/EngineLocator.h"
#include "Storage/AppVersion.h"
#include "Storage/UserDefaults.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane {

class EngineClient;

// The agent's scheduled run: under "agent.lock", unless the computer saves power, it brings the
// data up to this version and then, app after app, runs the engine's workflow tick, its sync
// when the last one is six hours old (not for the "workflows" word) and the delivery of
// finished workflows' notifications. Everything it does goes to the agent log.
class ScheduledRun final {
public:
    static constexpr double syncInterval = 21'600;

    using Deliver = std::function<QCoro::Task<void>(QPointer<EngineClient>)>;

    struct Options {
        bool workflowsOnly = false;
        // None: "failed: engine not found".
        std::optional<EngineLocator> engine;
        // Runs as the installed program: the upgrade step and notifications happen only then.
        bool installed = false;
        std::optional<AppVersion> version;
        std::shared_ptr<UserDefaults> settings;
        // ASO_WORKSPACE_APP_ID of the agent's own environment, as given.
        std::optional<QString> requestedApp;
        // Added to every engine environment (the developer variables of AgentHost).
        EngineLocator::Environment extraEnvironment;
        std::function<bool()> lowPowerMode;
        std::function<QDateTime()> now;
        Deliver deliver;
        AgentLog log;
        // Registered with the redactor before anything runs: the engines get these keys, and
        // what they print is logged.
        AIKeyStore keys;
    };

    // What the running agent uses.
    static Options standard(bool workflowsOnly);

    // The exit status: 0, or 1 when the engine is missing, the upgrade failed or a tick failed.
    static QCoro::Task<int> run(Options options);

    // The saved apps' ids the run works on, in order, duplicates kept.
    static std::vector<std::int64_t> appIDs(const std::optional<JSONValue> &savedApps,
                                            const std::optional<QString> &requestedApp);
    // Seconds since 1970 of the app's last sync; 0 when missing or unreadable.
    static double readStamp(const QString &path);
    // The sync's output as it is logged: decoded, credentials and key shapes redacted, then
    // cut to 300 characters (line feeds kept).
    static QString syncLogText(const QByteArray &output);
};

} // namespace Orvane
