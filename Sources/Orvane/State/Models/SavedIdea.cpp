/*
 * Turns a kept idea into a JSON object and back; both directions share the key names and the
 * stored forms of id and date, so they must change together.
 */
#include "State/Models/SavedIdea.h"

#include "Storage/StoredForm.h"

namespace Orvane {

JSONValue SavedIdea::encode() const
{
    JSONValue::Object object{{"id", StoredForm::uuid(id)},
                             {"keyword", keyword},
                             {"country", country},
                             {"summary", summary},
                             {"saved", StoredForm::date(saved)},
                             {"note", note}};
    // Without a score the key is left out.
    if (score)
        object.emplace("score", *score);
    return JSONValue(std::move(object));
}

std::optional<SavedIdea> SavedIdea::decode(const JSONValue &value)
{
    try {
        const StoredForm::Reader reader(value);
        // Filled by position, so this order must follow the struct's fields.
        return SavedIdea{reader.uuid("id"),           reader.text("keyword"),
                         reader.text("country"),      reader.optionalNumber("score"),
                         reader.text("summary"),      reader.date("saved"),
                         reader.text("note")};
    } catch (const StoredForm::Unreadable &) {
        // One unreadable field gives up the whole idea.
        return std::nullopt;
    }
}

} // namespace Orvane
