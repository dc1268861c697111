#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <optional>

namespace Orvane {

// A run's status as the scheduled-tasks screens show it.
enum class ScheduledTaskStatus { NeedsReview, Succeeded, Failed, Cancelled, Running, Measuring, NotRun };

// From the engine's status text, matched exactly: an unknown or missing text is "not run".
ScheduledTaskStatus scheduledTaskStatus(const std::optional<QString> &runStatus);
// Of a run record's "status".
ScheduledTaskStatus scheduledTaskStatusOfRun(const JSONValue &run);
// Of a task's last run.
ScheduledTaskStatus scheduledTaskStatusOfTask(const JSONValue &task);

} // namespace Orvane
