#pragma once

#include "Engine/EngineLocator.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace Orvane {

// One AI client as the engine's set-up script sees it.
struct MCPClientStatus {
    QString id;
    QString name;
    QString path;
    bool installed = false;
    bool connected = false;
    bool stale = false;
    std::optional<QString> backup;
    std::optional<QString> error;

    // Throws EngineError (protocolError) naming the member that is missing or of another type.
    static MCPClientStatus decode(const JSONValue &json);
    bool operator==(const MCPClientStatus &) const = default;
};

// A reviewed change to one client's configuration; the script's digests travel back unchanged.
struct MCPSetupPlan {
    QString client;
    QString operation;
    QString digest;
    std::optional<QString> backup;
    std::optional<QString> backupDigest;
    QString diff;
    bool changed = false;
    QString path;

    QString id() const { return client + operation; }
    static MCPSetupPlan decode(const JSONValue &json);
    // Leaves out the absent backup members.
    JSONValue encode() const;
    bool operator==(const MCPSetupPlan &) const = default;
};

// Connects the user's own AI clients to the engine through `OrvaneAgent mcp`. It edits no
// configuration itself: each operation runs the engine's set-up script once, with one JSON
// request on its input and one JSON answer on its output, under a 55-second limit.
class MCPSetupService final {
public:
    // What the service runs with; the default is found from the running program.
    struct Tools {
        std::optional<EngineLocator> engine; // none: the locate error is thrown
        std::optional<QString> agent;        // the OrvaneAgent executable
        std::optional<QString> claude;
        std::optional<QString> codex;
        QString home;
        QString dataFolder;                  // where the config backups go; empty: under `home`
        int timeLimitMs = 55'000;
    };

    MCPSetupService();
    explicit MCPSetupService(Tools tools);

    QCoro::Task<std::vector<MCPClientStatus>> inspect() const;
    QCoro::Task<MCPSetupPlan> plan(QString client, QString operation) const;
    // "Backup: <path>", or "Already up to date." when nothing was backed up.
    QCoro::Task<QString> apply(MCPSetupPlan plan) const;
    // "MCP handshake passed · <n> tools".
    QCoro::Task<QString> test(QString client) const;

    // The set-up script beside the engine's server script.
    static QString scriptPath(const EngineLocator &engine);
    // The first executable of the usual Codex install places under `home`.
    static std::optional<QString> codexBinary(const QString &home);

    // The whole answer of one run; throws EngineError or the locate error.
    QCoro::Task<JSONValue> request(JSONValue::Object request) const;

private:
    std::optional<Tools> m_tools;
};

} // namespace Orvane
