/*
 * Reads members out of the engine's JSON records. The id, status and date readers all go through
 * the same text reader, so they share one rule for what counts as text.
 */
#include "Workflows/WorkflowRecord.h"

#include "Support/Format.h"

namespace Orvane::WorkflowRecord {

QString id(const JSONValue &record)
{
    return text(record, QStringLiteral("id")).value_or(QString());
}

QString stepID(const JSONValue &step)
{
    return text(step, QStringLiteral("step_id")).value_or(QString());
}

std::optional<QString> text(const JSONValue &record, const QString &key)
{
    return record[key].string();
}

bool isEnabled(const JSONValue &task)
{
    // The type check guards the dereference; the text "true" or the number 1 leaves a task
    // disabled.
    const JSONValue enabled = task[QStringLiteral("enabled")];
    return enabled.isBool() && *enabled.boolValue();
}

std::optional<QString> status(const JSONValue &run)
{
    return text(run, QStringLiteral("status"));
}

std::optional<QString> lastRunStatus(const JSONValue &task)
{
    return status(task[QStringLiteral("last_run")]);
}

std::optional<QDateTime> date(const JSONValue &record, const QString &key)
{
    return Format::date(text(record, key));
}

std::optional<JSONValue> trigger(const JSONValue &task)
{
    // Nested lookups need no check in between, as a missing definition yields no object at the end
    // and so gives none.
    JSONValue value = task[QStringLiteral("definition")][QStringLiteral("trigger")];
    if (!value.isObject())
        return std::nullopt;
    return value;
}

} // namespace Orvane::WorkflowRecord
