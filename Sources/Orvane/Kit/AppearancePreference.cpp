#include "Kit/AppearancePreference.h"

#include "Storage/UserDefaults.h"

namespace Orvane::AppearancePreferences {

QList<AppearancePreference> all()
{
    return {AppearancePreference::System, AppearancePreference::Light, AppearancePreference::Dark};
}

QString rawValue(AppearancePreference preference)
{
    switch (preference) {
    case AppearancePreference::System:
        return QStringLiteral("system");
    case AppearancePreference::Light:
        return QStringLiteral("light");
    case AppearancePreference::Dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

std::optional<AppearancePreference> fromRawValue(const QString &raw)
{
    for (AppearancePreference preference : all())
        if (rawValue(preference) == raw)
            return preference;
    return std::nullopt;
}

QString title(AppearancePreference preference)
{
    QString raw = rawValue(preference);
    raw[0] = raw[0].toUpper();
    return raw;
}

AppearancePreference saved(const UserDefaults &defaults)
{
    const auto stored = defaults.value(defaultsKey);
    const auto raw = stored ? stored->string() : std::nullopt;
    return raw ? fromRawValue(*raw).value_or(AppearancePreference::System)
               : AppearancePreference::System;
}

} // namespace Orvane::AppearancePreferences
