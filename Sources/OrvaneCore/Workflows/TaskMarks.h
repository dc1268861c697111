#pragma once

#include "Support/JSONValue.h"
#include "Workflows/ScheduledTaskStatus.h"

#include <QString>

#include <optional>

namespace Orvane {

// The palette role a status is drawn in; the views map it to the theme's colour.
enum class TaskTone { Warning, Success, Danger, Secondary, Muted };

// A task's or run's status dot: its tone, and whether it spins (a run in progress).
struct TaskStatusDot {
    ScheduledTaskStatus status = ScheduledTaskStatus::NotRun;
    // Read out for accessibility; a dot without one is hidden from it.
    std::optional<QString> label;
    bool operator==(const TaskStatusDot &) const = default;

    TaskTone tone() const;
    bool spins() const { return status == ScheduledTaskStatus::Running; }
    // Not-run dots are drawn fainter than the others.
    double haloOpacity() const { return status == ScheduledTaskStatus::NotRun ? 0.1 : 0.13; }
    double coreOpacity() const { return status == ScheduledTaskStatus::NotRun ? 0.65 : 1.0; }
};

// A run step's status word and tone, from its "status": an unknown one reads "Pending".
namespace RunStepPresentation {
QString label(const std::optional<QString> &stepStatus);
TaskTone tone(const std::optional<QString> &stepStatus);
} // namespace RunStepPresentation

// The run a run sheet shows, identified by its id (a fresh one for a run without).
struct RunSheetItem {
    JSONValue value;
    QString id;
    bool operator==(const RunSheetItem &) const = default;

    static RunSheetItem of(JSONValue run);
};

} // namespace Orvane
