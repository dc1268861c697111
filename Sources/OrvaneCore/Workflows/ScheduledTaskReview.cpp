/*
 * Condenses a run awaiting approval and its staged change into a small value object, and words it
 * for display. make() copies what it needs, so the text methods work without the run or the
 * change. isVisible() is a separate test on the two status texts alone.
 */
#include "Workflows/ScheduledTaskReview.h"

#include "Support/Format.h"
#include "Workflows/WorkflowRecord.h"

namespace Orvane {

namespace {

// Limits the rows copied, not the count: a change with six rows yields four rows and changes == 6,
// so the headline still says "6 changes".
constexpr std::size_t shownRows = 4;

QString changesText(int count)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("change")
                                                             : QStringLiteral("changes"));
}

} // namespace

std::optional<ScheduledTaskReview> ScheduledTaskReview::make(const std::optional<JSONValue> &run,
                                                             const std::optional<StagedChange> &change)
{
    // The checks run left to right, so the run is dereferenced only once it is known to exist.
    if (!run || WorkflowRecord::status(*run) != QStringLiteral("waiting_approval") || !change)
        return std::nullopt;
    ScheduledTaskReview review;
    for (const StagedChange::Row &row : change->rows) {
        if (review.rows.size() == shownRows)
            break;
        review.rows.push_back({row.field, row.label, value(row)});
    }
    review.changes = int(change->rows.size());
    review.runID = WorkflowRecord::text(*run, QStringLiteral("id"));
    // The first date member present decides, even when it does not read as a date.
    for (const char *key : {"finished_at", "updated_at", "created_at"}) {
        const JSONValue member = (*run)[key];
        // Missing or non-text members are passed over: with a null "finished_at" and a text
        // "updated_at", the latter is used.
        if (member.isString()) {
            review.proposedAt = Format::date(member.string());
            break;
        }
    }
    review.appName = change->appName;
    return review;
}

QString ScheduledTaskReview::headline() const
{
    // A name of only spaces counts as missing. Trimming is just for this test; a real name is
    // shown as stored.
    const bool named = appName && !appName->trimmed().isEmpty();
    return changesText(changes) + QStringLiteral(" to ") +
           (named ? *appName : QStringLiteral("your listing"));
}

QString ScheduledTaskReview::reviewTitle() const
{
    return QStringLiteral("Review ") + changesText(changes);
}

bool ScheduledTaskReview::isVisible(const std::optional<QString> &runStatus,
                                    const std::optional<QString> &changeStatus)
{
    // A missing run status compares unequal to the text, so the result is false, whereas a missing
    // change status is accepted.
    return runStatus == QStringLiteral("waiting_approval") &&
           (!changeStatus || *changeStatus == QStringLiteral("pending"));
}

QString ScheduledTaskReview::value(const StagedChange::Row &row)
{
    const QString after = row.after.value_or(QString());
    // Either sign is enough: the exact field name, or "keyword" anywhere in the label, whatever
    // its case.
    const bool keywords = row.field == QStringLiteral("keywords") ||
                          row.label.toLower().contains(QStringLiteral("keyword"));
    if (keywords) {
        int terms = 0;
        // Blank pieces aren't terms: "habit, ,goal," splits into four pieces and counts 2.
        for (const QString &piece : after.split(u','))
            terms += piece.trimmed().isEmpty() ? 0 : 1;
        if (terms == 1)
            return QStringLiteral("1 term updated");
        if (terms > 1)
            return QStringLiteral("%1 terms updated").arg(terms);
    }
    // Also reached by a keyword row without terms: empty text reads "No change", while text made
    // of only commas or spaces is shown as it is.
    return after.isEmpty() ? QStringLiteral("No change") : after;
}

} // namespace Orvane
