#pragma once

#include "Competitors/CompetitorTimeline.h"

#include <QWidget>

#include <optional>

namespace Orvane {

class AppState;

// Where the competitors page places the change timeline of the storefront's competitors: under
// the watch list, every competitor's changes in full mode.
inline QWidget *competitorTimelineSection(AppState &state, QWidget *parent)
{
    return new CompetitorTimeline(state, std::nullopt, false, parent);
}

} // namespace Orvane
