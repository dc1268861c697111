#pragma once

#include "Support/JSONValue.h"

#include <QString>

#include <optional>

// What a run says in one line: its summary, its first error, its steps' titles.
namespace Orvane::ScheduledTaskRunSummary {

// The "output" of the run's first step of that id.
std::optional<JSONValue> stepOutput(const std::optional<JSONValue> &run, const QString &stepID);
// The notification's notice or title, else the result's title or notice, else the first
// suggestion; none when the run says nothing of the kind.
std::optional<QString> summary(const std::optional<JSONValue> &run);
// The first step error that is not empty.
std::optional<QString> error(const std::optional<JSONValue> &run);
// "Refresh tracked data" for "research"...; an unknown id title-cased ("Gap Keywords").
QString stepTitle(const QString &stepID);
// The value as indented JSON with keys in order, for "View output".
QString pretty(const JSONValue &value);

} // namespace Orvane::ScheduledTaskRunSummary
