#pragma once

#include "Mascots/Bot.h"
#include "Mascots/BotMood.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace Orvane {

class StoryArt;

// The drawing pieces the story arts share, all in design points.
namespace ArtPaint {

QFont font(qreal size, QFont::Weight weight = QFont::Normal, bool italic = false);
// Digits of one width, for numbers that line up or count.
QFont numberFont(qreal size, QFont::Weight weight = QFont::Bold);
qreal textWidth(const QFont &font, const QString &text);
qreal lineHeight(const QFont &font);

// One line of text in `rect` with `flags` (vertical centring by default), cut with an ellipsis
// when it does not fit.
void line(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
          const QColor &color, int flags = 0);
// As `line`, but first shrinks the font down to `minimumScale` of its size.
void shrinkingLine(QPainter &painter, const QRectF &rect, const QString &text, QFont font,
                   const QColor &color, qreal minimumScale, int flags = 0);
// Wrapped text from the top of `rect`, at most `maxLines` lines (0: as many as it needs);
// answers the height used.
qreal wrapped(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
              const QColor &color, int maxLines = 0, int alignment = 0);
qreal wrappedHeight(const QString &text, const QFont &font, qreal width, int maxLines = 0);

// The arts' panel: a surface fill with continuous corners, a hairline outline and a soft
// shadow (black at 10 %, blur 16, 8 down).
void panel(QPainter &painter, const StoryArt &art, const QRectF &rect, qreal radius,
           const QColor &stroke, qreal shadowOpacity = 0.1, qreal shadowRadius = 16,
           qreal shadowDown = 8, std::optional<QColor> fill = std::nullopt);

// An app icon: the image when there is one, else the app's initial on a plain tile; continuous
// corners and a hairline outline either way.
void appIcon(QPainter &painter, StoryArt &art, const QRectF &rect,
             const std::optional<QString> &url, const QString &name);
// A picture scaled to fill `rect` (cropped), clipped to continuous corners; a plain
// secondary fill while it is not there.
void picture(QPainter &painter, StoryArt &art, const QRectF &rect, qreal radius,
             const std::optional<QString> &url);

// A five-pointed star in `rect`, filled or outlined.
void star(QPainter &painter, const QRectF &rect, const QColor &color, bool filled);
// The search glass.
void magnifier(QPainter &painter, const QRectF &rect, const QColor &color);

// A mascot standing in a `size` square with its top-left corner at `origin`, in a mood; `time`
// moves a searching mascot's gaze. The eyes follow the mood; the body rests.
void bot(QPainter &painter, Bot bot, qreal size, QPointF origin, BotMood mood, double time);

// The fan of curves from the middle of the left edge of `rect` (x = 0 of the painter) to the
// vertical centres of `count` cards of `cardHeight` stacked `spacing` apart at its right edge.
QPainterPath connector(const QRectF &rect, int count, qreal cardHeight, qreal spacing);

// The first `fraction` of a path's length (the whole path at 1, nothing at 0).
QPainterPath trimmed(const QPainterPath &path, qreal fraction);

// Rounds half away from zero, as the arts' counts and star ratings do.
long long rounded(double value);

} // namespace ArtPaint
} // namespace Orvane
