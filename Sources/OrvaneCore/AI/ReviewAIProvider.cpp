/*
 * Asks a model for one JSON text in two ways: through a chat provider's stream, with the schema
 * written into the system text, or by a single Anthropic request that carries the schema as a
 * structured-output format. Both paths check why the model stopped before they join the text
 * blocks of the answer, so a refusal or a cut-off answer becomes an exception and not a
 * completion. The joined text is returned unparsed; checking it against the schema is left to the
 * caller.
 */
#include "AI/ReviewAIProvider.h"

#include "AI/AIEndpoints.h"
#include "AI/AIError.h"
#include "AI/NetworkTransport.h"
#include "AI/ReviewAnalysisError.h"

#include <functional>

namespace Orvane {

namespace {

// The answer's text blocks, concatenated with nothing between them.
QString textOf(const std::vector<JSONValue> &blocks)
{
    // Blocks of other types, such as thinking, are skipped, and so is a text block without a
    // string. The pieces may split the JSON anywhere: "{\"a\":" followed by "1}" gives {"a":1},
    // and a separator could corrupt a string value.
    QString text;
    for (const JSONValue &block : blocks) {
        if (!block.isObject() || block["type"].string() != QStringLiteral("text"))
            continue;
        if (std::optional<QString> piece = block["text"].string())
            text += *piece;
    }
    return text;
}

constexpr int answerLimit = 20'000'000;

} // namespace

// Rebuilds the value from the leaves up, so that equal values give the same text. Array order
// carries meaning and is kept: {"b":1,"a":[{"d":2,"c":3}]} becomes {"a":[{"c":3,"d":2}],"b":1}.
QString ReviewAIProvider::sortedJSON(const JSONValue &value)
{
    // Built objects are written in key order, so rebuilding every object sorts it.
    const std::function<JSONValue(const JSONValue &)> rebuilt = [&rebuilt](const JSONValue &v) {
        if (v.isObject()) {
            JSONValue::Object members;
            for (const auto &[key, member] : v.objectValue())
                members.emplace(key, rebuilt(member));
            return JSONValue(std::move(members));
        }
        if (v.isArray()) {
            JSONValue::Array elements;
            for (const JSONValue &element : v.arrayValue())
                elements.push_back(rebuilt(element));
            return JSONValue(std::move(elements));
        }
        return v;
    };
    return QString::fromUtf8(rebuilt(value).serialize());
}

QString ChatModelReviewProvider::label() const
{
    return m_base->providerID().displayName() + QString::fromUtf8(" · ") + m_base->model();
}

QCoro::Task<ReviewAICompletion>
ChatModelReviewProvider::completeJSON(QString system, QString user, JSONValue schema,
                                      CancellationToken cancel) const
{
    AIChatRequest request;
    // Here the schema is only an instruction to the model, so the reply may still break it or
    // carry other text.
    request.system = {system +
                      QStringLiteral("\n\nReply with one JSON object only (no markdown fences, "
                                     "no other text) that matches this JSON Schema:\n") +
                      sortedJSON(schema)};
    request.messages = {JSONValue::object({
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"),
         JSONValue::array({JSONValue::object(
             {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), user}})})},
    })};
    // Held here: nothing of this object is touched after the suspension.
    const std::shared_ptr<const AIProvider> base = m_base;
    const AIEventHandler noEvents;
    const AITurn turn = co_await base->stream(std::move(request), noEvents, cancel);
    // What was read of an unreadable body is no answer, and not an empty one either.
    if (turn.unreadable)
        throw AIError::stream(base->providerID(),
                              QStringLiteral("the answer couldn't be read (") + *turn.unreadable +
                                  QStringLiteral(")."));
    // A missing stop reason compares unequal to any string, so it passes this test and is caught
    // by the next one. A reason such as "end_turn" passes both.
    if (turn.stopReason == QStringLiteral("refusal"))
        throw ReviewAnalysisError::refused();
    // A stream that ends before the model says why it stopped (it never sent its end event) was
    // cut off on the way: what came of it, a part or nothing, is neither the answer nor an empty one.
    if (turn.stopReason == QStringLiteral("max_tokens") || !turn.stopReason)
        throw ReviewAnalysisError::truncated();
    // The model named here is the one configured on the provider, not one read from the answer.
    co_return ReviewAICompletion{textOf(turn.content), base->model()};
}

AnthropicReviewProvider::AnthropicReviewProvider(QString apiKey, QString model,
                                                 std::shared_ptr<const AITransport> transport,
                                                 std::optional<QUrl> base)
    : m_apiKey(std::move(apiKey)), m_model(std::move(model)),
      m_transport(transport ? std::move(transport) : std::make_shared<NetworkTransport>()),
      m_base(base.value_or(AIEndpoints::base(AIProviderID::Anthropic)))
{
}

QString AnthropicReviewProvider::label() const
{
    return QString::fromUtf8("Anthropic · ") + m_model;
}

int AnthropicReviewProvider::contextTokens() const
{
    // Any name without "haiku-4" gets the larger window, unknown models included:
    // "claude-haiku-4-5" gives 200000, "claude-sonnet-5" gives 1000000. The analyzer's chunk size
    // follows from this number.
    return m_model.contains(QStringLiteral("haiku-4")) ? 200000 : 1000000;
}

AIHTTPRequest AnthropicReviewProvider::request(const QString &system, const QString &user,
                                               const JSONValue &schema) const
{
    AIHTTPRequest request;
    request.url = Endpoints::appending(m_base, QStringLiteral("v1/messages"));
    request.method = "POST";
    request.timeout = 600;
    request.setHeader("content-type", "application/json");
    request.setHeader("x-api-key", m_apiKey.toUtf8());
    request.setHeader("anthropic-version", "2026-10-21");
    // The system text goes out unchanged because the schema travels in output_config. Thinking
    // counts towards max_tokens too, so a long thought can use up the room for the answer and end
    // as truncated().
    request.body =
        JSONValue::object(
            {
                {QStringLiteral("model"), m_model},
                {QStringLiteral("max_tokens"), 16000},
                {QStringLiteral("thinking"),
                 JSONValue::object({{QStringLiteral("type"), QStringLiteral("adaptive")}})},
                {QStringLiteral("output_config"),
                 JSONValue::object({
                     {QStringLiteral("effort"), QStringLiteral("medium")},
                     {QStringLiteral("format"),
                      JSONValue::object({{QStringLiteral("type"), QStringLiteral("json_schema")},
                                         {QStringLiteral("schema"), schema}})},
                 })},
                {QStringLiteral("system"), system},
                {QStringLiteral("messages"), JSONValue::array({JSONValue::object(
                                                 {{QStringLiteral("role"), QStringLiteral("user")},
                                                  {QStringLiteral("content"), user}})})},
            })
            .serialize();
    return request;
}

QCoro::Task<ReviewAICompletion>
AnthropicReviewProvider::completeJSON(QString system, QString user, JSONValue schema,
                                      CancellationToken cancel) const
{
    // Copied here: nothing of this object is touched after the first suspension.
    const std::shared_ptr<const AITransport> transport = m_transport;
    const QString model = m_model;
    const QString apiKey = m_apiKey;
    // A named local lives in the coroutine frame, so the request outlasts the suspension in
    // open().
    const AIHTTPRequest prepared = request(system, user, schema);
    const AIHTTPResponse response = co_await transport->open(prepared, cancel);
    const QString body = co_await response.body(answerLimit);
    // Checked before parsing, so that a cancelled call ends as a cancellation and not as an error
    // about its body.
    cancel.throwIfCancelled();

    // Stays empty when the body isn't JSON. The test below then throws even for status 200, which
    // is what makes the later dereferences of answer valid.
    std::optional<JSONValue> answer;
    try {
        answer = JSONValue::parse(body);
    } catch (const JSONParseError &) {
    }
    if (response.status != 200 || !answer)
        throw AIError::classify(AIProviderID::Anthropic, response.status, {}, body, model,
                                apiKey);

    // Unlike the chat path, a missing stop_reason is let through: the body parsed as a whole JSON
    // document, so it was not cut off on the way.
    const std::optional<QString> stopReason = (*answer)["stop_reason"].string();
    if (stopReason == QStringLiteral("refusal"))
        throw ReviewAnalysisError::refused();
    if (stopReason == QStringLiteral("max_tokens"))
        throw ReviewAnalysisError::truncated();
    // Prefers the model the response names and falls back to the requested one.
    co_return ReviewAICompletion{textOf((*answer)["content"].arrayValue()),
                                 (*answer)["model"].string().value_or(model)};
}

} // namespace Orvane
