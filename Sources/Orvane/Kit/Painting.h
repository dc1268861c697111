#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

class QImage;
class QPainter;
class QWidget;

namespace Orvane::Painting {

// A rounded rectangle with continuous corners: each corner's curve starts a little before a
// circular arc would and bends more gently, so the edge flows into it. Falls back to circular
// corners where the sides are too short for that.
QPainterPath continuousRect(const QRectF &rect, qreal radius);
// The shape buttons, fields and dropdowns share: continuous corners of ControlMetrics' radius.
QPainterPath controlShape(const QRectF &rect);
// A rectangle with fully rounded ends.
QPainterPath capsule(const QRectF &rect);

// The keyboard focus mark every control draws: a 2-pixel ring in `color` (the accent) just
// inside `rect`, following corners of `radius`.
void focusRing(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
// Whether `widget` has the focus and its window's focus last moved by the keyboard (Tab): a
// control draws its focus mark only then, not for a click or a window's first focus.
bool showsFocus(const QWidget &widget);

// A soft shadow under a rounded rectangle: the shape filled with `color`, moved by `offset` and
// blurred by `radius` (about twice the blur's standard deviation). Drawn from a cache of blurred
// masks, so a hovering button costs a blit per frame.
void shadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, const QColor &color,
            qreal radius, QPointF offset = {});

// Blurs an 8-bit mask in place with three box passes, close to a Gaussian of `sigma` pixels.
void boxBlur(QImage &mask, qreal sigma);

// The antialiased coverage of `path` (by its fill rule) mapped by `toPixels`, as an 8-bit mask
// of `size`; what lies outside the mask is dropped. Within a level or two of what Qt's raster
// engine fills, computed here because Qt hands fills of this size to its worker threads, whose
// wake-ups cost more than the fill on a busy animation frame.
QImage coverage(const QPainterPath &path, QSize size, const QTransform &toPixels);

// The indeterminate progress spinner: eight spokes, the one at `phase` (0 to 1, one turn)
// strongest and those behind it fading.
void spinner(QPainter &painter, QPointF center, qreal extent, const QColor &color, qreal phase);

// The colour with its alpha multiplied by `opacity`.
QColor faded(QColor color, qreal opacity);
// The colour with `amount` (0 to 1) added to each channel, as a brightness adjustment does.
QColor brightened(const QColor &color, qreal amount);
// Linear mix from `from` (t = 0) to `to` (t = 1), alpha included.
QColor mix(const QColor &from, const QColor &to, qreal t);

} // namespace Orvane::Painting
