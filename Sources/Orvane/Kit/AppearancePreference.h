#pragma once

#include "Support/EnumTable.h"

#include <QList>
#include <QString>

#include <optional>

namespace Orvane {

class UserDefaults;

// The user's choice of appearance, stored as its raw value under "appearance" in the standard
// user defaults.
enum class AppearancePreference { System, Light, Dark };

namespace AppearancePreferences {

inline const QString defaultsKey = QStringLiteral("appearance");

// In the order the settings screen offers them.
inline constexpr auto rawValues = enumTable<AppearancePreference>({
    {AppearancePreference::System, "system"},
    {AppearancePreference::Light, "light"},
    {AppearancePreference::Dark, "dark"},
});

QList<AppearancePreference> all();
QString rawValue(AppearancePreference preference);
// "system", "light" or "dark" exactly; any other text (also "Dark") names none.
std::optional<AppearancePreference> fromRawValue(const QString &raw);
// The raw value with its first letter capitalised ("System").
QString title(AppearancePreference preference);
// The stored preference; a missing value, or one that names no case, is `System`.
AppearancePreference saved(const UserDefaults &defaults);

} // namespace AppearancePreferences

} // namespace Orvane
