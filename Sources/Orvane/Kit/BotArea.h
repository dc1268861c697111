#pragma once

#include "Kit/Theme.h"
#include "Mascots/Bot.h"

namespace Orvane {

// The colour of the bot's area of the application.
ColorPair botAreaColor(Bot bot);

} // namespace Orvane
