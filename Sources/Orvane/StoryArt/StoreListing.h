#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;

namespace Orvane {

class StoryArt;

// A piece of a styled line: its own colour, weight or strike-through, else the line's.
struct StyledRun {
    QString text;
    std::optional<QColor> color;
    bool semibold = false;
    bool struck = false;
    bool operator==(const StyledRun &) const = default;
};
using StyledText = std::vector<StyledRun>;

QString plainText(const StyledText &text);

// One store listing as search results show it: icon, name, subtitle and a Get button, a line of
// stars with the rating count and developer, and three screenshot slots. A pure picture.
struct StoreListing {
    static constexpr qreal iconSize = 60;
    static constexpr qreal shotWidth = 95;
    static constexpr qreal shotHeight = 170;

    QString name;
    std::optional<StyledText> subtitle;
    std::optional<QString> icon;
    std::optional<double> rating;
    std::optional<double> ratingCount;
    QString developer;
    QStringList screenshots;
    bool keepShotSpace = false;

    bool hasRatingLine() const { return rating && *rating > 0; }
    bool hasShotStrip() const { return !screenshots.isEmpty() || keepShotSpace; }
    // Filled stars out of five: the rating rounded half away from zero.
    int filledStars() const;
    qreal height() const;
    // Drawn `width` wide from `topLeft`.
    void paint(QPainter &painter, StoryArt &art, QPointF topLeft, qreal width) const;
};

} // namespace Orvane
