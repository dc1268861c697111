#pragma once

#include <QtGlobal>

namespace Orvane {

// The text sizes by what the text is, one per `ThemeMetrics::FontSizes` member, for the helpers
// that make a font or a label in a role (`textFont`, `textLabel`).
enum class TextRole {
    micro,
    badge,
    caption,
    hint,
    footnote,
    body,
    callout,
    subheadline,
    title3,
    headline,
    heading,
    cardTitle,
    editorTitle,
    pageTitle,
    title,
    largeTitle,
    hero,
    display,
};

// The named sizes the widgets lay out and write with, as `Theme`'s colours name their roles:
// one place to read them, so a screen never holds a literal spacing or text size of its own.
struct ThemeMetrics {
    // Gaps between neighbours in a layout and the margins around a group.
    struct Spacing {
        int hair = 1;
        int xxs = 2;
        int tight = 3; // between stacked lines of text: a title over its detail
        int xs = 4;
        int snug = 5; // between a small mark and its words, around a key cap
        int s = 6;
        int compact = 7; // a list row's vertical padding
        int m = 8;
        int cozy = 9; // a menu row's vertical padding
        int ml = 10;
        int roomy = 11; // a search field's vertical padding
        int l = 12;
        int lead = 13; // above a page's status line
        int card = 14; // the padding inside a small card
        int xl = 16;
        int group = 18; // between the groups of a column
        int xxl = 20;
        int xxxl = 24;
        int gallery = 26;        // between the samples of a gallery
        int showcase = 28;       // between the parts of a showcase
        int page = 32;           // a sheet's, gallery's or story's outer margin
        int showcaseRow = 34;    // between the figures of a showcase row
        int showcaseBreak = 40;  // before a showcase's second row
        int story = 48;          // a story card's side margin
        int showcaseMargin = 50; // around a showcase
        int replyIndent = 80;    // a chat answer's indent under the question
        bool operator==(const Spacing &) const = default;
    };

    // Text sizes in pixels, by what the text is.
    struct FontSizes {
        qreal micro = 9;
        qreal badge = 10;
        qreal caption = 11;
        qreal hint = 11.5; // a quiet line under a heading: the next run's time
        qreal footnote = 12;
        qreal body = 13;
        qreal callout = 14;
        qreal subheadline = 15;
        qreal title3 = 16;
        qreal headline = 17;
        qreal heading = 18;     // a top-level heading in formatted text
        qreal cardTitle = 20;   // the title of a card or a sheet's header
        qreal editorTitle = 21; // the title over an editor
        qreal pageTitle = 22;   // a page's own heading
        qreal title = 24;
        qreal largeTitle = 28;
        qreal hero = 30;    // the title of a first-run screen
        qreal display = 34; // a showcase's title
        bool operator==(const FontSizes &) const = default;

        qreal operator[](TextRole role) const;
    };

    // Corner radii of rounded shapes, by what is drawn.
    struct Radius {
        qreal tag = 2;        // a tiny badge in a drawing
        qreal glyph = 2.5;    // a small glyph's body in a drawing
        qreal bar = 3;        // a thin bar or pill
        qreal keyCap = 5;     // a key's cap in a shortcut hint
        qreal control = 6;    // a control, a hover fill, a small box
        qreal tile = 8;       // a tile, a capsule, a popup
        qreal iconTile = 9;   // the tile behind an action's icon
        qreal card = 10;      // a card
        qreal symbol = 11;    // a symbol's tile
        qreal thumbnail = 12; // an app's icon square
        qreal panel = 16;     // a panel, a large card
        qreal composer = 18;  // the chat composer's box
        bool operator==(const Radius &) const = default;
    };

    Spacing spacing;
    FontSizes font;
    Radius radius;
    bool operator==(const ThemeMetrics &) const = default;
};

} // namespace Orvane
