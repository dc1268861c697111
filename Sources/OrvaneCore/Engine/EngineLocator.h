#pragma once

#include "Support/OrvaneError.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace Orvane {

// The engine's three files — the Node.js runtime, the MCP server script and the command-line
// script — found in the installed layout (share/orvane/ beside bin/) or in a development
// checkout, and the environment of every engine process the programs start.
struct EngineLocator final {
    // Variable name to value; the complete environment of a child process.
    using Environment = std::map<QString, QString>;
    // Yields the variables of the user's connected integrations.
    using CredentialVariables = std::function<Environment()>;

    class LocateError final : public OrvaneError {
    public:
        explicit LocateError(const QString &message)
            : OrvaneError(QStringLiteral("Engine not found: ") + message), m_message(message)
        {
        }
        const QString &message() const { return m_message; }

    private:
        QString m_message;
    };

    QString node;
    QString server;
    QString cli;

    bool operator==(const EngineLocator &) const = default;

    // Probed afresh on every use: `node` is an executable file and both scripts exist.
    bool exists() const;

    // The installed engine inside `resources`, else the development engine; throws LocateError.
    static EngineLocator locate(const std::optional<QString> &bundleResources);
    // The complete engine inside a resources folder (node, engine/server.mjs,
    // engine/cli.mjs), or none; a partial one is rejected as a whole.
    static std::optional<EngineLocator> bundled(const std::optional<QString> &resources);
    // The engine of a development checkout: the folder named by ORVANE_REPO (even when empty),
    // else `checkoutRoot`; scripts engine/dist/index.js and engine/dist/cli.js; the runtime is
    // the first executable of ORVANE_NODE, /opt/homebrew/bin/node, /usr/local/bin/node,
    // /usr/bin/node. None when that engine is incomplete.
    static std::optional<EngineLocator> development(const Environment &env,
                                                    const QString &checkoutRoot);
    // development() of the running process's environment and the checkout it was built from.
    static std::optional<EngineLocator> development();
    // The resources folder of the installed layout around the running program
    // (<bin>/../share/orvane), whether or not it holds an engine.
    static QString installedResources();

    // OrvaneAgent beside the running program's executable, when it is an executable file.
    static std::optional<QString> agentHelper();

    // The complete environment of an engine process: the base variables, the AI keys of the
    // running process's own environment, ORVANE_AGENT, the extras (never integration
    // credentials), ASO_CREDENTIAL_STORE and the connected integrations' variables. Never
    // fails; nothing else of the parent's environment is inherited.
    static Environment environment(const Environment &extra,
                                   const CredentialVariables &credentials);
    // environment() with the shared integration credential store.
    static Environment environment(const Environment &extra);
    // The variables of the integrations connected in the shared credential store.
    static Environment integrationCredentialVariables();

    // The running process's own environment as a map.
    static Environment processEnvironment();
};

} // namespace Orvane
