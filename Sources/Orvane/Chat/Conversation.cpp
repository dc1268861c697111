/*
 * Converts conversations to and from JSON; json() and fromJSON() are a pair and must agree on keys
 * and units. The backend is stored by its name in the chatBackends table, so reordering the enum
 * leaves stored data readable.
 */
#include "Chat/Conversation.h"

#include "Storage/StoredForm.h"

#include <cmath>

namespace Orvane {

QString chatBackendRawValue(ChatBackend backend)
{
    return chatBackends.rawValue(backend);
}

std::optional<ChatBackend> chatBackendFromRawValue(const QString &rawValue)
{
    return chatBackends.fromRawValue(rawValue);
}

JSONValue Conversation::json() const
{
    // Milliseconds become fractional seconds: 1500 ms is written as 1.5, and fromJSON() multiplies
    // by 1000 and rounds back to 1500.
    JSONValue::Object object{
        {"id", StoredForm::uuid(id)},
        {"title", title},
        {"updated", JSONValue(double(updated.toMSecsSinceEpoch()) / 1000.0)},
        {"messages", JSONValue(messages)},
        {"backend", chatBackendRawValue(backend)},
    };
    if (cliSession)
        object.emplace("cliSession", *cliSession);
    if (aiSelection) {
        // A selection that cannot be encoded is left out, so the rest of the conversation is still
        // written.
        const JSONValue selection = aiSelection->encode();
        if (selection.isEncodable())
            object.emplace("aiSelection", selection);
    }
    return JSONValue(std::move(object));
}

std::optional<Conversation> Conversation::fromJSON(const JSONValue &json)
{
    const std::optional<QString> idText = json["id"].string();
    const std::optional<QUuid> id = idText ? StoredForm::uuidFrom(*idText) : std::nullopt;
    if (!id)
        return std::nullopt;

    Conversation conversation;
    conversation.id = *id;
    conversation.title = json["title"].string().value_or(QStringLiteral("Chat"));
    double updated = json["updated"].doubleValue().value_or(0);
    // llround has no defined result for NaN or infinity, so such a time becomes the start of 1970.
    if (!std::isfinite(updated))
        updated = 0;
    conversation.updated =
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround(updated * 1000.0)), Qt::UTC);
    conversation.messages = json["messages"].arrayValue();
    // A missing backend and an unknown name both end as API.
    const std::optional<ChatBackend> backend =
        chatBackendFromRawValue(json["backend"].string().value_or(QString()));
    conversation.backend = backend.value_or(ChatBackend::API);
    conversation.cliSession = json["cliSession"].string();
    if (std::optional<JSONValue> selection = json.find(QStringLiteral("aiSelection"))) {
        try {
            conversation.aiSelection = AISelection::decode(*selection);
        } catch (const std::exception &) {
            // An unreadable selection leaves the conversation without one.
        }
    }
    return conversation;
}

} // namespace Orvane
