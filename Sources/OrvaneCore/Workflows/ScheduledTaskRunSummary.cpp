/*
 * Picks the short texts that describe a workflow run out of its JSON steps. The summary takes the
 * first usable text from a fixed list of candidates, looked up through stepOutput(); the error
 * lookup walks the steps itself. An absent run gives none instead of failing, so callers can pass
 * one that isn't there.
 */
#include "Workflows/ScheduledTaskRunSummary.h"

#include "Support/TextCase.h"
#include "Workflows/WorkflowRecord.h"

#include <map>

namespace Orvane::ScheduledTaskRunSummary {

namespace {

// Empty text is treated like a missing member, so a blank notice doesn't hide a title further down
// the list of candidates in summary().
std::optional<QString> filledText(const std::optional<JSONValue> &output, const char *key)
{
    if (!output)
        return std::nullopt;
    const JSONValue member = (*output)[key];
    if (!member.isString() || member.string()->isEmpty())
        return std::nullopt;
    return member.string();
}

} // namespace

std::optional<JSONValue> stepOutput(const std::optional<JSONValue> &run, const QString &stepID)
{
    if (!run)
        return std::nullopt;
    for (const JSONValue &step : (*run)[QStringLiteral("steps")].arrayValue()) {
        if (WorkflowRecord::text(step, QStringLiteral("step_id")) != stepID)
            continue;
        const std::optional<JSONValue> output = step.find(QStringLiteral("output"));
        // The first step with the id settles the answer: if its output is missing or null the
        // result is none, even when a later step has the same id.
        if (!output || output->isNull())
            return std::nullopt;
        return output;
    }
    return std::nullopt;
}

std::optional<QString> summary(const std::optional<JSONValue> &run)
{
    const std::optional<JSONValue> notify = stepOutput(run, QStringLiteral("notify"));
    const std::optional<JSONValue> result = stepOutput(run, QStringLiteral("result"));
    // The order is the priority, and it differs by step: the notification prefers its notice over
    // its title, the result its title over its notice. With an empty notice and the title "Weekly
    // report" on the notification, the title is returned.
    for (const std::optional<QString> &text :
         {filledText(notify, "notice"), filledText(notify, "title"), filledText(result, "title"),
          filledText(result, "notice")}) {
        if (text)
            return text;
    }
    const std::optional<JSONValue> suggest = stepOutput(run, QStringLiteral("suggest"));
    if (suggest) {
        for (const JSONValue &suggestion : (*suggest)[QStringLiteral("suggestions")].arrayValue()) {
            // Entries that aren't text are skipped, and the first text is returned without testing
            // whether it is empty.
            if (suggestion.isString())
                return suggestion.string();
        }
    }
    return std::nullopt;
}

std::optional<QString> error(const std::optional<JSONValue> &run)
{
    if (!run)
        return std::nullopt;
    // Steps are searched in stored order whatever their id, so with several failures the earliest
    // in the list is reported.
    for (const JSONValue &step : (*run)[QStringLiteral("steps")].arrayValue()) {
        const JSONValue text = step[QStringLiteral("error")];
        if (text.isString() && !text.string()->isEmpty())
            return text.string();
    }
    return std::nullopt;
}

QString stepTitle(const QString &stepID)
{
    // Built once, on the first call. Ids must match exactly; others take the route below.
    static const std::map<QString, QString> titles{
        {QStringLiteral("research"), QStringLiteral("Refresh tracked data")},
        {QStringLiteral("result"), QStringLiteral("Prepare results")},
        {QStringLiteral("suggest"), QStringLiteral("AI suggestions")},
        {QStringLiteral("approve"), QStringLiteral("Review listing change")},
        {QStringLiteral("measure_7"), QStringLiteral("Measure after 7 days")},
        {QStringLiteral("measure_14"), QStringLiteral("Measure after 14 days")},
        {QStringLiteral("notify"), QStringLiteral("Send notification")},
    };
    if (const auto found = titles.find(stepID); found != titles.end())
        return found->second;
    // Underscores become spaces before the words are capitalised: "gap_keywords" turns into "gap
    // keywords", then "Gap Keywords".
    QString spaced = stepID;
    spaced.replace(u'_', u' ');
    return TextCase::capitalisedWords(spaced);
}

QString pretty(const JSONValue &value)
{
    // A bare text, number or truth value is shown as its JSON too.
    return QString::fromUtf8(value.serialize(JSONValue::Layout{}));
}

} // namespace Orvane::ScheduledTaskRunSummary
