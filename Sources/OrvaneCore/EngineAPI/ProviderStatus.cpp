/*
 * Turns one JSON entry about a data source into a ProviderStatus, giving up only when the id can't
 * be read and filling other gaps with defaults.
 */
#include "EngineAPI/ProviderStatus.h"

namespace Orvane {

namespace {

QStringList texts(const JSONValue &list)
{
    QStringList values;
    for (const JSONValue &element : list.arrayValue()) {
        if (std::optional<QString> text = element.string())
            values.append(*text);
    }
    return values;
}

} // namespace

std::optional<ProviderStatus> ProviderStatus::fromJSON(const JSONValue &json)
{
    const std::optional<QString> id = json["id"].string();
    if (!id)
        return std::nullopt;
    // Values are matched by position to the declaration order in the header: swapping the two
    // lists at the end would still compile.
    return ProviderStatus{*id,
                          json["name"].string().value_or(*id),
                          json["requires_credentials"].boolValue().value_or(false),
                          json["configured"].boolValue().value_or(false),
                          json["auth_status"].string().value_or(QString()),
                          texts(json["missing_without_it"]),
                          texts(json["known_limitations"])};
}

} // namespace Orvane
