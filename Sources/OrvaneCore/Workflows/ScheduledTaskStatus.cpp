/*
 * Turns the engine's run status text into the status the scheduled-tasks screens show. The two
 * record readers fetch an optional text through WorkflowRecord and hand it to the one mapping
 * function, so equal texts give equal results for a run and for a task's last run.
 */
#include "Workflows/ScheduledTaskStatus.h"

#include "Workflows/WorkflowRecord.h"

namespace Orvane {

ScheduledTaskStatus scheduledTaskStatus(const std::optional<QString> &runStatus)
{
    if (!runStatus)
        return ScheduledTaskStatus::NotRun;
    const QString &status = *runStatus;
    if (status == QLatin1String("waiting_approval"))
        return ScheduledTaskStatus::NeedsReview;
    if (status == QLatin1String("succeeded"))
        return ScheduledTaskStatus::Succeeded;
    if (status == QLatin1String("failed"))
        return ScheduledTaskStatus::Failed;
    if (status == QLatin1String("cancelled"))
        return ScheduledTaskStatus::Cancelled;
    // Three engine states share one result: a run still in the queue or between attempts shows as
    // running too.
    if (status == QLatin1String("queued") || status == QLatin1String("running") ||
        status == QLatin1String("retrying"))
        return ScheduledTaskStatus::Running;
    if (status == QLatin1String("waiting_measurement"))
        return ScheduledTaskStatus::Measuring;
    return ScheduledTaskStatus::NotRun;
}

ScheduledTaskStatus scheduledTaskStatusOfRun(const JSONValue &run)
{
    return scheduledTaskStatus(WorkflowRecord::status(run));
}

ScheduledTaskStatus scheduledTaskStatusOfTask(const JSONValue &task)
{
    return scheduledTaskStatus(WorkflowRecord::lastRunStatus(task));
}

} // namespace Orvane
