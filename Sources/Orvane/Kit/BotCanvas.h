#pragma once

#include "Mascots/Bot.h"
#include "Kit/BotMotion.h"

#include <QPointF>

class QPainter;

namespace Orvane {

// Draws one pose of a bot: the silhouette scaled into a `size` square standing on its bottom
// edge, squashed, leaned, spun and lifted by the pose, with gloss, outline, soft shadows (from
// small offscreen masks and the kit's box blur) and the eyes. The canvas is 1.5 by 1.55 sizes,
// its top-left at `origin`, so hops and leans have room beyond the square.
class BotCanvas final {
public:
    static constexpr double widthFactor = 1.5;
    static constexpr double heightFactor = 1.55;
    static constexpr double raiseFactor = 0.155;

    static void paint(QPainter &painter, Bot bot, double size, const BotPose &pose,
                      QPointF origin = {});
    // One eye centred on the painter's origin, in design units.
    static void drawEye(QPainter &painter, BotEyes eyes, double w, double h, bool left,
                        bool square);
};

} // namespace Orvane
