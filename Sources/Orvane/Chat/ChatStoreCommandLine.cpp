// Turns run by the Claude Code and Codex tools, whose events are folded into the conversation.
#include "Chat/ChatStore.h"

#include "AI/ChatFailure.h"
#include "AI/ClaudeCLI.h"
#include "AI/CodexCLI.h"
#include "Engine/EngineLocator.h"
#include "Secrets/IntegrationSecrets.h"
#include "Secrets/Redactor.h"
#include "State/AppState.h"
#include "State/BackgroundSync.h"
#include "Support/Completion.h"

#include <QPointer>

namespace Orvane {

namespace {

QString errorText(const std::exception &failure)
{
    if (const auto *own = dynamic_cast<const OrvaneError *>(&failure))
        return own->description();
    return QString::fromUtf8(failure.what());
}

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

JSONValue::Array redactedBlocks(const JSONValue::Array &blocks)
{
    JSONValue::Array out;
    for (const JSONValue &block : blocks)
        out.push_back(IntegrationSecrets::redact(block));
    return out;
}

bool containsIgnoringCase(const QString &text, const char *word)
{
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace

std::optional<QString> ChatStore::agentHelper() const
{
    return m_tools.agent ? m_tools.agent() : EngineLocator::agentHelper();
}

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

void ChatStore::finishCLI(std::optional<QString> error)
{
    if (error) {
        m_error = Redactor::redact(*error);
        m_errorOpensSettings = false;
    }
    // Late events and the exit of this run are ignored from here on.
    ++m_cliRun;
    m_cli.reset();
    m_codex.reset();
    m_cliTurn = false;
    m_live.clear();
    m_runningTools.clear();
    m_status.reset();
    markChanged();
    persist();
}

QCoro::Task<std::optional<QString>> ChatStore::commandLinePrompt(QPointer<ChatStore> store,
                                                                 QPointer<AppState> state)
{
    QCoro::Task<QString> reading = backgroundStatus(state);
    const QString background = co_await reading;
    if (!store)
        co_return std::nullopt;
    if (store->m_cliCancelled || !state) {
        store->finishCLI();
        co_return std::nullopt;
    }
    co_return systemPrompt(*state, background, QDate::currentDate()).join(QStringLiteral("\n\n"));
}

QCoro::Task<> ChatStore::runCLI(QPointer<ChatStore> store, QString prompt, QString model,
                                QPointer<AppState> state)
{
    if (!store)
        co_return;
    const std::optional<QString> binary = store->cliBinary();
    const std::optional<QUuid> conversationID = store->m_currentID;
    if (!binary || !conversationID || !store->current())
        co_return store->finishCLI();
    if (!state || !state->requests().hasEngine())
        co_return store->finishCLI(QStringLiteral("The Orvane engine is not available."));
    const std::optional<std::int64_t> appID =
        store->m_workspace ? std::optional<std::int64_t>(store->m_workspace->appID()) : std::nullopt;
    QString config;
    try {
        const std::optional<QString> helper = store->agentHelper();
        if (!helper)
            throw EngineLocator::LocateError(QStringLiteral("OrvaneAgent"));
        config = ClaudeCLI::writeMCPConfig(*helper, appID);
    } catch (const std::exception &failure) {
        co_return store->finishCLI(errorText(failure));
    }
    QCoro::Task<std::optional<QString>> prompting = commandLinePrompt(store, state);
    const std::optional<QString> prompted = co_await prompting;
    if (!prompted || !store)
        co_return;
    const QString &system = *prompted;

    store->m_cli = std::make_unique<ClaudeCLI>();
    store->m_cliAccumulator = ClaudeClient::Accumulator();
    store->m_cliGotResult = false;
    const std::uint64_t run = ++store->m_cliRun;
    const Conversation *selected = store->conversation(*conversationID);
    const std::optional<QString> resume = selected ? selected->cliSession : std::nullopt;
    const QUuid id = *conversationID;
    ClaudeCLI::LineHandler onLine = [store, run, id](const JSONValue &event) {
        if (store && store->m_cliRun == run && store->m_cli)
            store->handleCLI(event, id);
    };
    ClaudeCLI::ExitHandler onExit = [store, run](int status, const QString &errorTail) {
        if (store && store->m_cliRun == run && store->m_cli)
            store->cliExited(status, errorTail);
    };
    ClaudeCLI *runner = store->m_cli.get();
    try {
        QCoro::Task<> starting =
            runner->run(*binary, prompt, resume, config, system, model, onLine, onExit);
        co_await starting;
    } catch (const std::exception &failure) {
        if (store && store->m_cliRun == run)
            store->finishCLI(QStringLiteral("Couldn't start Claude Code: ") + errorText(failure));
    }
}

void ChatStore::handleCLI(const JSONValue &event, const QUuid &conversationID)
{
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
                if (const std::optional<QString> use = block["id"].string(); use && block["id"].isString())
                    m_runningTools.insert(*use);
            }
        }
        m_cliAccumulator = ClaudeClient::Accumulator();
        m_live.clear();
    } else if (*type == QLatin1String("user")) {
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
        m_cliGotResult = true;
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
    if (!m_cli)
        return;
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

QCoro::Task<> ChatStore::runCodex(QPointer<ChatStore> store, QString prompt, QString model,
                                  QPointer<AppState> state, bool allowSessionRecovery)
{
    if (!store)
        co_return;
    const std::optional<QString> binary = store->codexBinary();
    const std::optional<QUuid> conversationID = store->m_currentID;
    if (!binary || !conversationID || !store->current())
        co_return store->finishCLI();
    const std::optional<QString> helper = store->agentHelper();
    if (!helper)
        co_return store->finishCLI(QStringLiteral("The Orvane agent is not available."));
    QCoro::Task<std::optional<QString>> prompting = commandLinePrompt(store, state);
    const std::optional<QString> prompted = co_await prompting;
    if (!prompted || !store)
        co_return;
    const QString &system = *prompted;

    store->m_codex = std::make_unique<CodexCLI>();
    store->m_cliGotResult = false;
    const std::uint64_t run = ++store->m_cliRun;
    const Conversation *selected = store->conversation(*conversationID);
    const std::optional<QString> session = selected ? selected->cliSession : std::nullopt;
    std::optional<QString> passed;
    if (store->m_codexRejectedModel != model)
        passed = model;
    store->m_codexResumeSession = session;
    store->m_codexSessionError.reset();
    const std::optional<std::int64_t> appID =
        store->m_workspace ? std::optional<std::int64_t>(store->m_workspace->appID()) : std::nullopt;
    const QUuid id = *conversationID;
    ClaudeCLI::LineHandler onLine = [store, run, id](const JSONValue &event) {
        if (store && store->m_cliRun == run && store->m_codex)
            store->handleCodex(event, id);
    };
    ClaudeCLI::ExitHandler onExit = [store, run, id, allowSessionRecovery, session, prompt, state,
                                     passed](int status, const QString &errorTail) {
        if (store && store->m_cliRun == run && store->m_codex)
            store->codexExited(status, errorTail, id, allowSessionRecovery, session, prompt, state,
                               passed);
    };
    CodexCLI *runner = store->m_codex.get();
    try {
        QCoro::Task<> starting =
            runner->run(*binary, prompt, session, *helper, system, appID, passed, onLine, onExit);
        co_await starting;
    } catch (const std::exception &failure) {
        if (store && store->m_cliRun == run)
            store->finishCLI(QStringLiteral("Couldn't start Codex: ") + errorText(failure));
    }
}

void ChatStore::handleCodex(const JSONValue &event, const QUuid &conversationID)
{
    if (m_currentID != conversationID || !m_codex)
        return;
    Conversation *target = conversation(conversationID);
    if (!target)
        return;
    const QString type = event["type"].string().value_or(QString());
    if (type == QLatin1String("thread.started")) {
        target->cliSession = event["thread_id"].isString() ? event["thread_id"].string() : std::nullopt;
    } else if (type == QLatin1String("item.started") || type == QLatin1String("item.updated")) {
        const JSONValue item = event["item"];
        if (item["type"].string() == QLatin1String("mcp_tool_call") && item["id"].isString()) {
            m_runningTools.insert(*item["id"].string());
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
        if (item["type"].string() == QLatin1String("mcp_tool_call") && item["id"].isString()) {
            const QString use = *item["id"].string();
            m_runningTools.erase(use);
            JSONValue result;
            if (const std::optional<JSONValue> found = item.find(QStringLiteral("result")))
                result = *found;
            else if (const std::optional<JSONValue> failure = item.find(QStringLiteral("error")))
                result = *failure;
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
        m_codexSessionError = message;
        m_error = IntegrationSecrets::redact(CodexCLI::failureMessage(message));
        m_errorOpensSettings = false;
    }
    target->updated = QDateTime::currentDateTimeUtc();
    markChanged();
    persist();
}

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
    const QString text = m_codexSessionError.value_or(errorTail);
    if (!m_cliCancelled && allowSessionRecovery && session && CodexCLI::isMissingSession(text)) {
        // The tool forgot the thread: start it again as a new one, once.
        if (target)
            target->cliSession.reset();
        m_error.reset();
        m_errorOpensSettings = false;
        Async::detach(runCodex(QPointer<ChatStore>(this), prompt,
                               model.value_or(m_codexRejectedModel.value_or(QString())), state, false));
        return;
    }
    if (!m_cliCancelled && model && CodexCLI::isUnsupportedModel(text)) {
        m_codexRejectedModel = model;
        if (target)
            target->cliSession = session;
        m_error.reset();
        m_errorOpensSettings = false;
        Async::detach(runCodex(QPointer<ChatStore>(this), prompt, *model, state, allowSessionRecovery));
        return;
    }
    if (!m_cliCancelled && !m_error && (!m_cliGotResult || status != 0)) {
        m_error = CodexCLI::failureMessage(errorTail);
        m_errorOpensSettings = false;
    }
    finishCLI();
}

} // namespace Orvane
