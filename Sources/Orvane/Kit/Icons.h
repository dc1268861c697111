#pragma once

#include "Kit/IconNames.h"

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace Orvane::Icons {

// The stroke weight of a drawing, like a symbol's font weight.
enum class Weight { Regular, Medium, Semibold };

// The symbol name the table gives the icon ("checkmark.circle.fill").
QString symbolName(Icon icon);
// The icon of a symbol name that arrives as data; none for a name the table lacks.
std::optional<Icon> fromSymbolName(const QString &symbol);

// The drawing at `extent` logical pixels square in one colour, for a device pixel ratio;
// rendered once and then kept.
QPixmap pixmap(Icon icon, int extent, const QColor &color, Weight weight = Weight::Regular,
               qreal devicePixelRatio = 1.0);

// The SVG text the icon is drawn from in one colour and weight.
QByteArray drawing(Icon icon, const QColor &color, Weight weight = Weight::Regular);

// Keeps the drawings in the file at `path` across starts: those drawn on an earlier start are
// read from it instead of rendered. Call once the application object exists; an empty path
// stops keeping them.
void keepAcrossStarts(const QString &path);
// Writes the drawings added since the file was read (done a while after the last new one and
// when the application ends); false when the file could not be written.
bool saveKeptDrawings();

// Draws the icon centred in `rect` at `extent` logical pixels, at the painter's pixel ratio.
void paint(QPainter &painter, Icon icon, const QRectF &rect, int extent, const QColor &color,
           Weight weight = Weight::Regular);

} // namespace Orvane::Icons
