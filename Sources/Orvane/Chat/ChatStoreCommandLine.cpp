// Turns run by the Claude Code and Codex tools, whose events are folded into the conversation.
#include "Chat/ChatStore.h"

#include "AI/ChatFailure.h"
#include "AI/ClaudeCLI.h"
#include "AI/CodexCLI.h"
#include "BackgroundSync/BackgroundSync.h"
#include "Engine/EngineLocator.h"
#include "Secrets/IntegrationSecrets.h"
#include "Secrets/Redactor.h"
#include "State/AppState.h"
#include "State/EngineGateway.h"
#include "Support/Completion.h"

#include <QPointer>

namespace Orvane {

namespace {

// Picks the text for a caught failure. The pointer form of dynamic_cast gives null for other
// exception types instead of throwing, so those fall through to what(), read as UTF-8.
QString errorText(const std::exception &failure)
{
    if (const auto *own = dynamic_cast<const OrvaneError *>(&failure))
        return own->description();
    return QString::fromUtf8(failure.what());
}

// Takes the QPointer by value because a coroutine copies its parameters into its frame, whereas a
// reference could dangle across the await. The default text stands when the state is gone or its
// host has no background sync.
QCoro::Task<QString> backgroundStatus(QPointer<AppState> state)
{
    QString background = QStringLiteral("Available in the installed app (not in development builds).");
    if (state) {
        if (BackgroundSync *sync = state->host().backgroundSync) {
            QCoro::Task<QString> reading = sync->statusText();
            background = co_await reading;
        }
    }
    co_return background;
}

// Returns a redacted copy with one output block per input block, in the same order. Callers can
// therefore store or show the result without touching the event they read.
JSONValue::Array redactedBlocks(const JSONValue::Array &blocks)
{
    JSONValue::Array out;
    for (const JSONValue &block : blocks)
        out.push_back(IntegrationSecrets::redact(block));
    return out;
}

} // namespace

// An agent function set in m_tools replaces the lookup entirely: if it returns nullopt, that is
// the answer, and the locator is not asked.
std::optional<QString> ChatStore::agentHelper() const
{
    return m_tools.agent ? m_tools.agent() : EngineLocator::agentHelper();
}

// Matches lower-cased substrings, so "authenticat" covers both "authentication" and
// "authenticated". Sign-in words are tested first and win over a limit mentioned in the same text.
// The sign-in message drops the tool's own words, while the other two append them, so callers
// redact the result.
QString ChatStore::friendlyCLIError(const QString &text)
{
    const QString lower = text.toLower();
    for (const char *word : {"login", "log in", "api key", "authenticat"}) {
        if (lower.contains(QLatin1String(word)))
            return QStringLiteral("Claude Code isn't signed in. Open a terminal, run `claude`, sign "
                                  "in, then try again.");
    }
    if (lower.contains(QLatin1String("rate limit")) || lower.contains(QLatin1String("usage limit")))
        return QStringLiteral("Claude Code usage limit reached: ") + text;
    return QStringLiteral("Claude Code error: ") + text;
}

// Ends a turn on every path that gives up or completes. With no error passed, m_error keeps
// whatever an event or exit handler put there, so those handlers set it first and then call this
// without an argument.
void ChatStore::finishCLI(std::optional<QString> error)
{
    if (error) {
        m_error = Redactor::redact(*error);
        m_errorOpensSettings = false;
    }
    // Late events and the exit of this run are ignored from here on; its tool is stopped.
    if (m_cliStop) {
        // Cancelling this token runs the launch's stop function, while cancelling m_cliTurns ends
        // the runner that delivers events and the end. Both are needed, since runCommandLine does
        // not listen to the runner's own token.
        m_cliStop->cancel();
        m_cliStop.reset();
    }
    m_cliTurns.cancel();
    m_live.clear();
    m_runningTools.clear();
    m_status.reset();
    // Runs after the per-run fields are cleared, so observers and the saved copy see a turn that
    // is over.
    markChanged();
    persist();
}

// Reports one of three outcomes: startFailure when the tool could not be started, exit when it ran
// and ended, or neither when the turn was stopped or the state vanished before the start. It
// touches no store members, so it can be called from a lambda that does not capture the store.
QCoro::Task<ChatStore::CommandLineEnd> ChatStore::runCommandLine(CommandLineLaunch launch, CancellationToken stop,
                                                                 ActionProgress<JSONValue> progress)
{
    CommandLineEnd end;
    QCoro::Task<QString> reading = backgroundStatus(launch.state);
    const QString background = co_await reading;
    // The await above may have let the user stop the turn or the state be destroyed, so both are
    // checked again before the state is dereferenced.
    if (stop.isCancelled() || !launch.state)
        co_return end;
    const QString system =
        systemPrompt(*launch.state, background, QDate::currentDate()).join(QStringLiteral("\n\n"));

    // Bridges the exit callback to the coroutine. The handler resolves its own copy, which has to
    // share its result with the one awaited below.
    Completion<std::pair<int, QString>> exited;
    QObject here;
    // Registered before the start and kept through the wait for the exit. Because the stop is
    // repeated after the start, launch.stop can be called twice and has to tolerate that,
    // including when nothing is running yet.
    const CancellationToken::Registration stopping = stop.onCancel(&here, launch.stop);
    try {
        QCoro::Task<> starting = launch.start(
            system, [progress](const JSONValue &event) { progress(event); },
            [exited](int status, const QString &errorTail) mutable {
                exited.resolve(std::pair<int, QString>(status, errorTail));
            });
        co_await starting;
    } catch (const std::exception &failure) {
        // Kept apart from an exit so that the caller can say the tool could not be started, rather
        // than that it failed while running.
        end.startFailure = errorText(failure);
        co_return end;
    }
    // A stop while the tool was starting reaches it now.
    if (stop.isCancelled())
        launch.stop();
    // Waits even after a stop, so the run ends here when the launch calls its exit handler.
    end.exit = co_await exited;
    co_return end;
}

void ChatStore::startCommandLine(CommandLineLaunch launch, std::function<void(const JSONValue &)> onEvent,
                                 std::function<void(CommandLineEnd)> onEnd)
{
    // One token is shared by m_cliStop, which finishCLI cancels, and the coroutine, which watches
    // it. The token the runner hands to the lambda is left unnamed. A new run replaces m_cliStop,
    // so the previous tool should have ended or been stopped by then.
    CancellationToken stopping;
    m_cliStop = stopping;
    m_cliTurns.runWithProgress<JSONValue>(
        [launch = std::move(launch), stopping](CancellationToken, ActionProgress<JSONValue> progress) mutable {
            return runCommandLine(std::move(launch), stopping, std::move(progress));
        },
        // An event that finished the turn (which cancels the runner) leaves the rest unread.
        [onEvent = std::move(onEvent)](const JSONValue &event) { onEvent(event); },
        [onEnd = std::move(onEnd)](CommandLineEnd end) { onEnd(std::move(end)); });
}

// Checks what the turn needs, resets the per-run state and hands over a launch. Each early exit
// goes through finishCLI, so the turn is closed even when nothing was started. The outcome arrives
// later through handleCLI and cliExited.
void ChatStore::runCLI(QString prompt, QString model, QPointer<AppState> state)
{
    m_codexTurn = false;
    const std::optional<QString> binary = cliBinary();
    const std::optional<QUuid> conversationID = m_currentID;
    if (!binary || !conversationID || !current())
        return finishCLI();
    // The tool reaches the engine through the agent, so it needs one located on this machine
    // (the tour's stand-in won't do), whether or not a client runs yet. Without one the state
    // knows why (not found, an upgrade that failed); that reason says more than the general text.
    if (!state || !state->gateway().engineLocator())
        return finishCLI(state && state->engineProblem() ? *state->engineProblem()
                                                         : QStringLiteral("The Orvane engine is not available."));
    // Carries the open workspace's app into the tool's MCP configuration; without a workspace no
    // app is named.
    const std::optional<std::int64_t> appID =
        m_workspace ? std::optional<std::int64_t>(m_workspace->appID()) : std::nullopt;
    QString config;
    try {
        const std::optional<QString> helper = agentHelper();
        // A missing helper is thrown so that it takes the same route to the user as a
        // configuration file that could not be written.
        if (!helper)
            throw EngineLocator::LocateError(QStringLiteral("OrvaneAgent"));
        config = ClaudeCLI::writeMCPConfig(*helper, appID);
    } catch (const std::exception &failure) {
        return finishCLI(errorText(failure));
    }
    // Leftovers from an earlier turn would do harm here: old blocks would mix into the live text,
    // and an old result flag would make cliExited keep quiet about a run that gave no answer.
    m_cliAccumulator = ClaudeClient::Accumulator();
    m_cliGotResult = false;
    const Conversation *selected = conversation(*conversationID);
    // The session id was stored by handleCLI from an earlier init event, and passing it continues
    // that session. On a first turn it is empty.
    const std::optional<QString> resume = selected ? selected->cliSession : std::nullopt;
    const QUuid id = *conversationID;
    // Shared by the start and stop functions, so the runner lives as long as either of them does.
    auto runner = std::make_shared<ClaudeCLI>();
    CommandLineLaunch launch{
        state,
        [runner, binary = *binary, prompt, resume, config, model](QString system, ClaudeCLI::LineHandler onLine,
                                                                 ClaudeCLI::ExitHandler onExit) -> QCoro::Task<> {
            QCoro::Task<> starting =
                runner->run(binary, prompt, resume, config, system, model, std::move(onLine), std::move(onExit));
            co_await starting;
        },
        [runner] { runner->stop(); }};
    startCommandLine(
        std::move(launch), [this, id](const JSONValue &event) { handleCLI(event, id); },
        [this](CommandLineEnd end) {
            if (end.startFailure)
                return finishCLI(QStringLiteral("Couldn't start Claude Code: ") + *end.startFailure);
            // Neither a failure nor an exit means the turn was stopped or the state went away
            // before the start, so there is nothing to tell the user.
            if (!end.exit)
                return finishCLI();
            cliExited(end.exit->first, end.exit->second);
        });
}

// Folds one event into the conversation. Partial output goes to m_live, finished messages go to
// the conversation, and tool ids move in and out of m_runningTools. Branches that change something
// reach the shared update and save at the end; events of no interest return before it.
void ChatStore::handleCLI(const JSONValue &event, const QUuid &conversationID)
{
    // The turn belongs to the conversation it was started in. After a switch to another one its
    // events are dropped, so they cannot land in the wrong place.
    if (m_currentID != conversationID)
        return;
    Conversation *target = conversation(conversationID);
    if (!target)
        return;
    const std::optional<QString> type = event["type"].string();
    if (!type)
        return;
    if (*type == QLatin1String("system")) {
        if (event["subtype"].string() == QLatin1String("init") && event["session_id"].isString())
            target->cliSession = event["session_id"].string();
    } else if (*type == QLatin1String("stream_event")) {
        const JSONValue inner = event["event"];
        const std::optional<QString> innerType = inner["type"].string();
        if (!innerType)
            return;
        const std::optional<std::int64_t> index = inner["index"].intValue();
        if (*innerType == QLatin1String("message_start")) {
            // A new message numbers its blocks afresh, so blocks kept from the previous one would
            // collide with the new indexes.
            m_cliAccumulator = ClaudeClient::Accumulator();
        } else if (*innerType == QLatin1String("content_block_start")) {
            if (!index || !inner.contains(QStringLiteral("content_block")))
                return;
            m_cliAccumulator.start(*index, inner["content_block"]);
        } else if (*innerType == QLatin1String("content_block_delta")) {
            if (!index || !inner.contains(QStringLiteral("delta")))
                return;
            m_cliAccumulator.delta(*index, inner["delta"]);
        } else if (*innerType == QLatin1String("content_block_stop")) {
            if (!index)
                return;
            m_cliAccumulator.stop(*index);
        } else {
            return;
        }
        // The accumulator keeps the unredacted text, and the whole is redacted again after each
        // change. A secret split over two deltas is thus joined before the redactor sees it.
        m_live = redactedBlocks(m_cliAccumulator.blocks());
    } else if (*type == QLatin1String("assistant")) {
        const JSONValue message = event["message"];
        const JSONValue::Array blocks = redactedBlocks(message["content"].arrayValue());
        const std::optional<QString> messageID = message["id"].string();
        JSONValue::Array &messages = target->messages;
        // Claude Code sends one event per block of a message: they join under its id.
        if (messageID && !messages.empty() && messages.back().isObject()
            && messages.back()["role"].string() == QLatin1String("assistant")
            && messages.back()["id"].string() == messageID) {
            JSONValue::Object last = messages.back().objectValue();
            JSONValue::Array content = last[QStringLiteral("content")].arrayValue();
            content.insert(content.end(), blocks.begin(), blocks.end());
            last[QStringLiteral("content")] = JSONValue(std::move(content));
            messages.back() = JSONValue(std::move(last));
        } else {
            JSONValue::Object appended{{"role", "assistant"}, {"content", JSONValue(blocks)}};
            if (messageID)
                appended.emplace(QStringLiteral("id"), *messageID);
            messages.push_back(IntegrationSecrets::redact(JSONValue(std::move(appended))));
        }
        for (const JSONValue &block : blocks) {
            if (block["type"].string() == QLatin1String("tool_use")) {
                // The id stays in the set until a tool_result naming it arrives in the "user"
                // branch, or until the turn is finished.
                if (const std::optional<QString> use = block["id"].string(); use && block["id"].isString())
                    m_runningTools.insert(*use);
            }
        }
        // The finished blocks are now in the conversation; leaving them in m_live as well would
        // show them twice.
        m_cliAccumulator = ClaudeClient::Accumulator();
        m_live.clear();
    } else if (*type == QLatin1String("user")) {
        // "user" events here carry the tools' answers. Blocks of other kinds are left out, and an
        // event with no tool_result adds no message.
        JSONValue::Array results;
        for (const JSONValue &block : redactedBlocks(event["message"]["content"].arrayValue())) {
            if (block["type"].string() == QLatin1String("tool_result"))
                results.push_back(block);
        }
        if (results.empty())
            return;
        target->messages.push_back(
            JSONValue(JSONValue::Object{{"role", "user"}, {"content", JSONValue(results)}}));
        for (const JSONValue &block : results) {
            if (block["tool_use_id"].isString())
                m_runningTools.erase(*block["tool_use_id"].string());
        }
        // Looked at after all results are stored and their ids released, so the conversation is
        // complete when the turn is cut short. This path returns early, hence its own timestamp;
        // finishCLI does the notifying and saving.
        for (const JSONValue &block : results) {
            if (ChatFailure::endsTurn(block)) {
                target->updated = QDateTime::currentDateTimeUtc();
                stop();
                appendDisconnectedNotice();
                finishCLI();
                return;
            }
        }
    } else if (*type == QLatin1String("result")) {
        // Tells cliExited that the tool gave its verdict. The turn itself stays open until the
        // process exits.
        m_cliGotResult = true;
        // Counts as success when subtype is exactly "success" and is_error is not true; a missing
        // subtype is a failure. With subtype "error_x" and no result text, the user sees "Claude
        // Code error: error_x".
        const bool failed = event["is_error"] == JSONValue(true)
            || event["subtype"].string() != QLatin1String("success") || !event["subtype"].isString();
        if (failed) {
            const QString detail = event["result"].string().value_or(
                event["subtype"].string().value_or(QStringLiteral("unknown error")));
            m_error = Redactor::redact(friendlyCLIError(detail));
            m_errorOpensSettings = false;
        }
    } else {
        return;
    }
    target->updated = QDateTime::currentDateTimeUtc();
    markChanged();
    persist();
}

void ChatStore::cliExited(int status, const QString &errorTail)
{
    // Speaks up when nothing else explains the end: no result event, no cancellation and no error
    // already set. Status 1 with an empty tail gives "Claude Code error: exit code 1", while
    // status 0 gives the message about a missing answer.
    if (!m_cliGotResult && !m_cliCancelled && !m_error) {
        if (status != 0)
            m_error = Redactor::redact(friendlyCLIError(
                errorTail.isEmpty() ? QStringLiteral("exit code ") + QString::number(status) : errorTail));
        else
            m_error = QStringLiteral("Claude Code stopped without an answer.");
        m_errorOpensSettings = false;
    }
    finishCLI();
}

// Starts a Codex turn, and is called again by codexExited to retry one. allowSessionRecovery says
// whether a lost thread may still be replaced by a new one.
void ChatStore::runCodex(QString prompt, QString model, QPointer<AppState> state, bool allowSessionRecovery)
{
    m_codexTurn = true;
    const std::optional<QString> binary = codexBinary();
    const std::optional<QUuid> conversationID = m_currentID;
    if (!binary || !conversationID || !current())
        return finishCLI();
    const std::optional<QString> helper = agentHelper();
    if (!helper)
        return finishCLI(QStringLiteral("The Orvane agent is not available."));
    m_cliGotResult = false;
    const Conversation *selected = conversation(*conversationID);
    const std::optional<QString> session = selected ? selected->cliSession : std::nullopt;
    std::optional<QString> passed;
    // A model Codex has refused is withheld and the tool runs without one. If "a" was refused,
    // asking for "a" passes nothing, while asking for "b" passes "b".
    if (m_codexRejectedModel != model)
        passed = model;
    m_codexResumeSession = session;
    // codexExited classifies the failure from this text, so an error left by the previous run
    // could trigger a needless retry.
    m_codexSessionError.reset();
    const std::optional<std::int64_t> appID =
        m_workspace ? std::optional<std::int64_t>(m_workspace->appID()) : std::nullopt;
    const QUuid id = *conversationID;
    auto runner = std::make_shared<CodexCLI>();
    CommandLineLaunch launch{
        state,
        [runner, binary = *binary, prompt, session, helper = *helper, appID,
         passed](QString system, ClaudeCLI::LineHandler onLine, ClaudeCLI::ExitHandler onExit) -> QCoro::Task<> {
            QCoro::Task<> starting = runner->run(binary, prompt, session, helper, system, appID, passed,
                                                 std::move(onLine), std::move(onExit));
            co_await starting;
        },
        [runner] { runner->stop(); }};
    startCommandLine(
        std::move(launch), [this, id](const JSONValue &event) { handleCodex(event, id); },
        [this, id, allowSessionRecovery, session, prompt, state, passed](CommandLineEnd end) {
            if (end.startFailure)
                return finishCLI(QStringLiteral("Couldn't start Codex: ") + *end.startFailure);
            if (!end.exit)
                return finishCLI();
            codexExited(end.exit->first, end.exit->second, id, allowSessionRecovery, session, prompt, state,
                        passed);
        });
}

void ChatStore::handleCodex(const JSONValue &event, const QUuid &conversationID)
{
    if (m_currentID != conversationID)
        return;
    Conversation *target = conversation(conversationID);
    if (!target)
        return;
    const QString type = event["type"].string().value_or(QString());
    if (type == QLatin1String("thread.started")) {
        // Kept for the next turn to resume. An event without a usable thread id clears the stored
        // one.
        target->cliSession = event["thread_id"].isString() ? event["thread_id"].string() : std::nullopt;
    } else if (type == QLatin1String("item.started") || type == QLatin1String("item.updated")) {
        const JSONValue item = event["item"];
        if (item["type"].string() == QLatin1String("mcp_tool_call") && item["id"].isString()) {
            m_runningTools.insert(*item["id"].string());
            // Reads for example "Codex is using search…" for a tool named "search", and names
            // Orvane when the item gives no tool.
            m_status = QStringLiteral("Codex is using ")
                + (item["tool"].isString() ? *item["tool"].string() : QStringLiteral("Orvane"))
                + QChar(0x2026);
        }
    } else if (type == QLatin1String("item.completed")) {
        if (!event.contains(QStringLiteral("item")))
            return;
        const JSONValue item = event["item"];
        const JSONValue::Array blocks = redactedBlocks(CodexCLI::blocks(item));
        if (!blocks.empty())
            target->messages.push_back(
                JSONValue(JSONValue::Object{{"role", "assistant"}, {"content", JSONValue(blocks)}}));
        // Codex reports a call and its answer in one item. The answer is stored as a separate user
        // message with a tool_result block, the same shape handleCLI stores for Claude Code.
        if (item["type"].string() == QLatin1String("mcp_tool_call") && item["id"].isString()) {
            const QString use = *item["id"].string();
            m_runningTools.erase(use);
            JSONValue result;
            if (const std::optional<JSONValue> found = item.find(QStringLiteral("result")))
                result = *found;
            else if (const std::optional<JSONValue> failure = item.find(QStringLiteral("error")))
                result = *failure;
            // The signs of failure are tried in order: a non-null error, status "failed", then
            // isError or is_error inside the result. With error null, status "completed" and a
            // result of {"isError": true}, the call is still marked as failed.
            const std::optional<JSONValue> failure = item.find(QStringLiteral("error"));
            bool isError = false;
            if (failure && !failure->isNull())
                isError = true;
            else if (item["status"].string() == QLatin1String("failed") && item["status"].isString())
                isError = true;
            else if (result["isError"] == JSONValue(true))
                isError = true;
            else if (result["is_error"].isBool())
                isError = result["is_error"] == JSONValue(true);
            const JSONValue block = makeResult(
                use, IntegrationSecrets::redact(CodexCLI::toolResultText(result)), isError);
            target->messages.push_back(JSONValue(
                JSONValue::Object{{"role", "user"}, {"content", JSONValue::array({block})}}));
            target->updated = QDateTime::currentDateTimeUtc();
            if (ChatFailure::endsTurn(block)) {
                stop();
                appendDisconnectedNotice();
                return;
            }
        }
        m_status.reset();
    } else if (type == QLatin1String("turn.completed")) {
        m_cliGotResult = true;
    } else if (type == QLatin1String("turn.failed") || type == QLatin1String("error")) {
        m_cliGotResult = true;
        const QString message = event["error"]["message"].isString()
            ? *event["error"]["message"].string()
            : event["message"].isString()
            ? *event["message"].string()
            : QStringLiteral("Request failed. Check your Codex login and try again.");
        // Keeps the tool's own wording for the checks in codexExited, because m_error holds a
        // rewritten message meant for the user.
        m_codexSessionError = message;
        m_error = IntegrationSecrets::redact(CodexCLI::failureMessage(message));
        m_errorOpensSettings = false;
    }
    target->updated = QDateTime::currentDateTimeUtc();
    markChanged();
    persist();
}

// Decides between ending the turn and running it again. Either retry returns without finishCLI, so
// the turn stays open for the new run. Each kind can happen once, so one prompt leads to at most
// three runs: the first, one for a lost thread and one for a refused model.
void ChatStore::codexExited(int status, const QString &errorTail, const QUuid &conversationID,
                            bool allowSessionRecovery, std::optional<QString> session,
                            QString prompt, QPointer<AppState> state,
                            std::optional<QString> model)
{
    if (m_currentID != conversationID) {
        // The user moved on; the turn still has to end.
        finishCLI();
        return;
    }
    Conversation *target = conversation(conversationID);
    // An error reported as an event takes precedence over the tail of the tool's error output.
    const QString text = m_codexSessionError.value_or(errorTail);
    if (!m_cliCancelled && allowSessionRecovery && session && CodexCLI::isMissingSession(text)) {
        // The tool forgot the thread: start it again as a new one, once.
        if (target)
            target->cliSession.reset();
        // The failed run's message must go, or it would remain on screen after a successful retry
        // and keep a later failure from being reported.
        m_error.reset();
        m_errorOpensSettings = false;
        // An empty model here means that runCodex withheld the refused one, so the refused name is
        // passed back and withheld again. The false stops a second recovery.
        runCodex(prompt, model.value_or(m_codexRejectedModel.value_or(QString())), state, false);
        return;
    }
    if (!m_cliCancelled && model && CodexCLI::isUnsupportedModel(text)) {
        // Must be set before runCodex, which compares against it and then passes no model. The
        // next exit thus arrives with an empty model and cannot enter this branch again.
        m_codexRejectedModel = model;
        // The refused run may have stored a thread of its own, so the session from before it is
        // put back for the retry to resume.
        if (target)
            target->cliSession = session;
        m_error.reset();
        m_errorOpensSettings = false;
        runCodex(prompt, *model, state, allowSessionRecovery);
        return;
    }
    // Unlike cliExited, a non-zero status counts as a failure even after a completed turn, unless
    // an error is already set or the user cancelled.
    if (!m_cliCancelled && !m_error && (!m_cliGotResult || status != 0)) {
        m_error = CodexCLI::failureMessage(errorTail);
        m_errorOpensSettings = false;
    }
    finishCLI();
}

} // namespace Orvane
