#pragma once

#include "AI/ClaudeCLI.h"
#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

// Runs the Codex command-line tool the user installed and signed in to, one chat turn per run
// ("exec" mode, JSON events, the agent's MCP server as its only tools) through ClaudeCLI's
// runner; the static helpers turn its output into what the chat and review analysis show.
class CodexCLI final {
public:
    CodexCLI() = default;

    // The installed tool, looked up once per process: the usual install folders, then PATH.
    static std::optional<QString> binary();
    static std::optional<QString> search(const QString &home, const QStringList &pathEntries);

    // The command line of one chat turn; the prompt comes last, after "--", so it can never be
    // read as an option.
    static QStringList arguments(const QString &prompt, const std::optional<QString> &session,
                                 const QString &helper, const QString &system,
                                 std::optional<std::int64_t> workspaceAppID,
                                 const std::optional<QString> &model);

    // The task ends once the tool runs, or throws ProcessLaunchError; then no callback follows.
    QCoro::Task<> run(const QString &binary, const QString &prompt,
                      const std::optional<QString> &resume, const QString &helper,
                      const QString &system, std::optional<std::int64_t> workspaceAppID,
                      const std::optional<QString> &model, ClaudeCLI::LineHandler onLine,
                      ClaudeCLI::ExitHandler onExit);
    void stop() { m_transport.stop(); }
    ChildProcess *process() const { return m_transport.process(); }

    // Case-insensitive tests on a failure text.
    static bool isMissingSession(const QString &text);
    static bool isUnsupportedModel(const QString &text);
    // The message of the last error event ("turn.failed" or "error") among JSON lines.
    static std::optional<QString> eventError(const QString &lines);
    // What the user is shown for a failed run, redacted.
    static QString failureMessage(const QString &errorText);
    // The text of an MCP tool result: its text content, else its structured content, else the
    // value itself as text or compact JSON.
    static QString toolResultText(const JSONValue &result);
    // The canonical block of a finished item: the agent's text or an MCP tool call; none for
    // anything else.
    static std::vector<JSONValue> blocks(const JSONValue &item);

    // A text as a JSON string literal, slashes left alone: the quoting of the overrides.
    static QString quoted(const QString &text);

private:
    ClaudeCLI m_transport;
};

} // namespace Orvane
