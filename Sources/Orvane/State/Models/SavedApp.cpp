/*
 * Turns a saved app into a JSON object and back, decode reading the same five keys encode writes.
 */
#include "State/Models/SavedApp.h"

#include "Storage/StoredForm.h"

namespace Orvane {

JSONValue SavedApp::encode() const
{
    JSONValue::Object object{{"id", JSONValue(id)}, {"name", name}, {"developer", developer}};
    if (icon)
        object.emplace("icon", *icon);
    // Tests presence, not truth: a stored false is still written.
    if (unverified)
        object.emplace("unverified", *unverified);
    return JSONValue(std::move(object));
}

std::optional<SavedApp> SavedApp::decode(const JSONValue &value)
{
    // One Unreadable from any field gives up the whole app, never a partial one.
    try {
        const StoredForm::Reader reader(value);
        return SavedApp{reader.integer("id"), reader.text("name"), reader.text("developer"),
                        reader.optionalText("icon"), reader.optionalBool("unverified")};
    } catch (const StoredForm::Unreadable &) {
        return std::nullopt;
    }
}

} // namespace Orvane
