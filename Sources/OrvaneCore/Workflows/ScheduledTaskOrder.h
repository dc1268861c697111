#pragma once

#include "Support/JSONValue.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Orvane {

// The task list's order: tasks that need review first, then by next run (a task with one
// before those without), then by name ignoring case, then by id for names exactly alike.
namespace ScheduledTaskOrder {
std::vector<JSONValue> sorted(std::vector<JSONValue> tasks);
// The same order, with each task's next run as `next` reads it (a reader that keeps the parsed
// dates).
std::vector<JSONValue> sorted(std::vector<JSONValue> tasks,
                              const std::function<std::optional<QDateTime>(const JSONValue &)> &next);
// The next run of a switched-on task; none for a paused one, whatever it holds.
std::optional<QDateTime> nextDate(const JSONValue &task);
} // namespace ScheduledTaskOrder

// When and how often a task runs, as the page writes it.
namespace ScheduledTaskSchedule {
// A new task's first run: its trigger's anchor, else an hour after `now`.
QDateTime firstRun(const std::optional<JSONValue> &trigger, const QDateTime &now);
// "Every week", "Every 90 minutes", "Run manually", "When a competitor listing changes"...
QString label(const JSONValue &task);
// The label and the task's state: "Every day · next Mon, 21 Dec at 9:00 AM", "Every day · paused".
QString line(const JSONValue &task);
// A row's next-run text: "next today 9:00 AM", "on change", "manual", "no next run", "paused".
QString nextText(const JSONValue &task, const QDateTime &now);
// The same with the task's "next_run_at" already read.
QString nextText(const JSONValue &task, const std::optional<QDateTime> &nextRunAt, const QDateTime &now);
} // namespace ScheduledTaskSchedule

// The tasks every workspace starts with; they can be paused but not deleted.
namespace ScheduledTaskCatalog {
const QSet<QString> &builtInIDs();
bool isBuiltIn(const QString &id);
} // namespace ScheduledTaskCatalog

} // namespace Orvane
