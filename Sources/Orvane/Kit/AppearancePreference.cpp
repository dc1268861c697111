/*
 * Maps the appearance choice to and from its stored text through the one `rawValues` table, and
 * reads the saved choice with a fallback.
 */
#include "Kit/AppearancePreference.h"

#include "Storage/UserDefaults.h"

namespace Orvane::AppearancePreferences {

QList<AppearancePreference> all()
{
    const auto cases = rawValues.cases();
    return QList<AppearancePreference>(cases.begin(), cases.end());
}

QString rawValue(AppearancePreference preference)
{
    return rawValues.rawValue(preference);
}

std::optional<AppearancePreference> fromRawValue(const QString &raw)
{
    return rawValues.fromRawValue(raw);
}

QString title(AppearancePreference preference)
{
    QString raw = rawValue(preference);
    // Indexing the first letter needs a non-empty raw value, which every entry in the table has:
    // "dark" becomes "Dark".
    raw[0] = raw[0].toUpper();
    return raw;
}

AppearancePreference saved(const UserDefaults &defaults)
{
    const auto stored = defaults.value(defaultsKey);
    const auto raw = stored ? stored->string() : std::nullopt;
    // Missing and unrecognised text both end here as `System`, so callers need no error path.
    return raw ? fromRawValue(*raw).value_or(AppearancePreference::System)
               : AppearancePreference::System;
}

} // namespace Orvane::AppearancePreferences
