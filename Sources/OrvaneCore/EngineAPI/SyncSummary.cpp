/*
 * Turns a sync's outcome into JSON for storage and reads it back. Each type's encode and decode
 * share the same key names, so a key changed on one side alone breaks the round trip. A summary
 * nests its events through the list helpers, and both decoders turn the reader's Unreadable
 * exception into an empty optional.
 */
#include "EngineAPI/SyncSummary.h"

#include "Storage/StoredForm.h"

namespace Orvane {

JSONValue SyncEventItem::encode() const
{
    return JSONValue(JSONValue::Object{{"id", StoredForm::uuid(id)},
                                       {"type", type},
                                       {"country", country},
                                       {"subject", subject},
                                       {"detail", detail}});
}

std::optional<SyncEventItem> SyncEventItem::decode(const JSONValue &value)
{
    try {
        const StoredForm::Reader reader(value);
        // Filled by position, so the order must match the struct's fields: the four texts have the
        // same type, and swapped ones would still compile.
        return SyncEventItem{reader.uuid("id"), reader.text("type"), reader.text("country"),
                             reader.text("subject"), reader.text("detail")};
    } catch (const StoredForm::Unreadable &) {
        return std::nullopt;
    }
}

JSONValue SyncSummary::encode() const
{
    return JSONValue(JSONValue::Object{{"date", StoredForm::date(date)},
                                       {"appsChecked", JSONValue(appsChecked)},
                                       {"keywordsChecked", JSONValue(keywordsChecked)},
                                       {"failures", JSONValue(failures)},
                                       {"events", StoredForm::encodeList(events)}});
}

std::optional<SyncSummary> SyncSummary::decode(const JSONValue &value)
{
    try {
        const StoredForm::Reader reader(value);
        SyncSummary summary{reader.date("date"), reader.integer("appsChecked"),
                            reader.integer("keywordsChecked"), reader.integer("failures"), {}};
        std::optional<QList<SyncEventItem>> events =
            StoredForm::decodeList<SyncEventItem>(JSONValue(reader.array("events")));
        // Events that do not decode refuse the whole summary, rather than leaving counts with an
        // empty list.
        if (!events)
            return std::nullopt;
        summary.events = std::move(*events);
        return summary;
    } catch (const StoredForm::Unreadable &) {
        return std::nullopt;
    }
}

} // namespace Orvane
