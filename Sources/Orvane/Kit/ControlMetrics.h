#pragma once

#include <QMargins>

namespace Orvane {

// The size class a control is drawn at. Mini draws as small, extra-large as regular.
enum class ControlSize { Mini, Small, Regular, Large, ExtraLarge };

// Height, text size and horizontal padding of a control size, shared by buttons, fields,
// segmented controls and dropdowns so that controls of one size line up.
struct ControlMetrics {
    int height;
    int fontSize;
    int padding;

    static ControlMetrics of(ControlSize size);
    bool operator==(const ControlMetrics &) const = default;

    // The corner radius of the shared control shape (buttons, fields, dropdowns).
    static constexpr qreal cornerRadius = 9;
    // Room a control keeps above and below its visible frame for its glow or focus ring. It is
    // vertical only, so controls in a row stand exactly their layout's spacing apart.
    static constexpr int glowOutset = 4;
    static QMargins glowMargins() { return QMargins(0, glowOutset, 0, glowOutset); }
};

} // namespace Orvane
