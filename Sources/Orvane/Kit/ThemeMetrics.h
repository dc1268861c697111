#pragma once

#include <QtGlobal>

namespace Orvane {

// The named sizes the widgets lay out and write with, as `Theme`'s colours name their roles:
// one place to read them, so a screen never holds a literal spacing or text size of its own.
struct ThemeMetrics {
    // Gaps between neighbours in a layout and the margins around a group.
    struct Spacing {
        int hair = 1;
        int xxs = 2;
        int xs = 4;
        int s = 6;
        int m = 8;
        int ml = 10;
        int l = 12;
        int xl = 16;
        int xxl = 20;
        int xxxl = 24;
        bool operator==(const Spacing &) const = default;
    };

    // Text sizes in pixels, by what the text is.
    struct FontSizes {
        qreal micro = 9;
        qreal badge = 10;
        qreal caption = 11;
        qreal footnote = 12;
        qreal body = 13;
        qreal callout = 14;
        qreal subheadline = 15;
        qreal title3 = 16;
        qreal headline = 17;
        qreal title = 24;
        qreal largeTitle = 28;
        bool operator==(const FontSizes &) const = default;
    };

    Spacing spacing;
    FontSizes font;
    bool operator==(const ThemeMetrics &) const = default;
};

} // namespace Orvane
