/*
 * Finds the Codex command-line tool, builds the command line for one chat turn, and translates
 * what the tool prints into chat blocks and messages for the user. A run joins arguments() with
 * the shared ClaudeCLI runner, which supplies the process, environment, working folder and
 * callbacks. The remaining functions keep no state: they work only on the text or JSON they are
 * given. Tool calls and replies come out in the same text and tool_use form that the Claude client
 * produces.
 */
#include "AI/CodexCLI.h"

#include "Secrets/Redactor.h"

#include <QDir>
#include <QProcessEnvironment>

namespace Orvane {

// The search runs on the first call and its answer, even none, holds for the life of the process.
// A tool installed later is found only after a restart.
std::optional<QString> CodexCLI::binary()
{
    static const std::optional<QString> found =
        search(QDir::homePath(), QProcessEnvironment::systemEnvironment()
                                     .value(QStringLiteral("PATH"))
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts));
    return found;
}

// The order decides which copy wins: the usual install folders come before PATH, so a copy in
// ~/.local/bin is chosen over one found only through PATH.
std::optional<QString> CodexCLI::search(const QString &home, const QStringList &pathEntries)
{
    QStringList candidates = {
        home + QStringLiteral("/.local/bin/codex"), QStringLiteral("/opt/homebrew/bin/codex"),
        QStringLiteral("/usr/local/bin/codex"),     home + QStringLiteral("/.npm-global/bin/codex"),
        home + QStringLiteral("/.bun/bin/codex"),   home + QStringLiteral("/.volta/bin/codex"),
    };
    for (const QString &folder : pathEntries)
        candidates.append(folder + QStringLiteral("/codex"));
    for (const QString &candidate : candidates) {
        // A relative PATH entry such as "." would give "./codex", which depends on the current
        // folder, so it is passed over.
        if (QDir::isAbsolutePath(candidate) && ChildProcess::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

// Writes text as a TOML basic string, the form in which "-c key=value" takes a string. A quote,
// backslash or line break left as it is would end or break the value; a"b becomes "a\"b" with its
// outer quotes.
QString CodexCLI::quoted(const QString &text)
{
    QString out;
    // Room for the two outer quotes; escapes may still make the string grow.
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Order matters here: "exec" and its options, then "resume" with the session if there is one, and
// last "--" with the prompt.
QStringList CodexCLI::arguments(const QString &prompt, const std::optional<QString> &session,
                                const QString &helper, const QString &system,
                                std::optional<std::int64_t> workspaceAppID,
                                const std::optional<QString> &model)
{
    // These entries are already quoted, as they are joined into a TOML array below. App 42 gives
    // ["mcp","--app-id","42"]; without an app only "mcp" remains. A number holds nothing to
    // escape, so quoted() isn't needed.
    QStringList mcpArgs = {QStringLiteral("\"mcp\"")};
    if (workspaceAppID)
        mcpArgs << QStringLiteral("\"--app-id\"")
                << QLatin1Char('"') + QString::number(*workspaceAppID) + QLatin1Char('"');
    const QString server = QStringLiteral("mcp_servers.") + ClaudeCLI::serverName();

    QStringList args = {QStringLiteral("exec")};
    if (model)
        args << QStringLiteral("--model") << *model;
    // The user's own configuration is ignored, so the settings of a run come from the -c values
    // below. The Git check is skipped because the shared working folder need not be a repository.
    args << QStringLiteral("--json") << QStringLiteral("--ignore-user-config")
         << QStringLiteral("--skip-git-repo-check");
    // Nobody can answer a question during the run, so approvals are off and the sandbox is
    // read-only.
    args << QStringLiteral("-c") << QStringLiteral("sandbox_mode=\"read-only\"");
    args << QStringLiteral("-c") << QStringLiteral("approval_policy=\"never\"");
    args << QStringLiteral("-c") << QStringLiteral("developer_instructions=") + quoted(system);
    args << QStringLiteral("-c") << server + QStringLiteral(".command=") + quoted(helper);
    args << QStringLiteral("-c")
         << server + QStringLiteral(".args=[") + mcpArgs.join(QLatin1Char(',')) + QLatin1Char(']');
    // A server that can't start then fails the run instead of letting the turn go on without its
    // tools; failureMessage() has a text for that case.
    args << QStringLiteral("-c") << server + QStringLiteral(".required=true");
    // With approval prompts turned off, this server's tools have to be approved in advance.
    args << QStringLiteral("-c")
         << server + QStringLiteral(".default_tools_approval_mode=\"approve\"");
    args << QStringLiteral("-c") << QStringLiteral("web_search=\"disabled\"");
    // Switches off the tool's own shell, browser and similar features, so the model works through
    // the MCP server configured above.
    for (const char *feature :
         {"shell_tool", "multi_agent", "apps", "hooks", "browser_use", "computer_use"})
        args << QStringLiteral("--disable") << QString::fromLatin1(feature);
    if (session)
        args << QStringLiteral("resume") << *session;
    // After "--" nothing is read as an option, so a prompt such as "--help" stays plain text.
    args << QStringLiteral("--") << prompt;
    return args;
}

// The Codex value makes the shared runner choose this tool's environment. The returned task is the
// runner's own, so a launch failure reaches the caller as its exception.
QCoro::Task<> CodexCLI::run(const QString &binary, const QString &prompt,
                            const std::optional<QString> &resume, const QString &helper,
                            const QString &system, std::optional<std::int64_t> workspaceAppID,
                            const std::optional<QString> &model, ClaudeCLI::LineHandler onLine,
                            ClaudeCLI::ExitHandler onExit)
{
    return m_transport.runProcess(binary,
                                  arguments(prompt, resume, helper, system, workspaceAppID, model),
                                  ClaudeCLI::Tool::Codex, std::move(onLine), std::move(onExit));
}

// Recognised by the tool's wording, in either case; a differently phrased error counts as another
// failure.
bool CodexCLI::isMissingSession(const QString &text)
{
    return text.contains(QStringLiteral("no rollout found for thread id"), Qt::CaseInsensitive);
}

bool CodexCLI::isUnsupportedModel(const QString &text)
{
    return text.contains(QStringLiteral("model is not supported"), Qt::CaseInsensitive);
}

// Reads the lines from last to first, so the latest error wins: an "error" event saying A followed
// by a "turn.failed" saying B gives B.
std::optional<QString> CodexCLI::eventError(const QString &lines)
{
    const QStringList all = lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = all.crbegin(); line != all.crend(); ++line) {
        JSONValue event;
        try {
            event = JSONValue::parse(*line);
        } catch (const JSONParseError &) {
            // Lines that aren't JSON, such as plain log output or a line cut off at the start, are
            // skipped rather than ending the search.
            continue;
        }
        const std::optional<QString> type = event["type"].string();
        std::optional<QString> candidate;
        if (type == QStringLiteral("turn.failed"))
            candidate = event["error"]["message"].string();
        else if (type == QStringLiteral("error"))
            candidate = event["message"].string();
        // An error event without a text message doesn't count, and the search goes on to earlier
        // lines.
        if (candidate)
            return candidate;
    }
    return std::nullopt;
}

// The checks run from specific to general and the first match wins. The tool's own words appear
// only in the last answer, so that is the one that needs redacting.
QString CodexCLI::failureMessage(const QString &errorText)
{
    const QString trimmed = errorText.trimmed();
    const QString lower = trimmed.toLower();
    // The server's name must appear too, so that another MCP server's failure isn't blamed on this
    // one. The name is lower case, as a match against the lowered text requires.
    if (lower.contains(ClaudeCLI::serverName()) &&
        (lower.contains(QStringLiteral("failed to initialize")) ||
         lower.contains(QStringLiteral("handshaking with mcp server failed"))))
        return QString::fromUtf8(
            "Codex couldn't connect to Orvane's local research engine. Open Integrations → AI "
            "Clients (MCP), test the Codex connection, then start a new chat. If the test also "
            "fails, check that the complete Orvane app is installed.");
    if (lower.contains(QStringLiteral("not logged in")) ||
        lower.contains(QStringLiteral("authentication required")) ||
        lower.contains(QStringLiteral("please log in")))
        return QStringLiteral("Codex isn't signed in. Run `codex login` in a terminal, then reopen "
                              "Orvane and start a new chat.");
    if (trimmed.isEmpty())
        return QStringLiteral("Codex couldn't finish. Check your Codex login in a terminal with "
                              "`codex login status`.");
    return Redactor::redact(QStringLiteral("Codex couldn't finish. ") + trimmed);
}

// Takes the first form that yields something: the text elements of "content", the structured
// content, the result itself as a string, and finally its JSON. Text elements "a" and "b" are
// joined by a line break.
QString CodexCLI::toolResultText(const JSONValue &result)
{
    QStringList texts;
    for (const JSONValue &element : result["content"].arrayValue()) {
        if (!element.isObject() || element["type"].string() != QStringLiteral("text"))
            continue;
        if (std::optional<QString> text = element["text"].string())
            texts.append(*text);
    }
    const QString joined = texts.join(QLatin1Char('\n'));
    if (!joined.isEmpty())
        return joined;
    // Both spellings of the member are accepted, the one with an underscore first.
    std::optional<JSONValue> structured = result.find(QStringLiteral("structured_content"));
    if (!structured)
        structured = result.find(QStringLiteral("structuredContent"));
    // The structured value is read by the same rules: a string comes back unchanged, and an object
    // without text content ends as its JSON. Each call goes one level deeper into the value, so
    // this ends.
    if (structured && !structured->isNull())
        return toolResultText(*structured);
    if (result.isString())
        return *result.string();
    return QString::fromUtf8(result.serialize());
}

// Answers at most one block; an item of another type, or one lacking a required text member, gives
// an empty list.
std::vector<JSONValue> CodexCLI::blocks(const JSONValue &item)
{
    if (!item.isObject())
        return {};
    const std::optional<QString> type = item["type"].string();
    if (type == QStringLiteral("agent_message")) {
        if (!item["text"].isString())
            return {};
        return {JSONValue::object({{QStringLiteral("type"), QStringLiteral("text")},
                                   {QStringLiteral("text"), item["text"]}})};
    }
    if (type == QStringLiteral("mcp_tool_call")) {
        // A tool call can't be shown as a tool_use block without both its id and its tool name.
        if (!item["id"].isString() || !item["tool"].isString())
            return {};
        // A call without "arguments" gets an empty object, so the block always has an "input"
        // member.
        return {JSONValue::object({
            {QStringLiteral("type"), QStringLiteral("tool_use")},
            {QStringLiteral("id"), item["id"]},
            {QStringLiteral("name"), item["tool"]},
            {QStringLiteral("input"),
             item.find(QStringLiteral("arguments")).value_or(JSONValue::object({}))},
        })};
    }
    return {};
}

} // namespace Orvane
