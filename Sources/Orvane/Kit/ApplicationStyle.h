#pragma once

#include <QProxyStyle>

namespace Orvane {

// Fusion, as the whole application draws with it, with one change: on a dark window, a tick
// box's edge is drawn in the theme's control border. Fusion takes that
// edge from the window colour made darker, which on a near-black window leaves an empty box
// with no visible outline.
class ApplicationStyle final : public QProxyStyle {
    Q_OBJECT
public:
    ApplicationStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
};

} // namespace Orvane
