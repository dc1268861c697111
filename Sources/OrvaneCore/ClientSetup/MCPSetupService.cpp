/*
 * Runs a set-up script through the engine's runtime and turns its JSON answers into typed values
 * or short status texts. Inspecting, planning, applying and testing each build an object with an
 * "action" member and hand it to request, which adds the tool paths, starts one child process and
 * returns the checked answer. The caller then reads "result" from it. A plan is decoded, held by
 * the caller and encoded again for applying, so the script gets back what it issued. No state is
 * kept between runs except the optional fixed tool set.
 */
#include "ClientSetup/MCPSetupService.h"

#include "AI/ClaudeCLI.h"
#include "Engine/EngineError.h"
#include "Storage/Paths.h"
#include "Support/ChildProcess.h"

#include <QDir>
#include <QFileInfo>

namespace Orvane {

namespace {

// A missing member and one of another type, null included, end in the same error, which names the
// key.
QString text(const JSONValue &json, const char *key)
{
    const std::optional<JSONValue> member = json.find(QString::fromLatin1(key));
    if (!member || !member->isString())
        throw EngineError::protocolError(
            QStringLiteral("Client setup answered without a text \"%1\".").arg(QLatin1String(key)));
    return *member->string();
}

bool flag(const JSONValue &json, const char *key)
{
    const std::optional<JSONValue> member = json.find(QString::fromLatin1(key));
    if (!member || !member->isBool())
        throw EngineError::protocolError(
            QStringLiteral("Client setup answered without a true or false \"%1\".").arg(QLatin1String(key)));
    return *member->boolValue();
}

// Missing and null both mean "none", while any other non-text value is an error, so a malformed
// answer is not mistaken for an absent one.
std::optional<QString> optionalText(const JSONValue &json, const char *key)
{
    const std::optional<JSONValue> member = json.find(QString::fromLatin1(key));
    if (!member || member->isNull())
        return std::nullopt;
    if (!member->isString())
        throw EngineError::protocolError(
            QStringLiteral("Client setup answered a \"%1\" that is not text.").arg(QLatin1String(key)));
    return member->string();
}

// Callers use this on what request returned, and request lets an answer through only when it
// contains "result".
JSONValue resultOf(const JSONValue &answer) { return answer[QStringLiteral("result")]; }

} // namespace

MCPClientStatus MCPClientStatus::decode(const JSONValue &json)
{
    if (!json.isObject())
        throw EngineError::protocolError(QStringLiteral("Client setup answered a client that is not an object."));
    // The values fill the struct by position, so their order must follow the declaration in the
    // header; two swapped flags would still compile. Braces evaluate left to right, so if
    // "connected" and "stale" are both missing, the error names "connected".
    return {text(json, "id"),          text(json, "name"),      text(json, "path"),
            flag(json, "installed"),   flag(json, "connected"), flag(json, "stale"),
            optionalText(json, "backup"), optionalText(json, "error")};
}

MCPSetupPlan MCPSetupPlan::decode(const JSONValue &json)
{
    if (!json.isObject())
        throw EngineError::protocolError(QStringLiteral("Client setup answered a plan that is not an object."));
    return {text(json, "client"),
            text(json, "operation"),
            text(json, "digest"),
            optionalText(json, "backup"),
            optionalText(json, "backupDigest"),
            text(json, "diff"),
            flag(json, "changed"),
            text(json, "path")};
}

// Keys mirror those decode reads. A backup that arrived as null was decoded to none, so its key is
// absent on the way back.
JSONValue MCPSetupPlan::encode() const
{
    JSONValue::Object members{{"client", client}, {"operation", operation}, {"digest", digest},
                              {"diff", diff},     {"changed", changed},     {"path", path}};
    if (backup)
        members.emplace("backup", *backup);
    if (backupDigest)
        members.emplace("backupDigest", *backupDigest);
    return JSONValue(std::move(members));
}

// With m_tools empty, request looks the tools up anew on each run, so a command-line tool
// installed in between is found.
MCPSetupService::MCPSetupService() = default;

// A given set replaces the lookup as a whole: a missing claude or codex stays missing and is not
// searched for.
MCPSetupService::MCPSetupService(Tools tools) : m_tools(std::move(tools)) {}

// The script's extension follows the server's: /opt/app/server.mjs gives /opt/app/mcp-setup.mjs,
// and any other file name there gives /opt/app/mcp-setup.js.
QString MCPSetupService::scriptPath(const EngineLocator &engine)
{
    const QFileInfo server(engine.server);
    const QString name = server.fileName() == QStringLiteral("server.mjs")
                             ? QStringLiteral("mcp-setup.mjs")
                             : QStringLiteral("mcp-setup.js");
    return server.absoluteDir().filePath(name);
}

std::optional<QString> MCPSetupService::codexBinary(const QString &home)
{
    const QStringList candidates{home + "/.local/bin/codex",      "/opt/homebrew/bin/codex",
                                 "/usr/local/bin/codex",          home + "/.npm-global/bin/codex",
                                 home + "/.bun/bin/codex",        home + "/.volta/bin/codex"};
    // Order decides when several copies are installed: the one in ~/.local/bin wins over the one
    // in /usr/local/bin.
    for (const QString &candidate : candidates) {
        if (ChildProcess::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

// m_tools is copied before the first suspension and no member is used after it; the rest works on
// locals in the coroutine frame, the child process among them.
QCoro::Task<JSONValue> MCPSetupService::request(JSONValue::Object request) const
{
    Tools tools;
    if (m_tools) {
        tools = *m_tools;
    } else {
        tools.home = QDir::homePath();
        tools.dataFolder = Paths::dataDirectory();
        tools.engine = EngineLocator::locate(EngineLocator::installedResources());
        tools.agent = EngineLocator::agentHelper();
        tools.claude = co_await ClaudeCLI::locate();
        tools.codex = codexBinary(tools.home);
    }
    if (!tools.engine)
        tools.engine = EngineLocator::locate(std::nullopt);
    if (!tools.agent)
        throw EngineLocator::LocateError(QStringLiteral("OrvaneAgent"));

    // The tool paths are set last and overwrite entries of the same name in the caller's request.
    // Claude and Codex are optional and their keys are left out when not found, whereas a missing
    // agent has already ended the call.
    request.insert_or_assign(QStringLiteral("helper"), JSONValue(*tools.agent));
    if (tools.claude)
        request.insert_or_assign(QStringLiteral("claude"), JSONValue(*tools.claude));
    if (tools.codex)
        request.insert_or_assign(QStringLiteral("codex"), JSONValue(*tools.codex));
    const QByteArray input = JSONValue(std::move(request)).serialize();

    ChildProcess script;
    script.setProgram(tools.engine->node, {scriptPath(*tools.engine)});
    // For the home /home/ana, PATH becomes /home/ana/.local/bin:/usr/local/bin:/usr/bin:/bin.
    std::map<QString, QString> environment{
        {QStringLiteral("HOME"), tools.home},
        {QStringLiteral("PATH"), tools.home + QStringLiteral("/.local/bin:/usr/local/bin:/usr/bin:/bin")}};
    if (!tools.dataFolder.isEmpty())
        environment.emplace(QStringLiteral("ORVANE_DATA_DIR"), tools.dataFolder);
    script.setEnvironment(std::move(environment));
    script.setWorkingDirectory(tools.home);
    script.setInput(ChildProcess::Input::Piped);
    script.setErrorOutput(ChildProcess::ErrorOutput::Discarded);
    script.setCapture(ChildProcess::Capture::Whole);
    script.setDeadline(tools.timeLimitMs);
    script.start();
    auto starting = script.started();
    co_await starting; // throws ProcessLaunchError
    if (!script.write(input))
        throw EngineError::processExited(QStringLiteral("Couldn't send the request to client setup."));
    // Marks the end of the request; a script reading its input to the end would otherwise wait
    // until the deadline.
    script.closeInput();
    const ChildProcess::Exit exit = co_await script.finished();

    JSONValue answer;
    try {
        answer = JSONValue::parse(exit.standardOutput);
    } catch (const JSONParseError &) {
        // Reached when the output is not valid JSON, for example when it is empty or was cut off
        // by the deadline.
        throw EngineError::processExited(QStringLiteral("Client setup did not respond. Try again."));
    }
    // Looked at before the exit code, so a script that reports an error and exits with 1 still has
    // its own message shown. An error that is neither text nor a number falls through to the check
    // below: {"error": null, "result": []} with exit code 0 is a success.
    if (const std::optional<JSONValue> error = answer.find(QStringLiteral("error"))) {
        if (const std::optional<QString> message = error->isString() || error->isNumber()
                                                       ? error->string()
                                                       : std::nullopt)
            throw EngineError::tool(*message);
    }
    if (exit.outcome == ChildProcess::Outcome::Success && exit.exitCode == 0
        && answer.contains(QStringLiteral("result")))
        co_return answer;
    throw EngineError::protocolError(QStringLiteral("Client setup failed"));
}

QCoro::Task<std::vector<MCPClientStatus>> MCPSetupService::inspect() const
{
    const JSONValue::Object asked{{"action", "inspect"}};
    const JSONValue answer = co_await request(asked);
    const JSONValue result = resultOf(answer);
    if (!result.isArray())
        throw EngineError::protocolError(QStringLiteral("Client setup answered a client list that is not a list."));
    std::vector<MCPClientStatus> statuses;
    // One malformed client fails the whole inspection; an empty list gives an empty vector.
    for (const JSONValue &element : result.arrayValue())
        statuses.push_back(MCPClientStatus::decode(element));
    co_return statuses;
}

// The operation name is passed on unchecked, so the script decides which ones it accepts.
QCoro::Task<MCPSetupPlan> MCPSetupService::plan(QString client, QString operation) const
{
    const JSONValue::Object asked{{"action", "plan"}, {"client", client}, {"operation", operation}};
    const JSONValue answer = co_await request(asked);
    co_return MCPSetupPlan::decode(resultOf(answer));
}

QCoro::Task<QString> MCPSetupService::apply(MCPSetupPlan plan) const
{
    const JSONValue::Object asked{{"action", "apply"}, {"plan", plan.encode()}};
    const JSONValue answer = co_await request(asked);
    const JSONValue backup = resultOf(answer)[QStringLiteral("backup")];
    if (backup.isString() || backup.isNumber())
        co_return QStringLiteral("Backup: ") + *backup.string();
    co_return QStringLiteral("Already up to date.");
}

QCoro::Task<QString> MCPSetupService::test(QString client) const
{
    const JSONValue::Object asked{{"action", "test"}, {"client", client}};
    const JSONValue answer = co_await request(asked);
    const JSONValue tools = resultOf(answer)[QStringLiteral("tools")];
    // Read as any integer is read from an answer: numeric text counts, a fraction is truncated.
    const std::optional<std::int64_t> count = tools.intValue();
    // Tests whether there is a number, not its value: 0 passes and reads "0 tools".
    if (!count)
        throw EngineError::protocolError(QStringLiteral("Setup test returned an invalid result"));
    co_return QStringLiteral("MCP handshake passed · ") + QString::number(*count) + QStringLiteral(" tools");
}

} // namespace Orvane
