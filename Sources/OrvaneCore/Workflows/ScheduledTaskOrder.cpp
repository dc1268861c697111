/*
 * Orders scheduled tasks for display and words their schedules, working directly on the tasks'
 * JSON and keeping no state between calls. Sorting first reads the sort values of the tasks into
 * small entries, sorts those, then moves the JSON values into place. The text functions put the
 * paused state ahead of a stored next run, just as the default ordering ignores that date. A fixed
 * set of ids tells the built-in tasks apart.
 */
#include "Workflows/ScheduledTaskOrder.h"

#include "Support/Format.h"
#include "Workflows/ScheduledTaskStatus.h"
#include "Workflows/TaskDates.h"
#include "Workflows/WorkflowRecord.h"

#include <QCollator>

#include <algorithm>

namespace Orvane {

namespace {

const QString middleDot = QStringLiteral(" \u00B7 ");

constexpr std::int64_t minutesPerWeek = 10080;
constexpr std::int64_t minutesPerDay = 1440;

// Empty when there is no trigger or it has no "kind" text. It then equals none of the names tested
// by callers, which fall through to their default wording.
QString kind(const std::optional<JSONValue> &trigger)
{
    return trigger ? WorkflowRecord::text(*trigger, QStringLiteral("kind")).value_or(QString())
                   : QString();
}

// Plurals are made by adding "s", which suits the units passed here: 1 week gives "Every week", 3
// weeks give "Every 3 weeks".
QString every(std::int64_t count, const QString &unit)
{
    if (count == 1)
        return QStringLiteral("Every ") + unit;
    return QStringLiteral("Every %1 %2s").arg(count).arg(unit);
}

} // namespace

namespace ScheduledTaskOrder {

std::optional<QDateTime> nextDate(const JSONValue &task)
{
    // A paused task may still hold a "next_run_at". Ignoring it places the task among those
    // without a next run.
    if (!WorkflowRecord::isEnabled(task))
        return std::nullopt;
    return WorkflowRecord::date(task, QStringLiteral("next_run_at"));
}

std::vector<JSONValue> sorted(std::vector<JSONValue> tasks)
{
    return sorted(std::move(tasks), &nextDate);
}

std::vector<JSONValue> sorted(std::vector<JSONValue> tasks,
                              const std::function<std::optional<QDateTime>(const JSONValue &)> &next)
{
    // What each task sorts by, read once: the comparison runs n log n times, and reading a date
    // parses its text.
    struct Entry {
        bool review = false;
        std::optional<QDateTime> next;
        QString name;
        QString id;
        // Position in the input, used after sorting to find the task again, so the sort itself
        // moves only entries and not whole JSON values.
        std::size_t index = 0;
    };
    std::vector<Entry> entries;
    entries.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const JSONValue &task = tasks[i];
        // The entry keeps a copy of what it needs from the task, so the tasks can be moved from
        // later.
        entries.push_back({scheduledTaskStatusOfTask(task) == ScheduledTaskStatus::NeedsReview, next(task),
                           WorkflowRecord::text(task, QStringLiteral("name")).value_or(QString()),
                           WorkflowRecord::id(task), i});
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each test decides only when the two sides differ; otherwise the next one is tried. A task to
    // review with no date therefore comes before an ordinary one due today.
    const auto before = [&collator](const Entry &a, const Entry &b) {
        if (a.review != b.review)
            return a.review;
        // Equal dates fall through to the name. So do two missing ones, because the next test sees
        // no difference either.
        if (a.next && b.next && *a.next != *b.next)
            return *a.next < *b.next;
        if (a.next.has_value() != b.next.has_value())
            return a.next.has_value();
        // Tests exact inequality, so "Report" and "report" are settled here, as equal, and keep
        // their input order; the ids are compared only for identical names.
        if (a.name != b.name)
            return collator.compare(a.name, b.name) < 0;
        return a.id < b.id;
    };
    // Names alike but for case are neither before the other, so this comparison need not be a
    // strict weak order; the merge sort stays within the list whatever it answers.
    std::stable_sort(entries.begin(), entries.end(), before);
    std::vector<JSONValue> ordered;
    ordered.reserve(tasks.size());
    for (const Entry &entry : entries)
        ordered.push_back(std::move(tasks[entry.index]));
    return ordered;
}

} // namespace ScheduledTaskOrder

namespace ScheduledTaskSchedule {

// An anchor is returned as stored, without comparing it with `now`; the one-hour delay applies
// only when no anchor can be read.
QDateTime firstRun(const std::optional<JSONValue> &trigger, const QDateTime &now)
{
    if (trigger) {
        if (const std::optional<QDateTime> anchor =
                WorkflowRecord::date(*trigger, QStringLiteral("anchor")))
            return *anchor;
    }
    return now.addSecs(3600);
}

// The trigger's kind is looked at before its interval, so a manual or event trigger that also has
// "every_minutes" is not described by it.
QString label(const JSONValue &task)
{
    const std::optional<JSONValue> trigger = WorkflowRecord::trigger(task);
    const QString triggerKind = kind(trigger);
    if (triggerKind == QStringLiteral("manual"))
        return QStringLiteral("Run manually");
    if (triggerKind == QStringLiteral("event")) {
        // The dereference is valid because a non-empty kind implies a trigger. An event other than
        // "rank_drop", or none at all, gets the competitor text.
        return WorkflowRecord::text(*trigger, QStringLiteral("event")) == QStringLiteral("rank_drop")
                   ? QStringLiteral("When a keyword drops 5+ places")
                   : QStringLiteral("When a competitor listing changes");
    }
    if (!trigger || !trigger->contains(QStringLiteral("every_minutes")))
        return every(1, QStringLiteral("day"));
    const JSONValue minutes = (*trigger)[QStringLiteral("every_minutes")];
    // A value that doesn't read as an integer counts as 1440, giving "Every day", the same as a
    // missing interval.
    const std::int64_t n = minutes.intValue().value_or(minutesPerDay);
    // The largest unit that divides evenly wins: 20160 gives "Every 2 weeks", 2880 "Every 2 days",
    // 120 "Every 2 hours". 90 is no whole number of hours and stays "Every 90 minutes". Testing
    // days before weeks would turn 10080 into "Every 7 days".
    if (n % minutesPerWeek == 0)
        return every(n / minutesPerWeek, QStringLiteral("week"));
    if (n % minutesPerDay == 0)
        return every(n / minutesPerDay, QStringLiteral("day"));
    if (n % 60 != 0)
        return every(n, QStringLiteral("minute"));
    return every(n / 60, QStringLiteral("hour"));
}

QString line(const JSONValue &task)
{
    const QString schedule = label(task);
    if (!WorkflowRecord::isEnabled(task))
        return schedule + middleDot + QStringLiteral("paused");
    if (const std::optional<QDateTime> next = WorkflowRecord::date(task, QStringLiteral("next_run_at")))
        return schedule + middleDot + QStringLiteral("next ") + TaskDates::full(next);
    return schedule;
}

QString nextText(const JSONValue &task, const QDateTime &now)
{
    // Checked before the date is read, which spares a paused task the parsing. The overload
    // repeats the check because it is also called directly.
    if (!WorkflowRecord::isEnabled(task))
        return QStringLiteral("paused");
    return nextText(task, WorkflowRecord::date(task, QStringLiteral("next_run_at")), now);
}

QString nextText(const JSONValue &task, const std::optional<QDateTime> &nextRunAt, const QDateTime &now)
{
    if (!WorkflowRecord::isEnabled(task))
        return QStringLiteral("paused");
    // A known date outranks the trigger's kind: an event or manual task that has one shows it, and
    // "on change" or "manual" appears only without one.
    if (nextRunAt)
        return QStringLiteral("next ") + TaskDates::rowNext(nextRunAt, now);
    const QString triggerKind = kind(WorkflowRecord::trigger(task));
    if (triggerKind == QStringLiteral("event"))
        return QStringLiteral("on change");
    if (triggerKind == QStringLiteral("manual"))
        return QStringLiteral("manual");
    return QStringLiteral("no next run");
}

} // namespace ScheduledTaskSchedule

namespace ScheduledTaskCatalog {

const QSet<QString> &builtInIDs()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // later callers.
    static const QSet<QString> ids{QStringLiteral("weekly_report"), QStringLiteral("competitor_watch"),
                                   QStringLiteral("keyword_refresh"),
                                   QStringLiteral("listing_improvement")};
    return ids;
}

bool isBuiltIn(const QString &id)
{
    return builtInIDs().contains(id);
}

} // namespace ScheduledTaskCatalog

} // namespace Orvane
