/*
 * Keeps each parsed outline in a static slot indexed by the bot's value, so returned references
 * stay valid.
 */
#include "Kit/BotPathCache.h"

#include "Kit/SVGPath.h"

#include <optional>

namespace Orvane {

const QPainterPath &BotPathCache::path(Bot bot)
{
    static std::optional<QPainterPath> paths[5];
    std::optional<QPainterPath> &slot = paths[int(Bot::Value(bot))];
    if (!slot)
        slot = SVGPath::parse(bot.pathData());
    return *slot;
}

} // namespace Orvane
