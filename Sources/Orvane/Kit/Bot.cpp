/*
 * Gives each bot its stable raw value and its display name, and looks bots up by raw value.
 */
#include "Kit/Bot.h"

#include <QtGlobal>

namespace Orvane {

const std::array<Bot, 5> &Bot::allCases()
{
    static const std::array<Bot, 5> cases{Scope, Tune, Watch, Echo, Scout};
    return cases;
}

std::optional<Bot> Bot::fromRawValue(const QString &rawValue)
{
    for (Bot bot : allCases()) {
        // An exact, case-sensitive match: "Tune" finds nothing.
        if (bot.rawValue() == rawValue)
            return bot;
    }
    return std::nullopt;
}

QString Bot::rawValue() const
{
    switch (m_value) {
    case Scope:
        return QStringLiteral("scope");
    case Tune:
        return QStringLiteral("tune");
    case Watch:
        return QStringLiteral("watch");
    case Echo:
        return QStringLiteral("echo");
    case Scout:
        return QStringLiteral("scout");
    }
    return {};
}

QString Bot::name() const
{
    // The one bot whose shown name is not its raw value capitalised; "scout" stays its identifier.
    if (m_value == Scout)
        return QStringLiteral("Zip");
    const QString raw = rawValue();
    return raw.left(1).toUpper() + raw.mid(1);
}

bool Bot::debug()
{
    // Read once, at the first call; a variable set to an empty value still counts as set.
    static const bool enabled = qEnvironmentVariableIsSet("ORVANE_BOT_DEBUG");
    return enabled;
}

} // namespace Orvane
