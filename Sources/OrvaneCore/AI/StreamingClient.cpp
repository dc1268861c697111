#include "AI/StreamingClient.h"

#include "AI/Canonical.h"

namespace Orvane::StreamingClient {

AIHTTPRequest turnRequest(const QUrl &url, const JSONValue &body, const Headers &headers)
{
    AIHTTPRequest prepared;
    prepared.url = url;
    prepared.method = "POST";
    prepared.timeout = 600;
    prepared.setHeader("content-type", "application/json");
    for (const auto &[name, value] : headers)
        prepared.setHeader(name, value);
    prepared.body = body.serialize();
    return prepared;
}

AIHTTPRequest testRequest(const QUrl &url, const Headers &headers)
{
    AIHTTPRequest prepared;
    prepared.url = url;
    prepared.timeout = 20;
    for (const auto &[name, value] : headers)
        prepared.setHeader(name, value);
    return prepared;
}

QByteArray bearer(const QString &key) { return "Bearer " + key.toUtf8(); }

QString keyWorks(const QString &modelName)
{
    return QStringLiteral("Key works. ") + modelName + QStringLiteral(" is available.");
}

QCoro::Task<AITurn> stream(Connection connection, AIHTTPRequest request,
                           std::shared_ptr<AIStreamDecoder> decoder, AIEventHandler onEvent,
                           CancellationToken cancel)
{
    const std::optional<QString> key = connection.key;
    AIHTTPResponse response = co_await connection.transport->openChecked(
        request, connection.provider, connection.model, key, onEvent, cancel);
    for (;;) {
        cancel.throwIfCancelled();
        const std::optional<QString> line = co_await response.lines->next();
        if (!line)
            break;
        cancel.throwIfCancelled();
        const AIStreamStep step = decoder->line(*line);
        if (step.changed) {
            AIEvent event = AIEvent::content(decoder->partial());
            co_await report(onEvent, std::move(event));
        }
        if (step.done)
            break;
    }
    cancel.throwIfCancelled();
    co_return decoder->finish();
}

QCoro::Task<QString> testKey(Connection connection, AIHTTPRequest request,
                             std::optional<QString> displayMember, CancellationToken cancel)
{
    if (!request.url.isValid())
        throw AIError::modelNotFound(connection.provider, connection.model);
    const std::optional<QString> key = connection.key;
    const AIEventHandler noEvents;
    AIHTTPResponse response = co_await connection.transport->openChecked(
        request, connection.provider, connection.model, key, noEvents, cancel);
    QString name = connection.model;
    if (!displayMember)
        co_return keyWorks(name);
    try {
        const QString body = co_await response.body(50000);
        if (const std::optional<QString> display =
                Canonical::text(JSONValue::parse(body)[*displayMember]))
            name = *display;
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        // An unreadable description still passes: the key and model were accepted.
    }
    co_return keyWorks(name);
}

} // namespace Orvane::StreamingClient
