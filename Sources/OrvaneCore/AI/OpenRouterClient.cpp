/*
 * Speaks the Chat Completions protocol, for OpenRouter itself and for other endpoints that are
 * told apart by provider id. messages() turns canonical history into chat messages, makeRequest()
 * wraps them into a streaming request, and a ChatCompletionsDecoder made for that turn feeds each
 * parsed chunk to StreamState::apply. The state gathers text, reasoning details and tool-call
 * fragments; canonical() presents them as blocks, and message() as the native assistant message.
 * finish() stores that native message in the turn as provider state, which messages() prefers over
 * the blocks when the history is sent again.
 */
#include "AI/OpenRouterClient.h"

#include "AI/AISSE.h"
#include "AI/Canonical.h"
#include "Secrets/Redactor.h"

namespace Orvane {

namespace {

// Folds a missing text into an empty one, so callers need only test isEmpty().
QString textOf(const JSONValue &value) { return Canonical::text(value).value_or(QString()); }

// Serves one answer only, since m_state is never cleared. The provider id decides whose name
// errors carry and under which id the turn's state is stored.
class ChatCompletionsDecoder final : public AIStreamDecoder {
public:
    ChatCompletionsDecoder(QString key, QString model, AIProviderID provider)
        : m_key(std::move(key)), m_model(std::move(model)), m_provider(provider)
    {
    }

    AIStreamStep line(const QString &line) override
    {
        const std::optional<QString> payload = AISSE::data(line);
        if (!payload)
            return {};
        // The end marker is not JSON, so it has to be caught before parsing. It alone reports the
        // end: a finish_reason is merely noted by apply(), and chunks after it are still read.
        if (*payload == QLatin1String("[DONE]"))
            return {.done = true};
        JSONValue chunk;
        try {
            chunk = JSONValue::parse(*payload);
        } catch (const JSONParseError &) {
            // A payload that does not parse is skipped and the stream goes on. Only the parse is
            // inside the try, so errors thrown by apply() still reach the caller.
            return {};
        }
        return {.changed = m_state.apply(chunk, m_key, m_model, m_provider)};
    }

    std::vector<JSONValue> partial() const override { return m_state.canonical(false); }

    AITurn finish() const override
    {
        // The message is stored in its native form, which also holds the reasoning details that
        // canonical() leaves out.
        std::vector<JSONValue> content = m_state.canonical(true);
        content.push_back(Canonical::providerState(m_provider, m_model, {m_state.message()}));
        return AITurn{std::move(content), m_state.stopReason()};
    }

private:
    QString m_key;
    QString m_model;
    AIProviderID m_provider;
    OpenRouterClient::StreamState m_state;
};

// The arguments are taken by value because the coroutine outlives the locals of test() that they
// come from.
QCoro::Task<QString> runOpenRouterTest(StreamingClient::Connection connection,
                                       AIHTTPRequest keyRequest, AIHTTPRequest modelsRequest,
                                       CancellationToken cancel)
{
    const QString model = connection.model;
    const std::optional<QString> key = connection.key;
    const AIEventHandler noEvents;
    // The key is tried first and its reply is not used. If this throws, the test ends before the
    // model list is requested.
    co_await connection.transport->openChecked(keyRequest, AIProviderID::OpenRouter, model, key,
                                               noEvents, cancel);
    AIHTTPResponse models = co_await connection.transport->openChecked(
        modelsRequest, AIProviderID::OpenRouter, model, key, noEvents, cancel);
    QString body;
    try {
        body = co_await models.body(20000000);
    } catch (const CancellationError &) {
        // Cancellation needs its own handler, or the catch-all below would swallow it and the test
        // would carry on.
        throw;
    } catch (...) {
    }
    JSONValue::Array list;
    try {
        list = JSONValue::parse(body)["data"].arrayValue();
    } catch (const JSONParseError &) {
    }
    for (const JSONValue &entry : list) {
        // Ids must match exactly, and the first match settles the test either way: it returns the
        // success text or throws because "tools" is not among the supported parameters.
        if (!entry.isObject() || Canonical::text(entry["id"]) != model)
            continue;
        bool tools = false;
        for (const JSONValue &parameter : entry["supported_parameters"].arrayValue())
            tools = tools || Canonical::text(parameter) == QStringLiteral("tools");
        if (!tools)
            throw AIError::toolsUnsupported(AIProviderID::OpenRouter, model);
        // The message shows the entry's display name and falls back to the model id when there is
        // none.
        const QString name = entry["name"].isString() ? *entry["name"].string() : model;
        co_return QStringLiteral("Key works. ") + name +
            QStringLiteral(" is available and supports tools.");
    }
    throw AIError::modelNotFound(AIProviderID::OpenRouter, model);
}

QCoro::Task<QString> compatibleTest()
{
    co_return QStringLiteral("Endpoint configured. Model capabilities are checked when used; no "
                             "model request was sent.");
}

} // namespace

// --- Stream state ---------------------------------------------------------------------------

bool OpenRouterClient::StreamState::apply(const JSONValue &chunk, const QString &key,
                                          const QString &, AIProviderID provider)
{
    if (!chunk.isObject() || chunk.count() == 0)
        return false;
    // Looked at before anything else, so a chunk that carries an error adds nothing to the state.
    if (const std::optional<JSONValue> error = chunk.find("error")) {
        // A code that is missing or not an integer becomes 0, which matches none of the cases
        // below and ends as a general stream error.
        const std::int64_t code = (*error)["code"].intValue().value_or(0);
        // The redacted text is used only by the last throw; the three known codes have error types
        // that take no message.
        const QString message = Redactor::redact(
            (*error)["message"].isString() ? *(*error)["message"].string()
                                           : QStringLiteral("unknown"),
            key);
        if (code == 401)
            throw AIError::unauthorized(provider);
        if (code == 402)
            throw AIError::noCredits(provider);
        if (code == 429)
            throw AIError::rateLimited(provider, std::nullopt);
        throw AIError::stream(provider, message);
    }
    const JSONValue::Array choices = chunk["choices"].arrayValue();
    if (choices.empty())
        return false;
    // Only the first choice is followed; further ones in the chunk are ignored.
    const JSONValue &choice = choices.front();
    // Chunks without a string here leave an earlier reason in place, and a later string replaces
    // it.
    if (choice["finish_reason"].isString())
        m_finishReason = choice["finish_reason"].string();
    const JSONValue delta = choice["delta"];
    bool changed = false;
    if (delta["content"].isString() && !delta["content"].string()->isEmpty()) {
        m_text += *delta["content"].string();
        changed = true;
    }
    // Kept in order of arrival for message(). They do not count as a change, because canonical()
    // does not show them.
    for (const JSONValue &detail : delta["reasoning_details"].arrayValue())
        m_reasoningDetails.push_back(detail);
    const JSONValue::Array fragments = delta["tool_calls"].arrayValue();
    for (size_t position = 0; position < fragments.size(); ++position) {
        const JSONValue &fragment = fragments[position];
        // A fragment belongs to the call its "index" names, and only without one to its position
        // in this chunk. A chunk holding a single fragment with index 1 thus continues call 1, not
        // call 0.
        std::int64_t index = std::int64_t(position);
        if (fragment.isObject()) {
            if (const std::optional<std::int64_t> named = fragment["index"].intValue())
                index = *named;
        }
        // An index this far past the number of calls held is passed over before operator[] could
        // create an entry for it.
        if (index >= std::int64_t(m_calls.size()) + maxCallGap)
            continue;
        changed = true;
        Call &call = m_calls[index];
        call.index = index;
        // The three fields merge differently: a later non-empty id replaces the earlier one, the
        // first non-empty name stays, and arguments are joined in order of arrival. Fragments {"a"
        // and :1} end up as {"a":1}.
        if (const QString id = textOf(fragment["id"]); !id.isEmpty())
            call.id = id;
        if (const QString name = textOf(fragment["function"]["name"]);
            !name.isEmpty() && call.name.isEmpty())
            call.name = name;
        call.arguments += textOf(fragment["function"]["arguments"]);
    }
    return changed;
}

// Returns copies, so a made-up id never enters m_calls and a real one arriving later still takes
// effect. canonical() and message() both read the calls through here and so agree on ids: index 2
// without an id is "call_2" in either.
std::vector<OpenRouterClient::Call> OpenRouterClient::StreamState::sortedCalls() const
{
    std::vector<Call> calls;
    for (const auto &[index, call] : m_calls) {
        Call sorted = call;
        if (sorted.id.isEmpty())
            sorted.id = QStringLiteral("call_%1").arg(index);
        calls.push_back(std::move(sorted));
    }
    return calls;
}

std::vector<JSONValue> OpenRouterClient::StreamState::canonical(bool final) const
{
    std::vector<JSONValue> blocks;
    if (!m_text.isEmpty())
        blocks.push_back(JSONValue::object({{"type", "text"}, {"text", m_text}}));
    for (const Call &call : sortedCalls()) {
        // Unfinished arguments may be broken JSON, so a partial view shows an empty input and only
        // the final one passes the text on.
        if (final)
            blocks.push_back(Canonical::toolUse(call.id, call.name, call.arguments));
        else
            blocks.push_back(JSONValue::object({{"type", "tool_use"},
                                                {"id", call.id},
                                                {"name", call.name},
                                                {"input", JSONValue(JSONValue::Object{})}}));
    }
    return blocks;
}

// Rebuilds the assistant message in the API's own shape, so that it can be sent back unchanged in
// a later request.
JSONValue OpenRouterClient::StreamState::message() const
{
    JSONValue::Object message = {{"role", "assistant"},
                                 {"content", m_text.isEmpty() ? JSONValue() : JSONValue(m_text)}};
    const std::vector<Call> calls = sortedCalls();
    if (!calls.empty()) {
        JSONValue::Array list;
        for (const Call &call : calls)
            list.push_back(JSONValue::object(
                {{"id", call.id},
                 {"type", "function"},
                 {"function",
                  JSONValue::object({{"name", call.name},
                                     {"arguments", call.arguments.isEmpty() ? QStringLiteral("{}")
                                                                            : call.arguments}})}}));
        message[QStringLiteral("tool_calls")] = JSONValue(std::move(list));
    }
    if (!m_reasoningDetails.empty())
        message[QStringLiteral("reasoning_details")] = JSONValue(m_reasoningDetails);
    return JSONValue(std::move(message));
}

// Being cut off or filtered outranks tool calls. Any other finish reason, or none, is decided by
// the calls gathered: "stop" with one call stored still gives "tool_use".
QString OpenRouterClient::StreamState::stopReason() const
{
    if (m_finishReason == QStringLiteral("length"))
        return QStringLiteral("max_tokens");
    if (m_finishReason == QStringLiteral("content_filter"))
        return QStringLiteral("refusal");
    return m_calls.empty() ? QStringLiteral("end_turn") : QStringLiteral("tool_use");
}

// --- Client ---------------------------------------------------------------------------------

OpenRouterClient::OpenRouterClient(QString apiKey, QString model,
                                   std::shared_ptr<const AITransport> transport, QUrl baseURL,
                                   AIProviderID providerID)
    : m_apiKey(std::move(apiKey)), m_model(std::move(model)), m_transport(std::move(transport)),
      m_baseURL(std::move(baseURL)), m_providerID(providerID)
{
}

std::vector<JSONValue> OpenRouterClient::messages(const std::vector<JSONValue> &history,
                                                  AIProviderID provider)
{
    std::vector<JSONValue> result;
    for (const JSONValue &message : history) {
        if (!message.isObject() || message.count() == 0)
            continue;
        const JSONValue content = message["content"];
        if (Canonical::text(message["role"]) == QStringLiteral("assistant")) {
            // The state is looked up under the caller's provider id. When found it replaces the
            // whole message, and the blocks are skipped so that nothing is sent twice.
            if (const auto stored = Canonical::providerItems(message, provider)) {
                result.insert(result.end(), stored->begin(), stored->end());
                continue;
            }
            // An assistant turn becomes a single message: text blocks "a" and "b" with one tool
            // use give the content "ab" and one entry in tool_calls.
            QString text;
            JSONValue::Array calls;
            for (const JSONValue &block : content.arrayValue()) {
                if (!block.isObject())
                    continue;
                const QString type = block["type"].string().value_or(QString());
                if (type == QLatin1String("text")) {
                    text += textOf(block["text"]);
                } else if (type == QLatin1String("tool_use")) {
                    calls.push_back(JSONValue::object(
                        {{"id", textOf(block["id"])},
                         {"type", "function"},
                         {"function",
                          JSONValue::object(
                              {{"name", textOf(block["name"])},
                               {"arguments", Canonical::argumentsJSON(block.find("input"))}})}}));
                }
            }
            // With neither text nor calls there is nothing to send, so the turn is left out
            // instead of going out as an empty message.
            if (text.isEmpty() && calls.empty())
                continue;
            JSONValue::Object native = {{"role", "assistant"},
                                        {"content", text.isEmpty() ? JSONValue() : JSONValue(text)}};
            if (!calls.empty())
                native[QStringLiteral("tool_calls")] = JSONValue(std::move(calls));
            result.push_back(JSONValue(std::move(native)));
            continue;
        }
        // Any role other than assistant is sent as the user's.
        if (const std::optional<QString> text = Canonical::text(content)) {
            result.push_back(JSONValue::object({{"role", "user"}, {"content", *text}}));
            continue;
        }
        for (JSONValue &item :
             Canonical::userItems(content, [](const QString &callID, const QString &output) {
                 // Each tool result becomes a message of its own, tied to its call by
                 // tool_call_id, which has to equal the id sent in tool_calls.
                 return JSONValue::object(
                     {{"role", "tool"}, {"tool_call_id", callID}, {"content", output}});
             }))
            result.push_back(std::move(item));
    }
    return result;
}

AIHTTPRequest OpenRouterClient::makeRequest(const AIChatRequest &request) const
{
    // The system message comes first and is present even when request.system is empty. Its parts
    // are joined by a blank line: "A" and "B" are sent as one text with an empty line between
    // them.
    JSONValue::Array chat = {JSONValue::object(
        {{"role", "system"}, {"content", request.system.join(QStringLiteral("\n\n"))}})};
    for (JSONValue &message : messages(request.messages, m_providerID))
        chat.push_back(std::move(message));
    JSONValue::Array tools;
    for (const AITool &tool : request.tools)
        tools.push_back(JSONValue::object(
            {{"type", "function"},
             {"function", JSONValue::object({{"name", tool.name},
                                             {"description", tool.description},
                                             {"parameters", Canonical::schema(tool.inputSchema)}})}}));
    JSONValue::Object body = {{"model", m_model},
                              {"messages", JSONValue(std::move(chat))},
                              {"tools", JSONValue(std::move(tools))},
                              {"stream", true}};
    // Provider routing and the extra headers are OpenRouter's own, so other endpoints get the
    // plain body and the authorization header alone. require_parameters limits routing to
    // providers that support every parameter in the request, tools included.
    const bool openRouter = m_providerID == AIProviderID::OpenRouter;
    if (openRouter)
        body[QStringLiteral("provider")] = JSONValue::object({{"require_parameters", true}});

    StreamingClient::Headers headers = {{"authorization", StreamingClient::bearer(m_apiKey)}};
    if (openRouter) {
        headers.emplace_back("HTTP-Referer", productURL());
        headers.emplace_back("X-OpenRouter-Title", "Orvane");
        headers.emplace_back("X-Title", "Orvane");
    }
    return StreamingClient::turnRequest(Endpoints::appending(m_baseURL, "chat/completions"),
                                        JSONValue(std::move(body)), headers);
}

QCoro::Task<AITurn> OpenRouterClient::stream(AIChatRequest request, AIEventHandler onEvent,
                                             CancellationToken cancel) const
{
    // The decoder is created per call and the members are copied into it, so turns running at the
    // same time share no stream state.
    return StreamingClient::stream(
        connection(), makeRequest(request),
        std::make_shared<ChatCompletionsDecoder>(m_apiKey, m_model, m_providerID),
        std::move(onEvent), std::move(cancel));
}

QCoro::Task<QString> OpenRouterClient::test(CancellationToken cancel) const
{
    // Any other provider id gets a fixed answer and no request is sent, so success there says
    // nothing about the key.
    if (m_providerID != AIProviderID::OpenRouter)
        return compatibleTest();
    const AIHTTPRequest keyRequest =
        StreamingClient::testRequest(Endpoints::appending(m_baseURL, "key"),
                                     {{"authorization", StreamingClient::bearer(m_apiKey)}});
    // Sent without the authorization header; the key is exercised by the other request.
    const AIHTTPRequest modelsRequest =
        StreamingClient::testRequest(Endpoints::appending(m_baseURL, "models"), {});
    return runOpenRouterTest(connection(), keyRequest, modelsRequest, std::move(cancel));
}

StreamingClient::Connection OpenRouterClient::connection() const
{
    return {m_transport, m_providerID, m_model, m_apiKey};
}

// Builds the same decoder as stream(), whose class cannot be named outside this source.
std::shared_ptr<AIStreamDecoder> OpenRouterClient::streamDecoder(QString key, QString model,
                                                                AIProviderID provider)
{
    return std::make_shared<ChatCompletionsDecoder>(std::move(key), std::move(model), provider);
}

} // namespace Orvane
