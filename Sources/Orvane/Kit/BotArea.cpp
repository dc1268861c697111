/*
 * Picks the theme's section colour that belongs to a bot.
 */
#include "Kit/BotArea.h"

namespace Orvane {

ColorPair botAreaColor(Bot bot)
{
    switch (bot) {
    case Bot::Scope:
        return Theme::Section::scope;
    case Bot::Tune:
        return Theme::Section::tune;
    case Bot::Watch:
        return Theme::Section::watch;
    case Bot::Echo:
        return Theme::Section::echo;
    case Bot::Scout:
        return Theme::Section::scout;
    }
    // Reached only by a value outside the five cases, which gets Scope's colour.
    return Theme::Section::scope;
}

} // namespace Orvane
