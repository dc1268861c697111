#pragma once

#include "Mascots/Bot.h"

#include <QPainterPath>

namespace Orvane {

// Each bot's silhouette, parsed once per process on first use (main thread only).
class BotPathCache final {
public:
    static const QPainterPath &path(Bot bot);
};

} // namespace Orvane
