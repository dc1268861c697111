#pragma once

#include <QFont>
#include <QStringList>

namespace Orvane::Fonts {

// Loads Inter and Noto Color Emoji from their Debian paths; a missing file is skipped quietly
// and the text falls back to the desktop's fonts. Returns the families that loaded.
QStringList install();

// The kit's text font at a size in logical pixels (the metrics' "points"), with emoji (flags)
// drawn from the colour emoji font.
QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Orvane::Fonts
