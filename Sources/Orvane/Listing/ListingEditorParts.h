#pragma once

#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

// What the listing editor's cards and page share.
namespace Orvane::ListingEditorParts {

inline const ThemeMetrics &metrics() { return Theme::metrics(); }

inline ThemedLabel *label(const QString &text, qreal size, ColorPair color, QWidget *parent,
                          QFont::Weight weight = QFont::Normal)
{
    return new ThemedLabel(text, Fonts::system(size, weight), color, parent);
}

} // namespace Orvane::ListingEditorParts
