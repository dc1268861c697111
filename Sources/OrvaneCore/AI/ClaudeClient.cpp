#include "AI/ClaudeClient.h"

#include "AI/Canonical.h"
#include "Secrets/Redactor.h"

namespace Orvane {

namespace {

QString textOf(const JSONValue &value)
{
    return Canonical::text(value).value_or(QString());
}

// A tool-input text is only ever parsed once, at the block's stop.
std::optional<JSONValue> parsedObject(const QString &text)
{
    try {
        JSONValue parsed = JSONValue::parse(text);
        if (parsed.isObject())
            return parsed;
    } catch (const JSONParseError &) {
    }
    return std::nullopt;
}

AIError streamError(const JSONValue &event, const QString &key)
{
    const JSONValue error = event["error"];
    const QString type = error["type"].string().value_or(QString());
    const std::optional<QString> message =
        error["message"].isString() ? error["message"].string() : std::nullopt;
    const QString redacted = Redactor::redact(message.value_or(QStringLiteral("unknown")), key);
    if (type == QLatin1String("overloaded_error"))
        return AIError::overloaded(AIProviderID::Anthropic);
    if (type == QLatin1String("rate_limit_error"))
        return AIError::rateLimited(AIProviderID::Anthropic, std::nullopt);
    return AIError::stream(AIProviderID::Anthropic, redacted);
}

QCoro::Task<AITurn> runStream(std::shared_ptr<const AITransport> transport, AIHTTPRequest request,
                              QString model, QString key, AIEventHandler onEvent,
                              CancellationToken cancel)
{
    AIHTTPResponse response = co_await transport->openChecked(
        request, AIProviderID::Anthropic, model, key, onEvent, cancel);
    ClaudeClient::Accumulator accumulator;
    std::optional<QString> stopReason;
    std::vector<JSONValue> reported;
    for (;;) {
        cancel.throwIfCancelled();
        const std::optional<QString> line = co_await response.lines->next();
        if (!line)
            break;
        cancel.throwIfCancelled();
        const std::optional<JSONValue> event = AISSE::json(*line);
        if (!event || !event->isObject())
            continue;
        const QString type = (*event)["type"].string().value_or(QString());
        const std::optional<std::int64_t> index = (*event)["index"].intValue();
        if (type == QLatin1String("content_block_start")) {
            if (index && event->contains("content_block"))
                accumulator.start(*index, (*event)["content_block"]);
        } else if (type == QLatin1String("content_block_delta")) {
            if (index && event->contains("delta"))
                accumulator.delta(*index, (*event)["delta"]);
        } else if (type == QLatin1String("content_block_stop")) {
            if (index)
                accumulator.stop(*index);
        } else if (type == QLatin1String("message_delta")) {
            const JSONValue delta = (*event)["delta"];
            if (delta.isObject()) {
                if (const std::optional<QString> reason = Canonical::text(delta["stop_reason"]))
                    stopReason = reason;
            }
        } else if (type == QLatin1String("error")) {
            throw streamError(*event, key);
        } else {
            continue;
        }
        reported = accumulator.blocks();
        co_await report(onEvent, AIEvent::content(reported));
    }
    cancel.throwIfCancelled();
    co_return AITurn{reported, stopReason};
}

QCoro::Task<QString> runTest(std::shared_ptr<const AITransport> transport, AIHTTPRequest request,
                             QString model, QString key, CancellationToken cancel)
{
    if (!request.url.isValid())
        throw AIError::modelNotFound(AIProviderID::Anthropic, model);
    AIHTTPResponse response =
        co_await transport->openChecked(request, AIProviderID::Anthropic, model, key, {}, cancel);
    QString name = model;
    try {
        const QString body = co_await response.body(50000);
        if (const std::optional<QString> display = Canonical::text(JSONValue::parse(body)["display_name"]))
            name = *display;
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
    }
    co_return QStringLiteral("Key works. ") + name + QStringLiteral(" is available.");
}

} // namespace

void ClaudeClient::Accumulator::start(std::int64_t index, const JSONValue &block)
{
    m_order[index] = m_blocks.size();
    m_blocks.push_back(block);
}

void ClaudeClient::Accumulator::delta(std::int64_t index, const JSONValue &delta)
{
    const auto found = m_order.find(index);
    if (found == m_order.end() || !m_blocks[found->second].isObject())
        return;
    JSONValue::Object block = m_blocks[found->second].objectValue();
    const QString type = delta["type"].string().value_or(QString());
    auto append = [&](const char *member) {
        const QString name = QString::fromLatin1(member);
        const auto old = block.find(name);
        block[name] = (old == block.end() ? QString() : textOf(old->second)) + textOf(delta[member]);
    };
    if (type == QLatin1String("text_delta"))
        append("text");
    else if (type == QLatin1String("thinking_delta"))
        append("thinking");
    else if (type == QLatin1String("signature_delta"))
        append("signature");
    else if (type == QLatin1String("input_json_delta"))
        m_partialJSON[index] += textOf(delta["partial_json"]);
    else
        return;
    m_blocks[found->second] = JSONValue(std::move(block));
}

void ClaudeClient::Accumulator::stop(std::int64_t index)
{
    const auto found = m_order.find(index);
    if (found == m_order.end())
        return;
    const JSONValue &current = m_blocks[found->second];
    if (!current.isObject() || current.count() == 0 ||
        current["type"].string() != QStringLiteral("tool_use"))
        return;
    const auto partial = m_partialJSON.find(index);
    const QString text = partial == m_partialJSON.end() ? QString() : partial->second;
    if (text.isEmpty())
        return;
    JSONValue::Object block = current.objectValue();
    if (std::optional<JSONValue> input = parsedObject(text))
        block[QStringLiteral("input")] = std::move(*input);
    else
        block[QStringLiteral("_invalid_input")] = text;
    m_blocks[found->second] = JSONValue(std::move(block));
}

ClaudeClient::ClaudeClient(QString apiKey, QString model,
                           std::shared_ptr<const AITransport> transport, QUrl base)
    : m_apiKey(std::move(apiKey)), m_model(std::move(model)), m_transport(std::move(transport)),
      m_base(std::move(base))
{
}

QUrl ClaudeClient::endpoint()
{
    static const QUrl address =
        AIEndpoints::appending(AIEndpoints::productionBase(AIProviderID::Anthropic), "v1/messages");
    return address;
}

std::optional<QString> ClaudeClient::savedKey()
{
    return AIKeyStore::shared().key(AIProviderID::Anthropic);
}

void ClaudeClient::saveKey(const std::optional<QString> &key)
{
    AIKeyStore::shared().save(key, AIProviderID::Anthropic);
}

std::vector<JSONValue> ClaudeClient::messages(const std::vector<JSONValue> &history)
{
    std::vector<JSONValue> cleaned;
    for (const JSONValue &message : history) {
        if (!message.isObject())
            continue;
        JSONValue::Object kept;
        if (const std::optional<JSONValue> role = message.find("role"))
            kept[QStringLiteral("role")] = *role;
        const std::optional<JSONValue> content = message.find("content");
        const bool assistant = message["role"].string() == QStringLiteral("assistant");
        if (content && !assistant && Canonical::text(*content)) {
            kept[QStringLiteral("content")] = *Canonical::text(*content);
        } else if (content) {
            JSONValue::Array blocks;
            for (const JSONValue &block : content->arrayValue()) {
                if (!block.isObject() ||
                    block["type"].string() == QStringLiteral("provider_state"))
                    continue;
                JSONValue::Object members = block.objectValue();
                std::erase_if(members, [](const auto &member) {
                    return member.first.startsWith(QLatin1Char('_'));
                });
                blocks.push_back(JSONValue(std::move(members)));
            }
            if (blocks.empty())
                continue;
            kept[QStringLiteral("content")] = JSONValue(std::move(blocks));
        }
        cleaned.push_back(JSONValue(std::move(kept)));
    }
    return cleaned;
}

AIHTTPRequest ClaudeClient::makeRequest(const AIChatRequest &request) const
{
    JSONValue::Array system;
    for (const QString &part : request.system)
        system.push_back(JSONValue::object({{"type", "text"}, {"text", part}}));
    JSONValue::Array tools;
    for (const AITool &tool : request.tools)
        tools.push_back(JSONValue::object({{"name", tool.name},
                                           {"description", tool.description},
                                           {"input_schema", Canonical::schema(tool.inputSchema)},
                                           {"eager_input_streaming", true}}));
    const JSONValue body = JSONValue::object(
        {{"model", m_model},
         {"max_tokens", 64000},
         {"stream", true},
         {"thinking", JSONValue::object({{"type", "adaptive"}, {"display", "summarized"}})},
         {"output_config", JSONValue::object({{"effort", "medium"}})},
         {"cache_control", JSONValue::object({{"type", "ephemeral"}})},
         {"system", JSONValue(std::move(system))},
         {"tools", JSONValue(std::move(tools))},
         {"messages", JSONValue(messages(request.messages))}});

    AIHTTPRequest prepared;
    prepared.url = AIEndpoints::appending(m_base, "v1/messages");
    prepared.method = "POST";
    prepared.timeout = 600;
    prepared.setHeader("content-type", "application/json");
    prepared.setHeader("x-api-key", m_apiKey.toUtf8());
    prepared.setHeader("anthropic-version", apiVersion().toUtf8());
    prepared.body = body.serialize();
    return prepared;
}

QCoro::Task<AITurn> ClaudeClient::stream(AIChatRequest request, AIEventHandler onEvent,
                                         CancellationToken cancel) const
{
    return runStream(m_transport, makeRequest(request), m_model, m_apiKey, std::move(onEvent),
                     std::move(cancel));
}

QCoro::Task<QString> ClaudeClient::test(CancellationToken cancel) const
{
    AIHTTPRequest request;
    request.url = AIEndpoints::appending(m_base, "v1/models/" + m_model);
    request.timeout = 20;
    request.setHeader("x-api-key", m_apiKey.toUtf8());
    request.setHeader("anthropic-version", apiVersion().toUtf8());
    return runTest(m_transport, request, m_model, m_apiKey, std::move(cancel));
}

} // namespace Orvane
