/*
 * Looks up limits by key and measures text in their units.
 */
#include "Rules/FieldLimits.h"

#include "Support/UnicodeText.h"

namespace Orvane::FieldLimits {

// of() uses the Field value as an index, so a misplaced row would hand out another field's limit;
// this stops the build instead.
static_assert(
    [] {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].field != Field(i))
                return false;
        }
        return true;
    }(),
    "the table is in the order of Field");

const Limit *find(const QString &key)
{
    for (const Limit &limit : table) {
        if (key == QLatin1String(limit.key.data(), qsizetype(limit.key.size())))
            return &limit;
    }
    return nullptr;
}

qsizetype measure(Unit unit, const QString &text)
{
    // The units differ beyond ASCII: "é" as one scalar counts 1 character but 2 bytes.
    return unit == Unit::Bytes ? UnicodeText::utf8Count(text) : UnicodeText::scalarCount(text);
}

QString unitWord(Unit unit)
{
    return unit == Unit::Bytes ? QStringLiteral("bytes") : QStringLiteral("characters");
}

} // namespace Orvane::FieldLimits
