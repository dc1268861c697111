/*
 * Chooses the tones and words that mark tasks, runs and run steps, and wraps a run for display in
 * a sheet. Task dots map an enum through a switch, while step marks look up the engine's text in
 * one table.
 */
#include "Workflows/TaskMarks.h"

#include "Workflows/WorkflowRecord.h"

#include <QUuid>

namespace Orvane {

TaskTone TaskStatusDot::tone() const
{
    switch (status) {
    case ScheduledTaskStatus::NeedsReview:
        return TaskTone::Warning;
    case ScheduledTaskStatus::Succeeded:
        return TaskTone::Success;
    case ScheduledTaskStatus::Failed:
    case ScheduledTaskStatus::Cancelled:
        return TaskTone::Danger;
    case ScheduledTaskStatus::Running:
    case ScheduledTaskStatus::Measuring:
        return TaskTone::Secondary;
    // Leaving out a default label lets compilers that check enum switches warn when a new status
    // has no case.
    case ScheduledTaskStatus::NotRun:
        break;
    }
    return TaskTone::Muted;
}

namespace RunStepPresentation {

namespace {

struct Presentation {
    const char *status;
    const char *label;
    TaskTone tone;
};

// Both label and tone read this table, so they agree on which statuses are known, and a new one
// needs a single row. Matching is exact, including case.
constexpr Presentation presentations[] = {
    {"succeeded", "Succeeded", TaskTone::Success}, {"failed", "Failed", TaskTone::Danger},
    {"waiting", "Waiting", TaskTone::Warning},     {"retrying", "Retrying", TaskTone::Warning},
    {"running", "Running", TaskTone::Secondary},   {"skipped", "Skipped", TaskTone::Secondary},
};

const Presentation *find(const std::optional<QString> &stepStatus)
{
    if (!stepStatus)
        return nullptr;
    for (const Presentation &presentation : presentations) {
        if (*stepStatus == QLatin1String(presentation.status))
            return &presentation;
    }
    return nullptr;
}

} // namespace

QString label(const std::optional<QString> &stepStatus)
{
    const Presentation *found = find(stepStatus);
    return found ? QString::fromLatin1(found->label) : QStringLiteral("Pending");
}

TaskTone tone(const std::optional<QString> &stepStatus)
{
    const Presentation *found = find(stepStatus);
    return found ? found->tone : TaskTone::Secondary;
}

} // namespace RunStepPresentation

// The id is read before the run is moved into the item, since a moved-from value can't be relied
// on. Without an id, each call makes a new one, so two items made from the same run compare
// unequal.
RunSheetItem RunSheetItem::of(JSONValue run)
{
    std::optional<QString> id = WorkflowRecord::text(run, QStringLiteral("id"));
    if (!id)
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return {std::move(run), *id};
}

} // namespace Orvane
