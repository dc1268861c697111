#pragma once

#include "Support/OrvaneError.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace Orvane {

// Finds the engine's files (Node.js runtime, MCP server script, command-line script) in the
// installed layout or a development checkout, and builds every engine process's environment.
struct EngineLocator final {
    using Environment = std::map<QString, QString>;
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

    // Probed afresh on every call.
    bool exists() const;

    // The installed engine, else the development one; throws LocateError.
    static EngineLocator locate(const std::optional<QString> &bundleResources);
    // node, engine/server.mjs and engine/cli.mjs; a partial engine is rejected as a whole.
    static std::optional<EngineLocator> bundled(const std::optional<QString> &resources);
    // engine/dist/ of ORVANE_REPO (even when empty), else of `checkoutRoot`; node is the first
    // executable of ORVANE_NODE, /opt/homebrew/bin/node, /usr/local/bin/node, /usr/bin/node.
    static std::optional<EngineLocator> development(const Environment &env,
                                                    const QString &checkoutRoot);
    // From this process's environment and the checkout it was built from.
    static std::optional<EngineLocator> development();
    // The running program's file (the application's, else the process's own link).
    static QString runningExecutable();
    // <bin>/../share/orvane, whether or not it holds an engine.
    static QString installedResources();

    // OrvaneAgent beside the running executable.
    static std::optional<QString> agentHelper();

    // Built from scratch: of the parent's environment only the AI keys pass, and integration
    // variables come only from `credentials`, never from `extra`. Never fails.
    static Environment environment(const Environment &extra,
                                   const CredentialVariables &credentials);
    // With the shared integration credential store.
    static Environment environment(const Environment &extra);
    static Environment integrationCredentialVariables();

    static Environment processEnvironment();
};

} // namespace Orvane
