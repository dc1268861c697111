/*
 * Runs a chat turn against OpenAI's Responses API: canonical history becomes input items,
 * StreamingClient sends the request, and the streamed events are folded back into canonical
 * blocks. Each turn gets a fresh OpenAIDecoder, which parses lines and passes the events to
 * StreamState::apply; that fills slots numbered by output_index and gathers call arguments beside
 * them. partial() reads the slots for a view of the running answer, while finish() combines them
 * with the stop reason into the completed turn and puts the raw items in it as provider state. On
 * a later turn input() looks for that state and sends the stored items instead of rebuilding them
 * from the blocks.
 */
#include "AI/OpenAIClient.h"

#include "AI/AISSE.h"
#include "AI/Canonical.h"
#include "Secrets/Redactor.h"

namespace Orvane {

namespace {

bool isText(const JSONValue &value) { return value.isString(); }

// Maps the code of a failed stream to an AIError. Only the fallback carries the server's own text,
// so it is the one branch that redacts, with the key handed over in case the message repeats it.
// An unlisted or empty code ends there too, with "unknown" when no message came.
AIError failure(const QString &code, const std::optional<QString> &message, const QString &key)
{
    if (code == QLatin1String("rate_limit_exceeded"))
        return AIError::rateLimited(AIProviderID::OpenAI, std::nullopt);
    if (code == QLatin1String("server_is_overloaded"))
        return AIError::overloaded(AIProviderID::OpenAI);
    if (code == QLatin1String("insufficient_quota"))
        return AIError::noCredits(AIProviderID::OpenAI);
    if (code == QLatin1String("invalid_api_key"))
        return AIError::unauthorized(AIProviderID::OpenAI);
    return AIError::stream(AIProviderID::OpenAI,
                           Redactor::redact(message.value_or(QStringLiteral("unknown")), key));
}

// Keeps a missing or non-string member apart from an empty string, so that a caller can choose its
// own fallback.
std::optional<QString> textMember(const JSONValue &object, const char *name)
{
    const JSONValue value = object[name];
    return value.isString() ? value.string() : std::nullopt;
}

// Belongs to a single answer: nothing resets m_state, so reusing a decoder would mix two turns.
class OpenAIDecoder final : public AIStreamDecoder {
public:
    OpenAIDecoder(QString key, QString model) : m_key(std::move(key)), m_model(std::move(model)) {}

    AIStreamStep line(const QString &line) override
    {
        const std::optional<JSONValue> event = AISSE::json(line);
        if (!event)
            return {};
        // Must run before done() is read, since the closing event sets that flag inside apply(). A
        // failure event throws from here, and no step is returned for it.
        const bool changed = m_state.apply(*event, m_key, m_model);
        return {changed, m_state.done()};
    }

    std::vector<JSONValue> partial() const override { return m_state.canonical(false); }

    AITurn finish() const override
    {
        // The raw items lead the turn as one provider-state block marked with provider and model.
        // They include kinds that canonical() gives no block for, which would otherwise be lost to
        // the next request.
        std::vector<JSONValue> content = {
            Canonical::providerState(AIProviderID::OpenAI, m_model, m_state.filledItems())};
        for (JSONValue &block : m_state.canonical(true))
            content.push_back(std::move(block));
        return AITurn{std::move(content), m_state.stopReason()};
    }

private:
    QString m_key;
    QString m_model;
    OpenAIClient::StreamState m_state;
};

} // namespace

// --- Stream state ---------------------------------------------------------------------------

bool OpenAIClient::StreamState::withinReach(std::int64_t index) const
{
    // The reach is measured from the slots held now, so it grows as items arrive: with 2 slots,
    // indices 0 to 257 pass and 258 is refused.
    return index >= 0 && index < std::int64_t(m_items.size()) + maxSlotGap;
}

void OpenAIClient::StreamState::set(std::int64_t index, const JSONValue &item)
{
    // apply() has already tested the index, but set() is public and can be called without it.
    if (!withinReach(index))
        return;
    // Slots that are jumped over stay empty: index 3 on an empty list makes four slots, and 0 to 2
    // hold nothing until their own items come. Readers therefore have to test a slot before using
    // it.
    if (index >= std::int64_t(m_items.size()))
        m_items.resize(size_t(index) + 1);
    m_items[size_t(index)] = item;
}

// Closes the gaps, so positions in the result need not match output_index. Code that needs the
// index, as canonical() does for the streamed arguments, has to walk m_items itself.
std::vector<JSONValue> OpenAIClient::StreamState::filledItems() const
{
    std::vector<JSONValue> filled;
    for (const std::optional<JSONValue> &item : m_items) {
        if (item)
            filled.push_back(*item);
    }
    return filled;
}

// Judged from the stored items rather than from the closing event: a single function_call in any
// slot is enough for "tool_use". It counts only what has been stored by the time it is called.
QString OpenAIClient::StreamState::finishedReason() const
{
    for (const std::optional<JSONValue> &item : m_items) {
        if (item && item->isObject() && (*item)["type"].string() == QStringLiteral("function_call"))
            return QStringLiteral("tool_use");
    }
    return QStringLiteral("end_turn");
}

bool OpenAIClient::StreamState::applyTextDelta(const JSONValue &event)
{
    const std::optional<std::int64_t> index = event["output_index"].intValue();
    // Unlike set(), this never adds a slot: text for an item that has not arrived is dropped.
    if (!index || *index < 0 || *index >= std::int64_t(m_items.size()))
        return false;
    const std::optional<JSONValue> &slot = m_items[size_t(*index)];
    if (!slot || !slot->isObject())
        return false;
    // The changes are made on copies and written back at the end, so leaving early for a bad part
    // index keeps the slot as it was.
    JSONValue::Object item = slot->objectValue();
    JSONValue::Array content = (*slot)["content"].arrayValue();
    // A delta that names no part goes to part 0. With one part held, indices up to 256 are
    // accepted, and the loop below adds empty text parts up to and including the named one, which
    // makes the indexing after it valid.
    const std::int64_t part = event["content_index"].intValue().value_or(0);
    if (part < 0 || part >= std::int64_t(content.size()) + maxPartGap)
        return false;
    while (std::int64_t(content.size()) <= part)
        content.push_back(JSONValue::object({{"type", "output_text"}, {"text", ""}}));
    // A part that is not an object is left alone. Otherwise the delta is appended, with a missing
    // or non-string text counting as empty: "Hel" followed by "lo" leaves "Hello".
    if (content[size_t(part)].isObject()) {
        JSONValue::Object members = content[size_t(part)].objectValue();
        const auto old = members.find(QStringLiteral("text"));
        const QString before = old != members.end() && old->second.isString()
                                   ? *old->second.string()
                                   : QString();
        members[QStringLiteral("text")] = before + textMember(event, "delta").value_or(QString());
        content[size_t(part)] = JSONValue(std::move(members));
    }
    item[QStringLiteral("content")] = JSONValue(std::move(content));
    m_items[size_t(*index)] = JSONValue(std::move(item));
    return true;
}

// The result tells the decoder whether the visible answer moved. Argument and closing events
// change the state yet return false, because partial() shows nothing new after them. Event types
// not handled below are ignored.
bool OpenAIClient::StreamState::apply(const JSONValue &event, const QString &key, const QString &)
{
    if (!event.isObject() || event.count() == 0 || !isText(event["type"]))
        return false;
    const QString type = *event["type"].string();
    // Both events store their item the same way. The first opens the slot that text deltas need;
    // the second overwrites it whole, so the finished item replaces the text pieced together from
    // deltas.
    if (type == QLatin1String("response.output_item.added") ||
        type == QLatin1String("response.output_item.done")) {
        const std::optional<std::int64_t> index = event["output_index"].intValue();
        const std::optional<JSONValue> item = event.find("item");
        if (!index || !item || !withinReach(*index))
            return false;
        set(*index, *item);
        return true;
    }
    if (type == QLatin1String("response.output_text.delta"))
        return applyTextDelta(event);
    if (type == QLatin1String("response.function_call_arguments.delta")) {
        // Argument text is kept beside the items under the same output index, where canonical()
        // can fall back on it. The index is tested first because operator[] would create an entry
        // for it.
        const std::optional<std::int64_t> index = event["output_index"].intValue();
        if (index && withinReach(*index))
            m_arguments[*index] += textMember(event, "delta").value_or(QString());
        return false;
    }
    if (type == QLatin1String("response.function_call_arguments.done")) {
        const std::optional<std::int64_t> index = event["output_index"].intValue();
        const std::optional<QString> arguments = textMember(event, "arguments");
        // The complete text replaces whatever the deltas built up, rather than being appended to
        // it. Without a string here the gathered text stays.
        if (index && withinReach(*index) && arguments)
            m_arguments[*index] = *arguments;
        return false;
    }
    if (type == QLatin1String("response.completed")) {
        m_done = true;
        // The reason is worked out from the slots, so items have to be stored before this event to
        // count.
        m_stopReason = finishedReason();
        return false;
    }
    if (type == QLatin1String("response.incomplete")) {
        m_done = true;
        const QString reason =
            textMember(event["response"]["incomplete_details"], "reason").value_or(QString());
        // These two reasons win over a stored function call: an answer cut off by the token limit
        // ends as "max_tokens", not "tool_use", even with a call in it. Another reason, or none,
        // is treated like a completed answer.
        if (reason == QLatin1String("max_output_tokens"))
            m_stopReason = QStringLiteral("max_tokens");
        else if (reason == QLatin1String("content_filter"))
            m_stopReason = QStringLiteral("refusal");
        else
            m_stopReason = finishedReason();
        return false;
    }
    if (type == QLatin1String("response.failed")) {
        // Here the error sits inside the response, while a plain "error" event carries code and
        // message at its top level. Both go through failure(), so the same code gives the same
        // AIError.
        const JSONValue error = event["response"]["error"];
        throw failure(error["code"].string().value_or(QString()), textMember(error, "message"),
                      key);
    }
    if (type == QLatin1String("error"))
        throw failure(event["code"].string().value_or(QString()), textMember(event, "message"),
                      key);
    return false;
}

// Reads the slots in output order and changes nothing, so it can be called after any event. Items
// that are neither messages nor function calls produce no block.
std::vector<JSONValue> OpenAIClient::StreamState::canonical(bool final) const
{
    std::vector<JSONValue> blocks;
    for (size_t index = 0; index < m_items.size(); ++index) {
        const std::optional<JSONValue> &slot = m_items[index];
        if (!slot || !slot->isObject() || slot->count() == 0)
            continue;
        const JSONValue &item = *slot;
        const QString type = item["type"].string().value_or(QString());
        if (type == QLatin1String("message")) {
            QString text;
            for (const JSONValue &part : item["content"].arrayValue()) {
                if (!part.isObject())
                    continue;
                // A refusal is shown as ordinary text, but only for a part that yields no text of
                // its own.
                if (const std::optional<QString> piece = Canonical::text(part["text"]))
                    text += *piece;
                else if (const std::optional<QString> refusal = Canonical::text(part["refusal"]))
                    text += *refusal;
            }
            if (!text.isEmpty())
                blocks.push_back(JSONValue::object({{"type", "text"}, {"text", text}}));
        } else if (type == QLatin1String("function_call")) {
            QString arguments = textMember(item, "arguments").value_or(QString());
            // The item's own arguments win. The streamed ones serve while the item has none, found
            // under this slot's index.
            if (arguments.isEmpty()) {
                const auto streamed = m_arguments.find(std::int64_t(index));
                if (streamed != m_arguments.end())
                    arguments = streamed->second;
            }
            QString id = textMember(item, "call_id").value_or(QString());
            // An empty or missing call_id falls back to the item's id, and without that to the
            // slot number: slot 3 gives "call_3". The number does not change between calls, so
            // partial and final blocks agree on it.
            if (id.isEmpty())
                id = textMember(item, "id").value_or(QStringLiteral("call_%1").arg(index));
            const QString name = textMember(item, "name").value_or(QStringLiteral("tool"));
            // Before the end, argument text may stop in the middle of a JSON value, so only the
            // final pass hands it to Canonical::toolUse; until then the input is an empty object.
            if (final)
                blocks.push_back(Canonical::toolUse(id, name, arguments));
            else
                blocks.push_back(JSONValue::object({{"type", "tool_use"},
                                                    {"id", id},
                                                    {"name", name},
                                                    {"input", JSONValue(JSONValue::Object{})}}));
        }
    }
    return blocks;
}

// --- Client ---------------------------------------------------------------------------------

OpenAIClient::OpenAIClient(QString apiKey, QString model,
                           std::shared_ptr<const AITransport> transport, QUrl base)
    : m_apiKey(std::move(apiKey)), m_model(std::move(model)), m_transport(std::move(transport)),
      m_base(std::move(base))
{
}

// Compares prefixes without regard to case: "O3-mini" matches and "gpt-4o" does not. makeRequest()
// adds the reasoning fields on this answer alone, so a further model family needs its prefix here.
bool OpenAIClient::isReasoningModel() const
{
    const QString lower = m_model.toLower();
    for (const char *prefix : {"gpt-5", "gpt-6", "o1", "o3", "o4"}) {
        if (lower.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

std::vector<JSONValue> OpenAIClient::input(const std::vector<JSONValue> &history)
{
    std::vector<JSONValue> items;
    for (const JSONValue &message : history) {
        if (!message.isObject() || message.count() == 0)
            continue;
        const JSONValue content = message["content"];
        if (Canonical::text(message["role"]) == QStringLiteral("assistant")) {
            // Stored items stand for the whole message. Going on to its blocks as well would send
            // the same text and calls twice.
            if (const auto stored = Canonical::providerItems(message, AIProviderID::OpenAI)) {
                items.insert(items.end(), stored->begin(), stored->end());
                continue;
            }
            for (const JSONValue &block : content.arrayValue()) {
                if (!block.isObject())
                    continue;
                const QString type = block["type"].string().value_or(QString());
                if (type == QLatin1String("text")) {
                    const QString text = Canonical::text(block["text"]).value_or(QString());
                    if (!text.isEmpty())
                        items.push_back(JSONValue::object({{"role", "assistant"}, {"content", text}}));
                } else if (type == QLatin1String("tool_use")) {
                    // The call_id has to equal the one in the matching function_call_output
                    // further down, since that is how the API pairs a result with its call.
                    items.push_back(JSONValue::object(
                        {{"type", "function_call"},
                         {"call_id", Canonical::text(block["id"]).value_or(QString())},
                         {"name", Canonical::text(block["name"]).value_or(QString())},
                         {"arguments", Canonical::argumentsJSON(block.find("input"))}}));
                }
            }
            continue;
        }
        // From here on the message counts as the user's, whatever other role it names.
        if (const std::optional<QString> text = Canonical::text(content)) {
            items.push_back(JSONValue::object({{"role", "user"}, {"content", *text}}));
            continue;
        }
        for (JSONValue &item :
             Canonical::userItems(content, [](const QString &callID, const QString &output) {
                 // Gives tool results the shape this API expects; the walk over the content blocks
                 // is left to Canonical::userItems.
                 return JSONValue::object({{"type", "function_call_output"},
                                           {"call_id", callID},
                                           {"output", output}});
             }))
            items.push_back(std::move(item));
    }
    return items;
}

AIHTTPRequest OpenAIClient::makeRequest(const AIChatRequest &request) const
{
    JSONValue::Array tools;
    for (const AITool &tool : request.tools)
        tools.push_back(JSONValue::object({{"type", "function"},
                                           {"name", tool.name},
                                           {"description", tool.description},
                                           {"parameters", Canonical::schema(tool.inputSchema)},
                                           {"strict", false}}));
    JSONValue::Object body = {{"model", m_model},
                              {"instructions", request.system.join(QStringLiteral("\n\n"))},
                              {"input", JSONValue(input(request.messages))},
                              {"tools", JSONValue(std::move(tools))},
                              {"stream", true},
                              {"store", false}};
    // With "store" false the server keeps no reasoning between turns, so its encrypted form is
    // requested. It arrives inside the output items and goes back with them through the provider
    // state.
    if (isReasoningModel()) {
        body[QStringLiteral("reasoning")] = JSONValue::object({{"effort", "medium"}});
        body[QStringLiteral("include")] = JSONValue::array({"reasoning.encrypted_content"});
    }
    return StreamingClient::turnRequest(Endpoints::appending(m_base, "responses"),
                                        JSONValue(std::move(body)),
                                        {{"authorization", StreamingClient::bearer(m_apiKey)}});
}

QCoro::Task<AITurn> OpenAIClient::stream(AIChatRequest request, AIEventHandler onEvent,
                                         CancellationToken cancel) const
{
    // Not a coroutine itself: the request, connection and decoder are built from the members
    // before the task is returned.
    return StreamingClient::stream(connection(), makeRequest(request),
                                   std::make_shared<OpenAIDecoder>(m_apiKey, m_model),
                                   std::move(onEvent), std::move(cancel));
}

QCoro::Task<QString> OpenAIClient::test(CancellationToken cancel) const
{
    // The model name becomes part of the path, so it is percent-encoded except for "/", ":" and
    // "@": "a/b c" turns into "a/b%20c".
    const AIHTTPRequest request = StreamingClient::testRequest(
        Endpoints::appending(
            m_base, "models/" + QString::fromUtf8(QUrl::toPercentEncoding(m_model, "/:@"))),
        {{"authorization", StreamingClient::bearer(m_apiKey)}});
    return StreamingClient::testKey(connection(), request, std::nullopt, std::move(cancel));
}

StreamingClient::Connection OpenAIClient::connection() const
{
    return {m_transport, AIProviderID::OpenAI, m_model, m_apiKey};
}

std::shared_ptr<AIStreamDecoder> OpenAIClient::streamDecoder(QString key, QString model)
{
    return std::make_shared<OpenAIDecoder>(std::move(key), std::move(model));
}

} // namespace Orvane
