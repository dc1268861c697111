/*
 * Scans the locale entries of a comparison answer for an exact, case-sensitive code match and
 * copies the wanted texts into a map, with an empty map as the result for an unknown locale,
 * another status or no usable field alike.
 */
#include "Rules/ListingComparison.h"

namespace Orvane::ListingComparison {

std::map<QString, QString> publicValues(const JSONValue &comparison, const QString &locale)
{
    for (const JSONValue &entry : comparison[QStringLiteral("locales")].arrayValue()) {
        const std::optional<QString> code = entry[QStringLiteral("locale")].string();
        if (!code || *code != locale)
            continue;
        // An entry without a status is turned away too, since an empty optional never equals a
        // text. Returning here, not continuing, keeps a later entry with the same code from being
        // used.
        if (entry[QStringLiteral("status")].string() != QStringLiteral("public_localized"))
            return {};
        std::map<QString, QString> values;
        const JSONValue::Object fields = entry[QStringLiteral("fields")].objectValue();
        for (const char *key : {"name", "subtitle", "description"}) {
            // An absent field is left out of the map, not stored as an empty text.
            const auto found = fields.find(QString::fromLatin1(key));
            if (found == fields.end())
                continue;
            if (const std::optional<QString> text = found->second.string())
                values.emplace(found->first, *text);
        }
        return values;
    }
    return {};
}

} // namespace Orvane::ListingComparison
