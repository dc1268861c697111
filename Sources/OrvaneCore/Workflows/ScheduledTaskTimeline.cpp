/*
 * Translates a workflow definition into the lines that tell a user what a task will do. One pass
 * over the steps adds lines for AI steps and known tools in the definition's order, then a closing
 * line says what is left to the user. Whether an approval step exists is settled before the pass,
 * because it changes the wording of AI lines and picks the ending. Only the approval ending can be
 * followed by a line about measuring days.
 */
#include "Workflows/ScheduledTaskTimeline.h"

#include "Workflows/WorkflowRecord.h"

#include <QStringList>

#include <algorithm>

namespace Orvane::ScheduledTaskTimeline {

std::vector<ScheduledTaskTimelineStep> steps(const std::optional<JSONValue> &definition,
                                             const QString &schedule)
{
    if (!definition)
        return {};
    const JSONValue::Array defined = (*definition)[QStringLiteral("steps")].arrayValue();
    if (defined.empty())
        return {};

    // A missing type or tool reads as empty text, which matches none of the names compared below,
    // so such a step is passed over without failing.
    const auto typeOf = [](const JSONValue &step) {
        return WorkflowRecord::text(step, QStringLiteral("type")).value_or(QString());
    };
    const auto toolOf = [](const JSONValue &step) {
        return WorkflowRecord::text(step, QStringLiteral("tool")).value_or(QString());
    };
    const bool approval = std::any_of(defined.begin(), defined.end(), [&](const JSONValue &step) {
        return typeOf(step) == QStringLiteral("approval");
    });
    // The isBool check comes before the dereference, so a missing or non-boolean include_superwall
    // counts as false.
    const JSONValue superwall = (*definition)[QStringLiteral("inputs")][QStringLiteral("include_superwall")];
    const bool withSuperwall = superwall.isBool() && *superwall.boolValue();

    std::vector<ScheduledTaskTimelineStep> lines;
    // Emptiness is tested before the new line is pushed, so the first line shown gets the
    // schedule's label and later ones "Same run". Steps that give no line don't use up the label.
    const auto add = [&](const char *symbol, const QString &title, const QString &detail) {
        lines.push_back({QString::fromLatin1(symbol),
                         lines.empty() ? schedule : QStringLiteral("Same run"), title, detail, false});
    };
    for (const JSONValue &step : defined) {
        if (typeOf(step) == QStringLiteral("ai")) {
            add("pencil",
                approval ? QStringLiteral("AI drafts new text") : QStringLiteral("AI adds suggestions"),
                QStringLiteral("Uses your selected AI connection"));
            continue;
        }
        const QString tool = toolOf(step);
        if (tool == QStringLiteral("gap_keywords")) {
            add("magnifyingglass", QStringLiteral("Finds missing keywords"),
                QStringLiteral("From your keywords and competitor listings"));
        } else if (tool == QStringLiteral("competitor_changes")) {
            add("eye", QStringLiteral("Spots listing changes"),
                QStringLiteral("What competitors changed in the last 7 days"));
        } else if (tool == QStringLiteral("new_competitors")) {
            add("person.2", QStringLiteral("Looks for new competitors"),
                QStringLiteral("Apps newly showing up around your keywords and charts"));
        } else if (tool == QStringLiteral("keyword_refresh")) {
            // One refresh step gives two lines; if it comes first, the ranks line carries the
            // schedule and the drops line reads "Same run".
            add("magnifyingglass", QStringLiteral("Checks your keyword ranks"),
                QStringLiteral("Positions are estimates"));
            add("arrow.down.right", QStringLiteral("Flags big drops"),
                QStringLiteral("Down 5 or more places, or gone from checked results"));
        } else if (tool == QStringLiteral("weekly_report")) {
            add("doc.text", QStringLiteral("Builds your report"),
                QStringLiteral("Estimated ranks, competitor changes and review themes") +
                    (withSuperwall ? QStringLiteral(", plus Superwall observations") : QString()));
        }
    }
    // Approval and measuring steps add nothing in the pass, so a definition with only those ends
    // here and the closing line never stands alone.
    if (lines.empty())
        return {};

    if (!approval) {
        lines.push_back({QStringLiteral("checkmark"), QStringLiteral("After each run"),
                         QStringLiteral("You decide what to do"),
                         QStringLiteral("Research only. Your listing is never changed."), true});
        return lines;
    }
    lines.push_back({QStringLiteral("checkmark"), QStringLiteral("When you're ready"),
                     QStringLiteral("You review and apply"),
                     QStringLiteral("Or discard it. Nothing changes on its own."), true});
    // The days come from measure_ranks steps; one without a readable after_approval_days is left
    // out.
    std::vector<std::int64_t> days;
    for (const JSONValue &step : defined) {
        if (toolOf(step) != QStringLiteral("measure_ranks"))
            continue;
        if (const std::optional<std::int64_t> after =
                step[QStringLiteral("after_approval_days")].intValue())
            days.push_back(*after);
    }
    if (days.empty())
        return lines;
    // Sorting makes the label count upwards whatever the step order: 14 and 7 give "Day 7 and 14
    // after you apply". Duplicates are kept, and a third day is joined with another " and ".
    std::sort(days.begin(), days.end());
    QStringList numbers;
    for (std::int64_t day : days)
        numbers.append(QString::number(day));
    lines.push_back({QStringLiteral("chart.xyaxis.line"),
                     QStringLiteral("Day ") + numbers.join(QStringLiteral(" and ")) +
                         QStringLiteral(" after you apply"),
                     QStringLiteral("Checks your ranks"),
                     QStringLiteral("Estimates, not proof your edit caused a change"), false});
    return lines;
}

} // namespace Orvane::ScheduledTaskTimeline
