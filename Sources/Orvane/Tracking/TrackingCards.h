#pragma once

#include "Kit/Theme.h"
#include "Tracking/TrackingStats.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace Orvane {

// What the tracking tab's small components draw: each is given every value by its creator and
// holds no state of its own. Colours are palette pairs, so a theme switch only repaints.

// A numeric series drawn as a thin line, largest value on the top edge.
struct TrackingSparkline {
    QList<double> values;
    ColorPair color;

    bool operator==(const TrackingSparkline &) const = default;

    // The line's points in an area of `size` (y pointing down): evenly spread from the left to
    // the right edge, a flat series at mid-height; none for fewer than two values.
    static QList<QPointF> points(const QList<double> &values, const QSizeF &size);
};

// One statistic: title, formatted value, optional badge and tag, and its sparkline.
struct TrackingStatCard {
    struct Badge {
        QString text;
        // A symbol name drawn before the text.
        std::optional<QString> systemImage;
        // Text and symbol; the capsule is this at 14 %.
        ColorPair tone;

        bool operator==(const Badge &) const = default;
    };

    QString title;
    QString value;
    std::optional<Badge> badge;
    std::optional<QString> tag;
    QList<double> spark;
    ColorPair sparkColor;
    // Shown when the pointer rests on the card.
    std::optional<QString> tooltip;

    bool operator==(const TrackingStatCard &) const = default;

    // Title, value and the badge's text, joined with ", ".
    QString accessibilityLabel() const;

    // "+2 this week" or "−1 this week" (U+2212); none for 0 or none.
    static std::optional<Badge> topTenBadge(std::optional<qsizetype> change);
    // The rounded change of the average rank, worse (positive) with a down arrow; none when it
    // rounds to 0.
    static std::optional<Badge> rankBadge(std::optional<double> change);
    // The change in percentage points ("3 pts"); none when it rounds to 0.
    static std::optional<Badge> visibilityBadge(std::optional<double> change);

    // The row of cards of the statistics: tracked, in top 10, average rank and, while there
    // is a visibility, the visibility.
    static QList<TrackingStatCard> cards(const TrackingStats &stats, const TrackingSparklines &series);
};

// A small coloured capsule label of a table cell.
struct TrackingTag {
    QString text;
    ColorPair tint;
    ColorPair fill;

    bool operator==(const TrackingTag &) const = default;
};

// One filter chip with its count.
struct TrackingChip {
    struct Symbol {
        QString name;
        ColorPair tint;
        bool operator==(const Symbol &) const = default;
    };

    QString title;
    qsizetype count = 0;
    std::optional<Symbol> icon;
    bool selected = false;
    std::function<void()> action;

    // The colours a chip is drawn with, by selection.
    struct Look {
        Tint fill;
        Tint outline;
        Tint text;
        Tint symbol;
        Tint countFill;
        bool operator==(const Look &) const = default;
    };
    Look look() const;

    // The count in plain digits, never grouped.
    QString countText() const { return QString::number(count); }
    // Title, ", ", count.
    QString accessibilityLabel() const;
};

} // namespace Orvane
