#include "AI/StreamingClient.h"

#include "AI/AISSE.h"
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

namespace {

// How a body line reads as server-sent events: a blank separator, a whole event line (a data
// line whose payload is JSON or the end marker, or another field or a comment), or neither.
enum class LineReading { Blank, Event, Unreadable };

LineReading reading(const QString &line)
{
    if (line.isEmpty())
        return LineReading::Blank;
    if (const std::optional<QString> payload = AISSE::data(line)) {
        if (*payload == QLatin1String("[DONE]") || AISSE::json(line))
            return LineReading::Event;
        return LineReading::Unreadable;
    }
    for (const char *field : {":", "event:", "id:", "retry:"}) {
        if (line.startsWith(QLatin1String(field)))
            return LineReading::Event;
    }
    return LineReading::Unreadable;
}

} // namespace

QCoro::Task<AITurn> stream(Connection connection, AIHTTPRequest request,
                           std::shared_ptr<AIStreamDecoder> decoder, AIEventHandler onEvent,
                           CancellationToken cancel)
{
    const std::optional<QString> key = connection.key;
    AIHTTPResponse response = co_await connection.transport->openChecked(
        request, connection.provider, connection.model, key, onEvent, cancel);
    bool sawEvent = false;
    LineReading last = LineReading::Blank; // the last line that was not blank
    bool ended = false;
    for (;;) {
        cancel.throwIfCancelled();
        const std::optional<QString> line = co_await response.lines->next();
        if (!line)
            break;
        cancel.throwIfCancelled();
        if (const LineReading read = reading(*line); read != LineReading::Blank) {
            last = read;
            sawEvent = sawEvent || read == LineReading::Event;
        }
        const AIStreamStep step = decoder->line(*line);
        if (step.changed) {
            AIEvent event = AIEvent::content(decoder->partial());
            co_await report(onEvent, std::move(event));
        }
        if (step.done) {
            ended = true;
            break;
        }
    }
    cancel.throwIfCancelled();
    AITurn turn = decoder->finish();
    // A body that ends on a fragment was cut off mid-event; one of text or a page, say, holds
    // no event at all. Either reads as no answer unless told apart here.
    if (!ended && last == LineReading::Unreadable)
        turn.unreadable = sawEvent ? QStringLiteral("it ended partway through an event")
                                   : QStringLiteral("it was not an event stream");
    co_return turn;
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
