#include "Mascots/BotMood.h"

namespace Orvane {

std::optional<double> BotMood::playSeconds() const
{
    switch (m_value) {
    case Done:
        return 2.4;
    case Excited:
        return 3.6;
    case Surprised:
        return 1.4;
    case Confused:
    case Sad:
        return 2.5;
    default:
        return std::nullopt;
    }
}

} // namespace Orvane
