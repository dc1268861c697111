#pragma once

#include <QFont>
#include <QSize>
#include <QStringList>

namespace Orvane::Fonts {

// Makes Inter and Noto Color Emoji available: from the desktop's fonts when it lists them, else
// loaded from their Debian paths; a missing file is skipped quietly and the text falls back to
// the desktop's fonts. Returns the families on offer.
QStringList install();

// The size of one line of `text` in `font` (its advance and the font's height, rounded up),
// remembered on the GUI thread: a colour emoji's advance decodes its bitmap on every
// measurement, and a flag beside a title is measured many times per layout.
QSize textSize(const QFont &font, const QString &text);

// The kit's text font at a size in logical pixels (the metrics' "points"), with emoji (flags)
// drawn from the colour emoji font.
QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The kit's fixed-width font at a size in logical pixels, for text read character by character
// (keys, paths, versions, locale codes, counts, code): DejaVu Sans Mono, else the desktop's
// monospace.
QFont monospace(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Orvane::Fonts
