#pragma once

#include "Support/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Orvane::WorkflowRecord {

// Reading the engine's task and run records: a missing member, or one of another JSON type,
// counts as absent and never fails. A text member may also be a number (its decimal text).

// The record's "id" (a task's or a run's), empty when missing: the identity of list items.
QString id(const JSONValue &record);
// A step result's "step_id", empty when missing.
QString stepID(const JSONValue &step);
// A text member, or none.
std::optional<QString> text(const JSONValue &record, const QString &key);
// Only the boolean true counts.
bool isEnabled(const JSONValue &task);
// The run's "status", or none.
std::optional<QString> status(const JSONValue &run);
// The task's "last_run"."status", or none.
std::optional<QString> lastRunStatus(const JSONValue &task);
// A date member read as the engine writes dates; none when missing or unreadable.
std::optional<QDateTime> date(const JSONValue &record, const QString &key);
// The task's "definition"."trigger" when it is an object.
std::optional<JSONValue> trigger(const JSONValue &task);

} // namespace Orvane::WorkflowRecord
