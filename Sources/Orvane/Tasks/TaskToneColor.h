#pragma once

#include "Kit/Theme.h"
#include "Workflows/TaskMarks.h"

namespace Orvane {

// The theme's colour for a status tone of the scheduled-tasks views.
constexpr ColorPair taskToneColor(TaskTone tone)
{
    switch (tone) {
    case TaskTone::Warning:
        return Theme::warning;
    case TaskTone::Success:
        return Theme::success;
    case TaskTone::Danger:
        return Theme::danger;
    case TaskTone::Secondary:
        return Theme::secondary;
    case TaskTone::Muted:
        break;
    }
    return Theme::muted;
}

} // namespace Orvane
