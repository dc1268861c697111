/*
 * Streams one Gemini answer per request and translates between Gemini's parts and the canonical
 * message blocks. makeRequest() converts the history through contents(); StreamingClient drives a
 * GeminiDecoder, whose StreamState folds each chunk into a list of raw parts. That list is read in
 * two ways: canonical() makes text and tool_use blocks from it, and finish() adds the parts
 * themselves as provider state. On a later turn contents() sends the stored parts back in place of
 * the blocks. Call ids tie tool results to their calls, and ids made up here are kept out of
 * requests.
 */
#include "AI/GeminiClient.h"

#include "AI/AISSE.h"
#include "AI/Canonical.h"

#include <QUuid>

#include <set>

namespace Orvane {

namespace {

bool thoughtFlag(const JSONValue &part) { return part["thought"].boolValue().value_or(false); }

// Tells which parts append() may merge. A part with a thought signature or a function call stays
// whole, so the signature remains with exactly the part it came on. A thought without a signature
// still counts as plain text.
bool isPlainText(const JSONValue &part)
{
    return part.contains("text") && !part.contains("thoughtSignature") &&
           !part.contains("functionCall");
}

// Holds the state of one answer, so each stream needs its own decoder. The key and model are kept
// because apply() needs them to classify an error chunk.
class GeminiDecoder final : public AIStreamDecoder {
public:
    GeminiDecoder(QString key, QString model) : m_key(std::move(key)), m_model(std::move(model)) {}

    AIStreamStep line(const QString &line) override
    {
        // A line that yields no JSON reports no change and leaves the state alone. On an error
        // chunk apply() throws, and the exception passes through here.
        const std::optional<JSONValue> chunk = AISSE::json(line);
        if (!chunk)
            return {};
        return {.changed = m_state.apply(*chunk, m_key, m_model)};
    }

    // Can be read in mid-stream: canonical() rebuilds the blocks from the parts so far and changes
    // nothing. The provider state is added in finish().
    std::vector<JSONValue> partial() const override { return m_state.canonical(); }

    AITurn finish() const override
    {
        // The provider state goes after the visible blocks and holds the parts as received, apart
        // from merged text. contents() looks for it when this turn is replayed.
        std::vector<JSONValue> content = m_state.canonical();
        content.push_back(Canonical::providerState(AIProviderID::Gemini, m_model, m_state.parts()));
        return AITurn{std::move(content), m_state.stopReason()};
    }

private:
    QString m_key;
    QString m_model;
    GeminiClient::StreamState m_state;
};

} // namespace

// --- Stream state ---------------------------------------------------------------------------

bool GeminiClient::StreamState::apply(const JSONValue &chunk, const QString &key,
                                      const QString &model)
{
    // Handled before any state changes, so a failing chunk adds nothing to the answer. An error
    // without a code is classified as status 500.
    if (const std::optional<JSONValue> error = chunk.find("error")) {
        const int status = int((*error)["code"].intValue().value_or(500));
        const QString body =
            QString::fromUtf8(JSONValue::object({{QStringLiteral("error"), *error}}).serialize());
        throw AIError::classify(AIProviderID::Gemini, status, {}, body, model, key);
    }
    // Stays set for the rest of the answer. A chunk with just a block reason has no candidates and
    // returns false although the state changed: the result reports parts, not every change.
    if (chunk["promptFeedback"]["blockReason"].isString())
        m_blocked = true;
    const JSONValue::Array candidates = chunk["candidates"].arrayValue();
    if (candidates.empty())
        return false;
    const JSONValue &first = candidates.front();
    // A chunk without a reason keeps the earlier one; a later reason replaces it. Candidates after
    // the first are not read.
    if (first["finishReason"].isString())
        m_finishReason = first["finishReason"].string();
    const JSONValue::Array parts = first["content"]["parts"].arrayValue();
    for (const JSONValue &part : parts)
        append(part);
    return !parts.empty();
}

// Joins streamed fragments: "Hel" then "lo" become one part "Hello". Thought and answer text stay
// apart because their flags differ, and since just the last part is a candidate for merging, the
// order is kept.
void GeminiClient::StreamState::append(const JSONValue &part)
{
    if (isPlainText(part) && !m_parts.empty()) {
        const JSONValue &last = m_parts.back();
        if (last.isObject() && last.count() > 0 && isPlainText(last) &&
            thoughtFlag(last) == thoughtFlag(part)) {
            // Copying the last part keeps its thought flag. A merge leaves the list's length as it
            // was, so the indexes in m_callIDs stay valid.
            JSONValue::Object merged = last.objectValue();
            auto textOf = [](const JSONValue &value) {
                return value["text"].isString() ? *value["text"].string() : QString();
            };
            merged[QStringLiteral("text")] = textOf(last) + textOf(part);
            m_parts.back() = JSONValue(std::move(merged));
            return;
        }
    }
    if (part.contains("functionCall")) {
        QString id = part["functionCall"]["id"].isString() ? *part["functionCall"]["id"].string()
                                                           : QString();
        // Tool results are matched to calls by id, so a call without one gets a made-up id such as
        // "gemini_1a2b3c4d-5e6". It is stored beside the part, not in it, so the raw part goes
        // back to Gemini without it.
        if (!part["functionCall"]["id"].isString())
            id = QStringLiteral("gemini_") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(12).toLower();
        // The size before push_back is the index this part is about to take.
        m_callIDs[m_parts.size()] = id;
    }
    m_parts.push_back(part);
}

// Joins answer text until a function call interrupts it. Parts "A", a thought, "B", a call, "C"
// give text "AB", the tool_use, then text "C".
std::vector<JSONValue> GeminiClient::StreamState::canonical() const
{
    std::vector<JSONValue> blocks;
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty())
            blocks.push_back(JSONValue::object({{"type", "text"}, {"text", pending}}));
        pending.clear();
    };
    for (size_t index = 0; index < m_parts.size(); ++index) {
        const JSONValue &part = m_parts[index];
        // Skipped parts still advance the index, which must match the keys append() put in
        // m_callIDs.
        if (!part.isObject() || part.count() == 0)
            continue;
        if (!part.contains("functionCall")) {
            const std::optional<QString> text = Canonical::text(part["text"]);
            // Thoughts are left out of the visible text but remain in the provider state.
            if (text && part["thought"].boolValue() != true)
                pending += *text;
            continue;
        }
        // Text gathered so far must go out before the call, or it would end up after it.
        flush();
        const JSONValue call = part["functionCall"];
        const auto id = m_callIDs.find(index);
        // Defaults that keep the block complete: a call without a name becomes "tool", and one
        // without arguments gets an empty object.
        JSONValue input = JSONValue(JSONValue::Object{});
        QString name = QStringLiteral("tool");
        if (call.isObject()) {
            name = Canonical::text(call["name"]).value_or(QStringLiteral("tool"));
            if (const std::optional<JSONValue> args = call.find("args"))
                input = *args;
        }
        blocks.push_back(JSONValue::object(
            {{"type", "tool_use"},
             {"id", id != m_callIDs.end() ? id->second : QStringLiteral("gemini_%1").arg(index)},
             {"name", name},
             {"input", input}}));
    }
    flush();
    return blocks;
}

// Gemini reports "STOP" both for a finished answer and for a function call, so the recorded calls
// decide: "STOP" with one call gives "tool_use", with none "end_turn". Unlisted reasons are
// treated the same way.
QString GeminiClient::StreamState::stopReason() const
{
    const QString otherwise =
        m_callIDs.empty() ? QStringLiteral("end_turn") : QStringLiteral("tool_use");
    // Checked first, so a blocked prompt outranks any finish reason.
    if (m_blocked)
        return QStringLiteral("refusal");
    if (!m_finishReason)
        return otherwise;
    const QString &reason = *m_finishReason;
    // Tested before the calls are considered, so an answer cut off at the limit gives "max_tokens"
    // even if it holds a call.
    if (reason == QLatin1String("MAX_TOKENS"))
        return QStringLiteral("max_tokens");
    for (const char *refused : {"SAFETY", "PROHIBITED_CONTENT", "BLOCKLIST", "SPII", "RECITATION"}) {
        if (reason == QLatin1String(refused))
            return QStringLiteral("refusal");
    }
    if (reason == QLatin1String("MALFORMED_FUNCTION_CALL") ||
        reason == QLatin1String("UNEXPECTED_TOOL_CALL"))
        return QStringLiteral("malformed_tool_call");
    return otherwise;
}

// --- Client ---------------------------------------------------------------------------------

GeminiClient::GeminiClient(QString apiKey, QString model,
                           std::shared_ptr<const AITransport> transport, QUrl base)
    : m_apiKey(std::move(apiKey)), m_model(std::move(model)), m_transport(std::move(transport)),
      m_base(std::move(base))
{
}

// Characters such as "?", "#" and spaces are encoded, so the identifier cannot start a query or
// fragment in the URL: "a b" becomes "a%20b", while "a/b" stays as it is.
QString GeminiClient::encodedModel(const QString &model)
{
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(model, "/:@!$&'()*+,;="));
    return encoded.isEmpty() ? model : encoded;
}

// Walks the history once, in order, collecting call names and ids on the way. A tool result must
// therefore come after its call, or its name falls back to "tool".
std::vector<JSONValue> GeminiClient::contents(const std::vector<JSONValue> &history)
{
    std::map<QString, QString> toolNames;
    std::set<QString> replayedIDs;
    std::vector<JSONValue> result;
    for (const JSONValue &message : history) {
        if (!message.isObject() || message.count() == 0)
            continue;
        const JSONValue content = message["content"];
        const JSONValue::Array blocks = content.arrayValue();
        if (Canonical::text(message["role"]) == QStringLiteral("assistant")) {
            // Done before the choice between replaying and rebuilding, since both need it: a
            // tool_result holds the call's id, while Gemini's functionResponse needs its name.
            for (const JSONValue &block : blocks) {
                if (!block.isObject() || block["type"].string() != QStringLiteral("tool_use"))
                    continue;
                const std::optional<QString> id = Canonical::text(block["id"]);
                if (!id)
                    continue;
                // If an id is used again without a name, the older name is dropped, so a later
                // result is not labelled with the wrong tool.
                if (const std::optional<QString> name = Canonical::text(block["name"]))
                    toolNames[*id] = *name;
                else
                    toolNames.erase(*id);
            }
            // Stored parts replace the blocks, which carry no thought signatures. An empty stored
            // list drops the message; it does not fall back to rebuilding.
            if (const auto stored = Canonical::providerItems(message, AIProviderID::Gemini)) {
                if (stored->empty())
                    continue;
                for (const JSONValue &item : *stored) {
                    // Records just the ids present in the raw parts; a made-up id is not among
                    // them.
                    if (const std::optional<QString> id = Canonical::text(item["functionCall"]["id"]))
                        replayedIDs.insert(*id);
                }
                result.push_back(JSONValue::object({{"role", "model"}, {"parts", JSONValue(*stored)}}));
                continue;
            }
            // Rebuilds a turn that has no Gemini state, for example one written by another
            // provider. Empty texts and other block types are left out.
            JSONValue::Array parts;
            for (const JSONValue &block : blocks) {
                if (!block.isObject())
                    continue;
                const QString type = block["type"].string().value_or(QString());
                if (type == QLatin1String("text")) {
                    const QString text = Canonical::text(block["text"]).value_or(QString());
                    if (!text.isEmpty())
                        parts.push_back(JSONValue::object({{"text", text}}));
                } else if (type == QLatin1String("tool_use")) {
                    // The call's id is not sent, so replayedIDs does not get it and the matching
                    // result goes without an id too.
                    parts.push_back(JSONValue::object(
                        {{"functionCall",
                          JSONValue::object(
                              {{"name", Canonical::text(block["name"]).value_or(QString())},
                               {"args", block.find("input").value_or(JSONValue(JSONValue::Object{}))}})}}));
                }
            }
            if (!parts.empty())
                result.push_back(JSONValue::object({{"role", "model"}, {"parts", JSONValue(std::move(parts))}}));
            continue;
        }
        // Content that is a plain string becomes a single text part. Any role other than
        // "assistant" is sent as "user".
        if (const std::optional<QString> text = Canonical::text(content)) {
            result.push_back(JSONValue::object(
                {{"role", "user"}, {"parts", JSONValue::array({JSONValue::object({{"text", *text}})})}}));
            continue;
        }
        JSONValue::Array parts;
        for (const JSONValue &block : blocks) {
            if (!block.isObject())
                continue;
            const QString type = block["type"].string().value_or(QString());
            if (type == QLatin1String("text")) {
                parts.push_back(JSONValue::object(
                    {{"text", Canonical::text(block["text"]).value_or(QString())}}));
            } else if (type == QLatin1String("tool_result")) {
                const QString id = Canonical::text(block["tool_use_id"]).value_or(QString());
                const QString text = Canonical::resultText(block);
                const auto name = toolNames.find(id);
                // The text is wrapped in an object whose key tells the outcome: "done" from a
                // successful call becomes {"result": "done"}, and a failed one uses "error".
                JSONValue::Object response = {
                    {"name", name != toolNames.end() ? name->second : QStringLiteral("tool")},
                    {"response", block["is_error"].boolValue() == true
                                     ? JSONValue::object({{"error", text}})
                                     : JSONValue::object({{"result", text}})}};
                // The id is sent back just when the replayed call carried it; otherwise the
                // request would name an id that none of its calls has.
                if (replayedIDs.count(id))
                    response[QStringLiteral("id")] = id;
                parts.push_back(JSONValue::object({{"functionResponse", JSONValue(std::move(response))}}));
            }
        }
        // A message that yields no parts is dropped, so no turn with an empty list is sent.
        if (!parts.empty())
            result.push_back(JSONValue::object({{"role", "user"}, {"parts", JSONValue(std::move(parts))}}));
    }
    return result;
}

AIHTTPRequest GeminiClient::makeRequest(const AIChatRequest &request) const
{
    // The system texts are joined by blank lines into one part and stay outside "contents", which
    // has just user and model turns.
    JSONValue::Object body = {
        {"systemInstruction",
         JSONValue::object({{"parts", JSONValue::array({JSONValue::object(
                                          {{"text", request.system.join(QStringLiteral("\n\n"))}})})}})},
        {"contents", JSONValue(contents(request.messages))}};
    // Without tools the key is left out altogether. Otherwise one entry holds all the
    // declarations.
    if (!request.tools.empty()) {
        JSONValue::Array declarations;
        for (const AITool &tool : request.tools)
            declarations.push_back(
                JSONValue::object({{"name", tool.name},
                                   {"description", tool.description},
                                   {"parametersJsonSchema", Canonical::schema(tool.inputSchema)}}));
        body[QStringLiteral("tools")] = JSONValue::array(
            {JSONValue::object({{"functionDeclarations", JSONValue(std::move(declarations))}})});
    }
    // "alt=sse" asks for server-sent events, the line format the decoder reads. The key travels in
    // a header, so it is not part of the URL.
    return StreamingClient::turnRequest(
        Endpoints::appending(m_base, "v1beta/models/" + encodedModel(m_model) +
                                           ":streamGenerateContent?alt=sse"),
        JSONValue(std::move(body)), {{"x-goog-api-key", m_apiKey.toUtf8()}});
}

QCoro::Task<AITurn> GeminiClient::stream(AIChatRequest request, AIEventHandler onEvent,
                                         CancellationToken cancel) const
{
    // Every call makes a new decoder, so parts and call ids of one answer cannot leak into the
    // next.
    return StreamingClient::stream(connection(), makeRequest(request),
                                   std::make_shared<GeminiDecoder>(m_apiKey, m_model),
                                   std::move(onEvent), std::move(cancel));
}

QCoro::Task<QString> GeminiClient::test(CancellationToken cancel) const
{
    // Asks for the model's own resource and not for an answer, so the request tries the key and
    // the model name without generating text.
    const AIHTTPRequest request = StreamingClient::testRequest(
        Endpoints::appending(m_base, "v1beta/models/" + encodedModel(m_model)),
        {{"x-goog-api-key", m_apiKey.toUtf8()}});
    return StreamingClient::testKey(connection(), request, QStringLiteral("displayName"),
                                    std::move(cancel));
}

StreamingClient::Connection GeminiClient::connection() const
{
    return {m_transport, AIProviderID::Gemini, m_model, m_apiKey};
}

// Gives callers outside the same decoder that stream() uses, since its class is local to these
// definitions.
std::shared_ptr<AIStreamDecoder> GeminiClient::streamDecoder(QString key, QString model)
{
    return std::make_shared<GeminiDecoder>(std::move(key), std::move(model));
}

} // namespace Orvane
