#pragma once

#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

// What the listing editor's cards and page share.
namespace Orvane::ListingEditorParts {

inline const ThemeMetrics &metrics() { return Theme::metrics(); }

} // namespace Orvane::ListingEditorParts
