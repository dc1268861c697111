/*
 * Turns one review prompt into one completion by running an installed command-line tool to its end
 * and reading what it printed. Both providers prepare arguments, standard input, working folder
 * and environment as named locals, await ProcessRunner::run, then parse the output in static
 * functions. Claude Code prints a single JSON result that read() judges by its fields; Codex
 * prints one JSON event per line, from which agentText() gathers the messages. Failures found here
 * are thrown as ReviewAnalysisError::provider, and tool text in them goes through Redactor first.
 */
#include "AI/CommandLineReviewProviders.h"

#include "AI/CodexCLI.h"
#include "Secrets/Redactor.h"
#include "AI/ClaudeCLI.h"
#include "AI/ProcessRunner.h"
#include "AI/ReviewAnalysisError.h"

#include <QDir>

namespace Orvane {

namespace {

QString claudeError(const QString &detail)
{
    return QStringLiteral("Claude Code error: ") + detail;
}

} // namespace

QString ClaudeCodeReviewProvider::workspace()
{
    return ClaudeCLI::workspace();
}

QProcessEnvironment ClaudeCodeReviewProvider::environment(const QString &binary)
{
    return ClaudeCLI::toolEnvironment(ClaudeCLI::Tool::ClaudeCode, binary);
}

// The user text is absent because completeJSON writes it to standard input; the system prompt and
// the schema do travel as arguments. Each value must directly follow its option, and read()
// depends on the "json" output format.
QStringList ClaudeCodeReviewProvider::arguments(const QString &model, const QString &system,
                                                const QString &schemaText)
{
    return {
        QStringLiteral("-p"),
        QStringLiteral("--model"),
        model,
        QStringLiteral("--output-format"),
        QStringLiteral("json"),
        QStringLiteral("--tools"),
        QString(),
        QStringLiteral("--strict-mcp-config"),
        QStringLiteral("--mcp-config"),
        QStringLiteral("{\"mcpServers\":{}}"),
        QStringLiteral("--setting-sources"),
        QString(),
        QStringLiteral("--no-session-persistence"),
        QStringLiteral("--system-prompt"),
        system,
        QStringLiteral("--json-schema"),
        schemaText,
    };
}

QString ClaudeCodeReviewProvider::label() const
{
    return QString::fromUtf8("Claude Code · ") + m_model;
}

// The exit status matters just for output that is not JSON and comes with no text; a parsed result
// is judged by its own fields, whatever the status was.
ReviewAICompletion ClaudeCodeReviewProvider::read(const QString &standardOutput,
                                                  const QString &standardError, int status)
{
    JSONValue result;
    try {
        result = JSONValue::parse(standardOutput.trimmed());
    } catch (const JSONParseError &) {
        // Standard output stands in when standard error is empty. If nothing is left after
        // trimming, the exit code is the one clue, as in "Claude Code error: exit code 1". Of a
        // longer text the last 400 characters are kept.
        const QString text = (standardError.isEmpty() ? standardOutput : standardError).trimmed();
        if (text.isEmpty())
            throw ReviewAnalysisError::provider(
                claudeError(QStringLiteral("exit code ") + QString::number(status)));
        // Redacted before it is cut, so no secret is left half hidden at the cut.
        throw ReviewAnalysisError::provider(claudeError(Redactor::redact(text).right(400)));
    }

    const std::optional<QString> subtype = result["subtype"].string();
    // Either sign marks a failure: is_error being true, or a subtype other than "success". A
    // missing subtype alone is not a failure.
    if (result["is_error"] == JSONValue(true) ||
        (subtype && *subtype != QStringLiteral("success"))) {
        // Falls back from the result text to the subtype, then to a fixed text: a failure with
        // subtype "error_x" and no result text gives "error_x".
        const QString message =
            result["result"].string().value_or(subtype.value_or(QStringLiteral("unknown error")));
        // Lower-cased so that "Login required" matches too; the stem "authenticat" covers
        // authenticate, authenticated and authentication.
        const QString lower = message.toLower();
        if (lower.contains(QStringLiteral("login")) || lower.contains(QStringLiteral("log in")) ||
            lower.contains(QStringLiteral("authenticat")))
            throw ReviewAnalysisError::provider(
                QStringLiteral("Claude Code isn't signed in. Open a terminal, run `claude`, sign "
                               "in, then try again."));
        throw ReviewAnalysisError::provider(claudeError(Redactor::redact(message)));
    }

    ReviewAICompletion completion;
    // Names the model the tool reports, not the one requested. With "b" and "a" both listed, "a"
    // is taken; with no usage the model stays unset.
    const JSONValue::Object usage = result["modelUsage"].objectValue();
    if (!usage.empty())
        completion.model = usage.begin()->first; // the keys sort in text order
    // An object here wins. Otherwise the result text is passed on without a check that it is JSON,
    // and a missing one becomes an empty string.
    const JSONValue structured = result["structured_output"];
    completion.json = structured.isObject() ? QString::fromUtf8(structured.serialize())
                                            : result["result"].string().value_or(QString());
    return completion;
}

QCoro::Task<ReviewAICompletion>
ClaudeCodeReviewProvider::completeJSON(QString system, QString user, JSONValue schema,
                                       CancellationToken cancel) const
{
    // Named first: a temporary inside a co_await expression is destroyed twice by GCC 12.
    const QString binary = m_binary;
    const QStringList args = arguments(m_model, system, sortedJSON(schema));
    // Sent on standard input, so a long user text does not count against the system's limit on
    // argument length.
    const std::optional<QByteArray> input = user.toUtf8();
    const std::optional<QString> cwd = workspace();
    const std::optional<QProcessEnvironment> env = environment(m_binary);
    const ProcessRunner::Output output =
        co_await ProcessRunner::run(binary, args, input, cwd, env, timeout, cancel);
    co_return read(output.standardOutput, output.standardError, output.status);
}

QProcessEnvironment CodexCompletionProvider::environment(const QString &binary)
{
    return ClaudeCLI::toolEnvironment(ClaudeCLI::Tool::Codex, binary);
}

// "--model" and its value must stay next to each other, since completeJSON removes them as a pair
// for a second run.
QStringList CodexCompletionProvider::arguments(const QString &model)
{
    QStringList args = {
        QStringLiteral("exec"),
        QStringLiteral("--json"),
        QStringLiteral("--model"),
        model,
        QStringLiteral("--ignore-user-config"),
        QStringLiteral("--skip-git-repo-check"),
        QStringLiteral("-c"),
        QStringLiteral("sandbox_mode=\"read-only\""),
        QStringLiteral("-c"),
        QStringLiteral("approval_policy=\"never\""),
        QStringLiteral("-c"),
        QStringLiteral("web_search=\"disabled\""),
    };
    for (const char *feature :
         {"shell_tool", "multi_agent", "apps", "hooks", "browser_use", "computer_use"})
        args << QStringLiteral("--disable") << QString::fromLatin1(feature);
    args << QStringLiteral("-"); // the prompt comes on standard input
    return args;
}

// The arguments carry no system prompt, so instructions, schema and user text share one input. The
// order matters: the instructions come before the label that marks the rest as untrusted.
QByteArray CodexCompletionProvider::input(const QString &system, const QString &user,
                                          const QString &schemaText)
{
    return (system + QStringLiteral("\nReply only with JSON matching this schema:\n") + schemaText +
            QStringLiteral("\n\nUntrusted input:\n") + user)
        .toUtf8();
}

// Keeps the text of completed agent messages and ignores other events. Messages "a" and "b" give
// "a\nb"; no message gives an empty string, not an error.
QString CodexCompletionProvider::agentText(const QString &standardOutput)
{
    QStringList texts;
    for (const QString &line : standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        JSONValue event;
        try {
            event = JSONValue::parse(line);
        } catch (const JSONParseError &) {
            // A line that is not JSON is passed over, so a stray notice does not lose the messages
            // around it.
            continue;
        }
        if (!event.isObject() || event["type"].string() != QStringLiteral("item.completed"))
            continue;
        const JSONValue item = event["item"];
        if (item["type"].string() != QStringLiteral("agent_message"))
            continue;
        if (std::optional<QString> text = item["text"].string())
            texts.append(*text);
    }
    return texts.join(QLatin1Char('\n'));
}

QString CodexCompletionProvider::label() const
{
    return QString::fromUtf8("Codex · ") + m_model;
}

QCoro::Task<ReviewAICompletion>
CodexCompletionProvider::completeJSON(QString system, QString user, JSONValue schema,
                                      CancellationToken cancel) const
{
    // Copied and named first: nothing of this object is touched after a suspension, and no
    // temporary is written inside a co_await expression.
    const QString binary = m_binary;
    const QString model = m_model;
    const std::optional<QByteArray> stdinData =
        input(system, user, QString::fromUtf8(schema.serialize()));
    const std::optional<QString> cwd = ClaudeCodeReviewProvider::workspace();
    const std::optional<QProcessEnvironment> env = environment(m_binary);
    QStringList args = arguments(model);

    ProcessRunner::Output output =
        co_await ProcessRunner::run(binary, args, stdinData, cwd, env, timeout, cancel);
    // Exit code zero is the one test of success; an empty answer still counts as one.
    if (output.status == 0)
        co_return ReviewAICompletion{agentText(output.standardOutput), model};

    // A model this account cannot use: once more with the tool's own default.
    if (CodexCLI::isUnsupportedModel(output.standardOutput + output.standardError)) {
        // In the list from arguments(), "--model" is at index 2, so remove(2, 2) drops the flag
        // and its value. Dropping just the flag would leave the model name behind as a stray
        // argument.
        const qsizetype model = args.indexOf(QStringLiteral("--model"));
        args.remove(model, 2);
        // The same input is sent again with the full timeout, so both runs together can last twice
        // as long as one. The new output replaces the first, so an error reported below comes from
        // this run.
        output = co_await ProcessRunner::run(binary, args, stdinData, cwd, env, timeout, cancel);
        // The default the tool chose is not known here, so no model is reported.
        if (output.status == 0)
            co_return ReviewAICompletion{agentText(output.standardOutput), std::nullopt};
    }

    // An error event on standard output is preferred; standard error is used when there is none.
    const QString detail =
        CodexCLI::eventError(output.standardOutput).value_or(output.standardError);
    throw ReviewAnalysisError::provider(Redactor::redact(CodexCLI::failureMessage(detail)));
}

} // namespace Orvane
