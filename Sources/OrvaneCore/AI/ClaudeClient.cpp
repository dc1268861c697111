/*
 * Turns a chat request into a streamed call to Anthropic's Messages API and rebuilds the reply
 * into whole content blocks. A turn starts in stream(), which builds the body from the cleaned
 * history and gives StreamingClient a new decoder. The decoder reads one event line at a time and
 * passes block events to its accumulator, which fills the blocks in place. Partial and final
 * results are both read from that accumulator, so a decoder belongs to a single reply. The key
 * test uses the same connection data and headers as a turn.
 */
#include "AI/ClaudeClient.h"

#include "AI/AISSE.h"
#include "AI/Canonical.h"
#include "Secrets/Redactor.h"

namespace Orvane {

namespace {

// Gives an empty string where there is no text, so fragments can be joined without a check.
QString textOf(const JSONValue &value)
{
    return Canonical::text(value).value_or(QString());
}

// A tool-input text is only ever parsed once, at the block's stop.
std::optional<JSONValue> parsedObject(const QString &text)
{
    // Malformed JSON and valid JSON that is no object, such as [1], both end as none; stop() then
    // keeps the raw text instead.
    try {
        JSONValue parsed = JSONValue::parse(text);
        if (parsed.isObject())
            return parsed;
    } catch (const JSONParseError &) {
    }
    return std::nullopt;
}

// Only the error's type picks the kind of AIError; the server's message survives just in the
// general stream error. It is redacted with the key in use first, because the server's text may
// repeat what was sent.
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

// Holds the state of one reply: the blocks so far and the last stop reason. Feeding it a second
// reply would mix the blocks of both.
class ClaudeDecoder final : public AIStreamDecoder {
public:
    explicit ClaudeDecoder(QString key) : m_key(std::move(key)) {}

    // Answers a default step for a line that holds no JSON object or an event type not handled
    // here, and changed = true for the handled ones. An error event leaves by exception, so no
    // step follows it.
    AIStreamStep line(const QString &line) override
    {
        const std::optional<JSONValue> event = AISSE::json(line);
        if (!event || !event->isObject())
            return {};
        const QString type = (*event)["type"].string().value_or(QString());
        const std::optional<std::int64_t> index = (*event)["index"].intValue();
        if (type == QLatin1String("content_block_start")) {
            if (index && event->contains("content_block"))
                m_accumulator.start(*index, (*event)["content_block"]);
        } else if (type == QLatin1String("content_block_delta")) {
            if (index && event->contains("delta"))
                m_accumulator.delta(*index, (*event)["delta"]);
        } else if (type == QLatin1String("content_block_stop")) {
            if (index)
                m_accumulator.stop(*index);
        } else if (type == QLatin1String("message_delta")) {
            const JSONValue delta = (*event)["delta"];
            if (delta.isObject()) {
                // A message_delta without a stop reason keeps the one already stored.
                if (const std::optional<QString> reason = Canonical::text(delta["stop_reason"]))
                    m_stopReason = reason;
            }
        } else if (type == QLatin1String("error")) {
            throw streamError(*event, m_key);
        } else {
            // Events such as ping or message_start carry nothing the blocks need.
            return {};
        }
        return {.changed = true};
    }

    // In the middle of a reply, a tool_use block still shows the input it started with; the
    // streamed input appears only after its content_block_stop.
    std::vector<JSONValue> partial() const override { return m_accumulator.blocks(); }
    // The stop reason stays none when no message_delta named one.
    AITurn finish() const override { return AITurn{m_accumulator.blocks(), m_stopReason}; }

private:
    QString m_key;
    ClaudeClient::Accumulator m_accumulator;
    std::optional<QString> m_stopReason;
};

} // namespace

void ClaudeClient::Accumulator::start(std::int64_t index, const JSONValue &block)
{
    // Taken before the push, the size is the position the new block will get. Blocks are kept in
    // order of arrival, whatever their index: if index 3 starts first, it maps to position 0.
    m_order[index] = m_blocks.size();
    m_blocks.push_back(block);
}

// Works on a copy of the block's members and writes it back at the end. A delta for an index that
// was never started, or of an unknown type, changes nothing.
void ClaudeClient::Accumulator::delta(std::int64_t index, const JSONValue &delta)
{
    const auto found = m_order.find(index);
    if (found == m_order.end() || !m_blocks[found->second].isObject())
        return;
    JSONValue::Object block = m_blocks[found->second].objectValue();
    const QString type = delta["type"].string().value_or(QString());
    // Adds to the member's present text and creates the member if the block started without it:
    // "Hel" followed by "lo" leaves "Hello".
    auto append = [&](const char *member) {
        const QString name = QString::fromLatin1(member);
        const auto old = block.find(name);
        block[name] = (old == block.end() ? QString() : textOf(old->second)) + textOf(delta[member]);
    };
    // Text, thinking and signature fragments go straight into the block. Tool input arrives as
    // pieces of JSON that can't be parsed alone, such as {"a": and then 1}, so they are collected
    // under the block's index until stop().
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
    // Only tool_use blocks have input to complete; the others are already whole after their last
    // delta.
    if (!current.isObject() || current.count() == 0 ||
        current["type"].string() != QStringLiteral("tool_use"))
        return;
    const auto partial = m_partialJSON.find(index);
    const QString text = partial == m_partialJSON.end() ? QString() : partial->second;
    // A tool called without streamed input keeps the input its block started with.
    if (text.isEmpty())
        return;
    JSONValue::Object block = current.objectValue();
    // Unparsable input is kept under a name with a leading underscore, which leaves "input" as it
    // was. messages() strips such members, so the raw text stays available locally but never goes
    // back to the API.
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

// The production address, worked out on the first call and then reused. Requests are built on
// m_base instead, which the constructor takes.
QUrl ClaudeClient::endpoint()
{
    static const QUrl address =
        Endpoints::appending(AIEndpoints::productionBase(AIProviderID::Anthropic), "v1/messages");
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

// Prepares stored history for sending: from each message only the role and content are kept, and
// entries that aren't objects are dropped.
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
        // Plain text from a role other than assistant is sent as a string; other content is
        // handled as a list of blocks.
        if (content && !assistant && Canonical::text(*content)) {
            kept[QStringLiteral("content")] = *Canonical::text(*content);
        } else if (content) {
            JSONValue::Array blocks;
            for (const JSONValue &block : content->arrayValue()) {
                // provider_state blocks are left out of what is sent.
                if (!block.isObject() ||
                    block["type"].string() == QStringLiteral("provider_state"))
                    continue;
                JSONValue::Object members = block.objectValue();
                // Members starting with an underscore are local notes, such as the _invalid_input
                // that stop() writes, and not part of the API's block format.
                std::erase_if(members, [](const auto &member) {
                    return member.first.startsWith(QLatin1Char('_'));
                });
                blocks.push_back(JSONValue(std::move(members)));
            }
            // A message whose blocks were all dropped is left out whole, rather than sent without
            // content.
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
    // Each system part becomes a text block of its own, in the order given.
    JSONValue::Array system;
    for (const QString &part : request.system)
        system.push_back(JSONValue::object({{"type", "text"}, {"text", part}}));
    JSONValue::Array tools;
    for (const AITool &tool : request.tools)
        tools.push_back(JSONValue::object({{"name", tool.name},
                                           {"description", tool.description},
                                           {"input_schema", Canonical::schema(tool.inputSchema)},
                                           {"eager_input_streaming", true}}));
    // "stream" has to stay true, because ClaudeDecoder reads the reply as a series of events.
    // max_tokens is the upper limit for one reply, thinking included.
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

    // The key travels in a header and not in the address or body.
    return StreamingClient::turnRequest(
        Endpoints::appending(m_base, "v1/messages"), body,
        {{"x-api-key", m_apiKey.toUtf8()}, {"anthropic-version", apiVersion().toUtf8()}});
}

// Each call makes its own decoder, so two turns on the same client never share blocks or a stop
// reason.
QCoro::Task<AITurn> ClaudeClient::stream(AIChatRequest request, AIEventHandler onEvent,
                                         CancellationToken cancel) const
{
    return StreamingClient::stream(connection(), makeRequest(request),
                                   std::make_shared<ClaudeDecoder>(m_apiKey), std::move(onEvent),
                                   std::move(cancel));
}

// Asks for the entry of the configured model, so the check involves the model's name as well as
// the key. No chat turn is sent.
QCoro::Task<QString> ClaudeClient::test(CancellationToken cancel) const
{
    const AIHTTPRequest request = StreamingClient::testRequest(
        Endpoints::appending(m_base, "v1/models/" + m_model),
        {{"x-api-key", m_apiKey.toUtf8()}, {"anthropic-version", apiVersion().toUtf8()}});
    return StreamingClient::testKey(connection(), request, QStringLiteral("display_name"),
                                    std::move(cancel));
}

StreamingClient::Connection ClaudeClient::connection() const
{
    return {m_transport, AIProviderID::Anthropic, m_model, m_apiKey};
}

// Gives code outside this source access to the decoder, whose class is local to it.
std::shared_ptr<AIStreamDecoder> ClaudeClient::streamDecoder(QString key)
{
    return std::make_shared<ClaudeDecoder>(std::move(key));
}

} // namespace Orvane
