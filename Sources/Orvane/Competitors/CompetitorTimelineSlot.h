#pragma once

#include <QWidget>

namespace Orvane {

class AppState;

// Where the competitors page places the change timeline of the storefront's competitors: under
// the watch list. None until the timeline exists; then this is the one place that builds it.
inline QWidget *competitorTimelineSection(AppState &state, QWidget *parent)
{
    Q_UNUSED(state);
    Q_UNUSED(parent);
    return nullptr;
}

} // namespace Orvane
