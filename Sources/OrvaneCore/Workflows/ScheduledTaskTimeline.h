#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <optional>
#include <vector>

namespace Orvane {

// One line of a task's "What happens": what the task does, and what is left to the user.
struct ScheduledTaskTimelineStep {
    // The symbol's name ("magnifyingglass", "pencil", "checkmark"...), mapped to an icon by the view.
    QString symbol;
    QString when;
    QString title;
    QString detail;
    // The closing step the user performs or decides.
    bool isYours = false;
    bool operator==(const ScheduledTaskTimelineStep &) const = default;
};

namespace ScheduledTaskTimeline {
// The steps of a definition as lines, the first `when` being the schedule's label; empty when
// no step is one the timeline knows.
std::vector<ScheduledTaskTimelineStep> steps(const std::optional<JSONValue> &definition,
                                             const QString &schedule);
} // namespace ScheduledTaskTimeline

} // namespace Orvane
