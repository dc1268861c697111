#pragma once

#include "Rules/ListingLint.h"
#include "State/Models/SavedApp.h"
#include "Support/JSONValue.h"

#include <QString>

namespace Orvane::ListingHealthCapture {

// The saved app a check names under "app": its id from the text (or whole number) of "id",
// 0 when that is missing or no integer; "App" when it has no name.
SavedApp savedApp(const JSONValue &check);

// Draws the health card, the draft check and the full check panel side by side from the
// folder's "overview.json", "optimize.json" and "draft.json", into "listing-health-<label>.png"
// in that folder. Nothing asks the engine: each view shows its file's check.
void capture(const QString &folder);

} // namespace Orvane::ListingHealthCapture
