// What the scheduled-tasks screens show of the engine's task and run records: statuses, the
// waiting run's review, the list's order, schedules, summaries, step titles and timelines.
#include "Support/Printers.h"
#include "Support/TestSupport.h"
#include "Workflows/ScheduledTaskOrder.h"
#include "Workflows/ScheduledTaskReview.h"
#include "Workflows/ScheduledTaskRunSummary.h"
#include "Workflows/ScheduledTaskStatus.h"
#include "Workflows/ScheduledTaskTimeline.h"
#include "Support/Format.h"
#include "Workflows/TaskDates.h"
#include "Workflows/TaskMarks.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Builds a pending listing change from pairs of field and new text. The label follows from the
// field: "keywords" gets "Keywords" and any other field gets "Subtitle", so tests that need
// another label build their rows themselves.
StagedChange change(std::vector<std::pair<QString, std::optional<QString>>> rows,
                    std::optional<QString> appName = QString("Habit Tracker"))
{
    StagedChange staged;
    staged.id = "chg_1";
    staged.kind = "listing";
    staged.status = "pending";
    staged.appId = "42";
    staged.appName = appName;
    for (const auto &[field, after] : rows) {
        StagedChange::Row row;
        row.field = field;
        row.label = field == "keywords" ? "Keywords" : "Subtitle";
        row.after = after;
        staged.rows.push_back(row);
    }
    return staged;
}

// Reduces tasks to their ids so that an order can be compared at a glance. A task without an id
// shows as "?" and keeps its place in the list.
QStringList ids(const std::vector<JSONValue> &tasks)
{
    QStringList out;
    for (const JSONValue &task : tasks)
        out.append(task["id"].stringOr("?"));
    return out;
}

TEST(ScheduledTaskStatus, EngineStatusesMapExactly)
{
    // The match is exact, letter case included, so "Running" and the unknown "paused" both fall
    // back to NotRun. Queued and retrying runs are shown as running, while a run waiting for its
    // measurement has a status of its own.
    const struct {
        std::optional<QString> engine;
        ScheduledTaskStatus shown;
    } cases[] = {
        {std::nullopt, ScheduledTaskStatus::NotRun},
        {"waiting_approval", ScheduledTaskStatus::NeedsReview},
        {"succeeded", ScheduledTaskStatus::Succeeded},
        {"failed", ScheduledTaskStatus::Failed},
        {"cancelled", ScheduledTaskStatus::Cancelled},
        {"queued", ScheduledTaskStatus::Running},
        {"running", ScheduledTaskStatus::Running},
        {"retrying", ScheduledTaskStatus::Running},
        {"waiting_measurement", ScheduledTaskStatus::Measuring},
        {"Running", ScheduledTaskStatus::NotRun},
        {"paused", ScheduledTaskStatus::NotRun},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scheduledTaskStatus(c.engine), c.shown) << c.engine.value_or("(none)").toStdString();
    // A last run that is null counts as no run at all.
    EXPECT_EQ(scheduledTaskStatusOfTask(json(R"({"last_run": null})")), ScheduledTaskStatus::NotRun);
    EXPECT_EQ(scheduledTaskStatusOfTask(json(R"({"last_run": {"status": "failed"}})")),
              ScheduledTaskStatus::Failed);
}

TEST(ScheduledTaskReview, AWaitingRunWithItsChangeMakesTheReview)
{
    // The three dates differ in kind and value to show which one becomes proposedAt: the finish
    // time comes first, but it is null here, so the later of the two remaining texts is taken from
    // updated_at and not from created_at.
    const JSONValue waiting = json(R"({"id": "run_1", "status": "waiting_approval",
        "finished_at": null, "updated_at": "2026-12-18T10:00:00Z", "created_at": "2026-12-18T09:00:00Z"})");
    // Six rows are two more than a review shows, so the total and the shown rows can be told
    // apart.
    const StagedChange six = change({{"keywords", "a,b"}, {"subtitle", "One"}, {"subtitle", "Two"},
                                     {"subtitle", "Three"}, {"subtitle", "Four"}, {"subtitle", "Five"}});

    const std::optional<ScheduledTaskReview> review = ScheduledTaskReview::make(waiting, six);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->changes, 6) << "every row counts";
    ASSERT_EQ(review->rows.size(), 4u) << "four are shown";
    // A keyword row is summed up by its number of terms, and "a,b" has two. Other rows show their
    // new text.
    EXPECT_EQ(review->rows[0], (ScheduledTaskReview::Row{"keywords", "Keywords", "2 terms updated"}));
    // The rows keep the order of the change: keywords, One, Two, Three. Four and Five are the ones
    // cut off.
    EXPECT_EQ(review->rows[3].value, "Three");
    EXPECT_EQ(review->runID, QString("run_1"));
    EXPECT_EQ(review->proposedAt, QDateTime::fromString("2026-12-18T10:00:00Z", Qt::ISODate))
        << "a null finish is no text: the update time decides";
    EXPECT_EQ(review->headline(), "6 changes to Habit Tracker");
    EXPECT_EQ(review->reviewTitle(), "Review 6 changes");

    // The first date text decides even when it does not read.
    const JSONValue unreadable = json(R"({"status": "waiting_approval", "finished_at": "soon",
        "created_at": "2026-12-18T09:00:00Z"})");
    // "soon" is text, so finished_at is chosen, and the date is then missing because it cannot be
    // read. The readable created_at is not tried afterwards.
    EXPECT_EQ(ScheduledTaskReview::make(unreadable, six)->proposedAt, std::nullopt);

    EXPECT_FALSE(ScheduledTaskReview::make(waiting, std::nullopt)) << "no change, no review";
    EXPECT_FALSE(ScheduledTaskReview::make(std::nullopt, six));
    // Having a change is not enough: the run itself must be waiting for approval.
    EXPECT_FALSE(ScheduledTaskReview::make(json(R"({"status": "succeeded"})"), six));
}

TEST(ScheduledTaskReview, HeadlinesAndVisibility)
{
    const JSONValue waiting = json(R"({"status": "waiting_approval"})");
    // A missing or blank app name becomes "your listing". Any other name is used as it stands, so
    // the trailing space of "Dozy " survives into the headline.
    const struct {
        std::optional<QString> appName;
        int rows;
        const char *headline;
        const char *title;
    } cases[] = {
        {std::nullopt, 1, "1 change to your listing", "Review 1 change"},
        {QString("   \n"), 2, "2 changes to your listing", "Review 2 changes"},
        {QString("Dozy "), 1, "1 change to Dozy ", "Review 1 change"},
    };
    for (const auto &c : cases) {
        // Repeats one row as often as the case asks, since only the number of rows affects these
        // texts.
        std::vector<std::pair<QString, std::optional<QString>>> rows(size_t(c.rows), {"subtitle", "x"});
        const auto review = ScheduledTaskReview::make(waiting, change(rows, c.appName));
        ASSERT_TRUE(review);
        EXPECT_EQ(review->headline(), c.headline);
        EXPECT_EQ(review->reviewTitle(), c.title);
    }

    // A waiting run is shown while the status of its change is unknown or pending, and an applied
    // change hides it. A pending change without a waiting run shows nothing.
    EXPECT_TRUE(ScheduledTaskReview::isVisible(QString("waiting_approval"), std::nullopt));
    EXPECT_TRUE(ScheduledTaskReview::isVisible(QString("waiting_approval"), QString("pending")));
    EXPECT_FALSE(ScheduledTaskReview::isVisible(QString("waiting_approval"), QString("applied")));
    EXPECT_FALSE(ScheduledTaskReview::isVisible(QString("succeeded"), std::nullopt));
    EXPECT_FALSE(ScheduledTaskReview::isVisible(std::nullopt, QString("pending")));
}

TEST(ScheduledTaskReview, RowValues)
{
    // Blank terms are not counted, so "habit, ,tracker,,streaks," has three. A text of commas and
    // spaces alone has no terms and is shown unchanged. The "promo" row is treated as keywords
    // because of its label, while the commas of a subtitle mean nothing. A missing and an empty
    // text both read "No change".
    const struct {
        const char *field;
        const char *label;
        std::optional<QString> after;
        const char *value;
    } cases[] = {
        {"keywords", "Keywords", QString("habit, ,tracker,,streaks,"), "3 terms updated"},
        {"keywords", "Keywords", QString("habit"), "1 term updated"},
        {"keywords", "Keywords", QString(" , "), " , "},
        {"promo", "Keyword field", QString("a,b"), "2 terms updated"},
        {"subtitle", "Subtitle", std::nullopt, "No change"},
        {"subtitle", "Subtitle", QString(""), "No change"},
        {"keywords", "Keywords", std::nullopt, "No change"},
        {"subtitle", "Subtitle", QString("a, b"), "a, b"},
    };
    for (const auto &c : cases) {
        StagedChange::Row row;
        row.field = c.field;
        row.label = c.label;
        row.after = c.after;
        EXPECT_EQ(ScheduledTaskReview::value(row), c.value) << c.field << " " << c.label;
    }
}

TEST(ScheduledTaskOrder, ReviewFirstThenNextRunThenNameThenID)
{
    // The input order differs from the expected one at every level. "review a" comes before
    // "Review B" only if case is ignored, Zeta comes before Alpha because its next run is a day
    // earlier, and the paused task has the earliest date but is placed by name among those without
    // one.
    const std::vector<JSONValue> tasks = json(R"([
        {"id": "z", "name": "Zeta", "enabled": true, "next_run_at": "2026-12-20T09:00:00Z"},
        {"id": "y", "name": "Alpha", "enabled": true, "next_run_at": "2026-12-21T09:00:00Z"},
        {"id": "paused", "name": "Aaa", "enabled": false, "next_run_at": "2026-12-19T09:00:00Z"},
        {"id": "b2", "name": "Beta", "enabled": "true"},
        {"id": "b1", "name": "Beta"},
        {"id": "rev2", "name": "Review B", "last_run": {"status": "waiting_approval"}},
        {"id": "rev1", "name": "review a", "last_run": {"status": "waiting_approval"}},
        {"name": "Beta"}
    ])").arrayValue();
    EXPECT_EQ(ids(ScheduledTaskOrder::sorted(tasks)),
              QStringList({"rev1", "rev2", "z", "y", "paused", "?", "b1", "b2"}))
        << "a paused task never sorts by its date; equal names go by id, a missing id first";

    // Names alike but for case keep their order: neither is before the other.
    const std::vector<JSONValue> alike =
        json(R"([{"id": "2", "name": "beta"}, {"id": "1", "name": "Beta"}])").arrayValue();
    // Going by id would put "1" first. The kept order shows that ids are compared only when the
    // names are exactly equal, and that the sort is stable.
    EXPECT_EQ(ids(ScheduledTaskOrder::sorted(alike)), QStringList({"2", "1"}));

    // This task has a readable date, but it is disabled, so it has no next run.
    EXPECT_EQ(ScheduledTaskOrder::nextDate(tasks[2]), std::nullopt);
    EXPECT_EQ(ScheduledTaskOrder::nextDate(json(R"({"enabled": true, "next_run_at": "whenever"})")),
              std::nullopt);
    EXPECT_TRUE(ScheduledTaskOrder::nextDate(tasks[0]));
}

TEST(ScheduledTaskSchedule, LabelsLinesAndRowTexts)
{
    // The interval is written in the largest unit that divides it evenly: 20160 minutes are 2
    // weeks, 2880 are 2 days, and 90 fill no whole number of hours and stay minutes. Zero is
    // divisible by every unit and so comes out in weeks. A number given as text is read, and
    // anything unreadable or missing means daily.
    const struct {
        const char *task;
        const char *label;
    } labels[] = {
        {R"({})", "Every day"},
        {R"({"definition": {"trigger": {"kind": "manual"}}})", "Run manually"},
        {R"({"definition": {"trigger": {"kind": "event", "event": "rank_drop"}}})",
         "When a keyword drops 5+ places"},
        {R"({"definition": {"trigger": {"kind": "event"}}})", "When a competitor listing changes"},
        {R"({"definition": {"trigger": {"kind": "schedule"}}})", "Every day"},
        {R"({"definition": {"trigger": {"every_minutes": 1440}}})", "Every day"},
        {R"({"definition": {"trigger": {"every_minutes": 10080}}})", "Every week"},
        {R"({"definition": {"trigger": {"every_minutes": 20160}}})", "Every 2 weeks"},
        {R"({"definition": {"trigger": {"every_minutes": 2880}}})", "Every 2 days"},
        {R"({"definition": {"trigger": {"every_minutes": 120}}})", "Every 2 hours"},
        {R"({"definition": {"trigger": {"every_minutes": 60}}})", "Every hour"},
        {R"({"definition": {"trigger": {"every_minutes": 90}}})", "Every 90 minutes"},
        {R"({"definition": {"trigger": {"every_minutes": "180"}}})", "Every 3 hours"},
        {R"({"definition": {"trigger": {"every_minutes": "often"}}})", "Every day"},
        {R"({"definition": {"trigger": {"every_minutes": 0}}})", "Every 0 weeks"},
    };
    for (const auto &c : labels)
        EXPECT_EQ(ScheduledTaskSchedule::label(json(c.task)), c.label) << c.task;

    // Built in local time without a zone, because the texts below show local days and hours. The
    // tests then hold in whatever zone the machine uses.
    const QDateTime now(QDate(2026, 12, 19), QTime(8, 0));
    // Local times written with their offset, as the engine's texts carry one.
    const auto written = [](const QDateTime &local) {
        // Qt writes no offset for a plain local time in ISO form. Converting to a fixed offset
        // first adds one, such as +01:00, so the text names an exact moment.
        return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    };
    const QString nineToday = written(QDateTime(QDate(2026, 12, 19), QTime(9, 5)));
    const QString christmas = written(QDateTime(QDate(2026, 12, 25), QTime(21, 0)));
    // The line combines the schedule with the full date, while the shorter row text is measured
    // against now and can say "today". Being paused outranks a known date in both. Without a date
    // the row falls back to the kind of trigger, and to "no next run" for a scheduled task.
    const struct {
        QString task;
        const char *line;
        const char *row;
    } states[] = {
        {R"({"enabled": false, "next_run_at": ")" + nineToday + R"("})", "Every day · paused", "paused"},
        {R"({"enabled": true, "next_run_at": ")" + christmas + R"("})",
         "Every day · next Fri, 25 Dec at 9:00 PM", "next Fri 25 Dec"},
        {R"({"enabled": true, "next_run_at": ")" + nineToday + R"("})",
         "Every day · next Sat, 19 Dec at 9:05 AM", "next today 9:05 AM"},
        {R"({"enabled": true, "definition": {"trigger": {"kind": "event"}}})",
         "When a competitor listing changes", "on change"},
        {R"({"enabled": true, "definition": {"trigger": {"kind": "manual"}}})", "Run manually", "manual"},
        {R"({"enabled": true})", "Every day", "no next run"},
    };
    for (const auto &c : states) {
        EXPECT_EQ(ScheduledTaskSchedule::line(json(c.task.toUtf8())), c.line) << c.task.toStdString();
        EXPECT_EQ(ScheduledTaskSchedule::nextText(json(c.task.toUtf8()), now), c.row) << c.task.toStdString();
    }

    EXPECT_EQ(ScheduledTaskSchedule::firstRun(json(R"({"anchor": "2026-12-20T09:00:00Z"})"), now),
              QDateTime::fromString("2026-12-20T09:00:00Z", Qt::ISODate));
    // An anchor that cannot be read is treated like a missing one: the first run is then one hour
    // after now.
    EXPECT_EQ(ScheduledTaskSchedule::firstRun(json(R"({"anchor": "next week"})"), now), now.addSecs(3600));
    EXPECT_EQ(ScheduledTaskSchedule::firstRun(std::nullopt, now), now.addSecs(3600));

    EXPECT_TRUE(ScheduledTaskCatalog::isBuiltIn("listing_improvement"));
    EXPECT_FALSE(ScheduledTaskCatalog::isBuiltIn("task_1234abcd"));
    EXPECT_EQ(ScheduledTaskCatalog::builtInIDs().size(), 4);
}

TEST(ScheduledTaskRunSummary, SummaryErrorAndTitles)
{
    // The notify step is preferred to the result step, and inside a step the notice is preferred
    // to the title. An empty notice or a null output passes the choice on. Of the suggestions the
    // first that is text is taken, so 3 is skipped, but an empty one is still returned as an empty
    // string. A research step gives no summary even with a notice.
    const struct {
        const char *run;
        std::optional<QString> summary;
    } cases[] = {
        {R"({"steps": [{"step_id": "notify", "output": {"notice": "Sent.", "title": "Weekly"}},
                       {"step_id": "result", "output": {"title": "Report"}}]})", QString("Sent.")},
        {R"({"steps": [{"step_id": "notify", "output": {"notice": "", "title": "Weekly"}}]})", QString("Weekly")},
        {R"({"steps": [{"step_id": "notify", "output": null},
                       {"step_id": "result", "output": {"notice": "12 keywords"}}]})", QString("12 keywords")},
        {R"({"steps": [{"step_id": "suggest", "output": {"suggestions": [3, "Add streaks"]}}]})",
         QString("Add streaks")},
        {R"({"steps": [{"step_id": "suggest", "output": {"suggestions": [""]}}]})", QString("")},
        {R"({"steps": [{"step_id": "research", "output": {"notice": "x"}}]})", std::nullopt},
        {R"({"steps": {}})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScheduledTaskRunSummary::summary(json(c.run)), c.summary) << c.run;
    EXPECT_EQ(ScheduledTaskRunSummary::summary(std::nullopt), std::nullopt);

    // Empty and null errors are passed over, so the third step supplies the message, and the
    // fourth is ignored because the first real error wins.
    const JSONValue failed = json(R"({"steps": [{"step_id": "a", "error": ""}, {"step_id": "b", "error": null},
        {"step_id": "c", "error": "Couldn't reach the store."}, {"step_id": "d", "error": "Later."}]})");
    EXPECT_EQ(ScheduledTaskRunSummary::error(failed), QString("Couldn't reach the store."));
    EXPECT_EQ(ScheduledTaskRunSummary::error(json(R"({"steps": []})")), std::nullopt);
    EXPECT_EQ(ScheduledTaskRunSummary::stepOutput(failed, "c"), std::nullopt) << "no output member";

    // Some ids have a title of their own. The rest are split at underscores and each word gets one
    // capital, so "gap_keywords" gives "Gap Keywords" and "NEW" gives "New". That is why
    // measure_14 and measure_30 read so differently.
    const struct {
        const char *id;
        const char *title;
    } titles[] = {
        {"research", "Refresh tracked data"}, {"approve", "Review listing change"},
        {"measure_14", "Measure after 14 days"}, {"measure_30", "Measure 30"},
        {"gap_keywords", "Gap Keywords"}, {"NEW", "New"},
    };
    for (const auto &c : titles)
        EXPECT_EQ(ScheduledTaskRunSummary::stepTitle(c.id), c.title);

    // Keys come out sorted, so "a" is written before "b" although the input has them the other way
    // round. The output is therefore the same for equal objects.
    EXPECT_EQ(ScheduledTaskRunSummary::pretty(json(R"({"b": 1, "a": [true]})")),
              "{\n  \"a\": [\n    true\n  ],\n  \"b\": 1\n}");
    // The value is written as JSON, so a bare string keeps its quotes.
    EXPECT_EQ(ScheduledTaskRunSummary::pretty(JSONValue("plain")), "\"plain\"");
}

TEST(ScheduledTaskTimeline, StepsBecomeTheTimeline)
{
    using Step = ScheduledTaskTimelineStep;
    // Each definition is the inner definition object, not a whole task, and the schedule's label
    // is passed in separately to become the time of the first entry. The last field of a step is
    // true for the entries where the user acts.
    const struct {
        const char *name;
        const char *definition;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing to show", R"({"steps": []})", {}},
        {"only an approval step", R"({"steps": [{"type": "approval"}]})", {}},
        {"keyword refresh, research only",
         R"({"steps": [{"type": "engine", "tool": "keyword_refresh"}, {"type": "notify"}]})",
         {{"magnifyingglass", "Every day", "Checks your keyword ranks", "Positions are estimates", false},
          {"arrow.down.right", "Same run", "Flags big drops",
           "Down 5 or more places, or gone from checked results", false},
          {"checkmark", "After each run", "You decide what to do",
           "Research only. Your listing is never changed.", true}}},
        {"weekly report with Superwall, an ai step named as a tool is an ai step",
         R"({"inputs": {"include_superwall": true},
             "steps": [{"type": "engine", "tool": "weekly_report"}, {"type": "ai", "tool": "gap_keywords"}]})",
         {{"doc.text", "Every day", "Builds your report",
           "Estimated ranks, competitor changes and review themes, plus Superwall observations", false},
          {"pencil", "Same run", "AI adds suggestions", "Uses your selected AI connection", false},
          {"checkmark", "After each run", "You decide what to do",
           "Research only. Your listing is never changed.", true}}},
        {"listing improvement with measurements",
         R"({"steps": [{"type": "engine", "tool": "gap_keywords"}, {"type": "ai"}, {"type": "approval"},
                       {"type": "engine", "tool": "measure_ranks", "after_approval_days": 14},
                       {"type": "engine", "tool": "measure_ranks", "after_approval_days": 7},
                       {"type": "engine", "tool": "measure_ranks", "after_approval_days": 7},
                       {"type": "engine", "tool": "measure_ranks"}]})",
         {{"magnifyingglass", "Every day", "Finds missing keywords",
           "From your keywords and competitor listings", false},
          {"pencil", "Same run", "AI drafts new text", "Uses your selected AI connection", false},
          {"checkmark", "When you're ready", "You review and apply",
           "Or discard it. Nothing changes on its own.", true},
          {"chart.xyaxis.line", "Day 7 and 7 and 14 after you apply", "Checks your ranks",
           "Estimates, not proof your edit caused a change", false}}},
    };
    // An approval step turns the closing entry from "You decide what to do" into "You review and
    // apply", but alone it makes no timeline. The type outranks the tool, so an ai step named
    // gap_keywords adds no search entry. Measuring steps share one entry: days 14, 7 and 7 are
    // sorted with the repeat kept, and the step without a day is left out.
    for (const auto &c : cases)
        EXPECT_EQ(ScheduledTaskTimeline::steps(json(c.definition), "Every day"), c.steps) << c.name;
    EXPECT_TRUE(ScheduledTaskTimeline::steps(std::nullopt, "Every day").empty());
}

TEST(TaskMarks, DotsAndStepStatuses)
{
    // Only a running task spins. Measuring shares its secondary tone but stands still, and a
    // cancelled run looks the same as a failed one.
    const struct {
        ScheduledTaskStatus status;
        TaskTone tone;
        bool spins;
    } dots[] = {
        {ScheduledTaskStatus::NeedsReview, TaskTone::Warning, false},
        {ScheduledTaskStatus::Succeeded, TaskTone::Success, false},
        {ScheduledTaskStatus::Failed, TaskTone::Danger, false},
        {ScheduledTaskStatus::Cancelled, TaskTone::Danger, false},
        {ScheduledTaskStatus::Running, TaskTone::Secondary, true},
        {ScheduledTaskStatus::Measuring, TaskTone::Secondary, false},
        {ScheduledTaskStatus::NotRun, TaskTone::Muted, false},
    };
    for (const auto &c : dots) {
        const TaskStatusDot dot{c.status, std::nullopt};
        EXPECT_EQ(dot.tone(), c.tone) << int(c.status);
        EXPECT_EQ(dot.spins(), c.spins) << int(c.status);
    }

    // Step statuses are matched exactly too: the capitalized "Succeeded" and a missing status both
    // read "Pending". Waiting and retrying share the warning tone.
    const struct {
        std::optional<QString> status;
        const char *label;
        TaskTone tone;
    } steps[] = {
        {"succeeded", "Succeeded", TaskTone::Success}, {"failed", "Failed", TaskTone::Danger},
        {"waiting", "Waiting", TaskTone::Warning},     {"retrying", "Retrying", TaskTone::Warning},
        {"running", "Running", TaskTone::Secondary},   {"skipped", "Skipped", TaskTone::Secondary},
        {"pending", "Pending", TaskTone::Secondary},   {"Succeeded", "Pending", TaskTone::Secondary},
        {std::nullopt, "Pending", TaskTone::Secondary},
    };
    for (const auto &c : steps) {
        EXPECT_EQ(RunStepPresentation::label(c.status), c.label);
        EXPECT_EQ(RunStepPresentation::tone(c.status), c.tone) << c.label;
    }

    EXPECT_EQ(RunSheetItem::of(json(R"({"id": "run_9"})")).id, "run_9");
    // Both items come from the same empty record, so their ids must be made up anew on each call.
    // Such an id cannot be used to find the same run again later.
    const RunSheetItem a = RunSheetItem::of(json("{}"));
    const RunSheetItem b = RunSheetItem::of(json("{}"));
    EXPECT_FALSE(a.id.isEmpty());
    EXPECT_NE(a.id, b.id) << "runs without an id are still told apart";
}

TEST(TaskDates, DayWordsAndPatterns)
{
    // This is a Saturday, which fixes the weekdays in the table: 20 December is a Sunday and 26
    // December a Saturday again.
    const QDateTime now(QDate(2026, 12, 19), QTime(8, 0));
    // Returns an optional because a case may also have no date at all.
    const auto at = [](int year, int month, int day, int hour, int minute) {
        return std::optional(QDateTime(QDate(year, month, day), QTime(hour, minute)));
    };
    const struct {
        const char *name;
        std::optional<QDateTime> date;
        // This text and the three after it are what the TaskDates function of the same name must
        // return for the date.
        const char *next;
        const char *rowNext;
        const char *runDate;
        const char *proposed;
    } cases[] = {
        {"today", at(2026, 12, 19, 9, 5), "today at 9:05 AM", "today 9:05 AM", "Today, 9:05 AM",
         "today at 9:05 AM"},
        {"tomorrow", at(2026, 12, 20, 19, 30), "tomorrow at 7:30 PM", "tomorrow 7:30 PM", "Sun, 20 Dec",
         "tomorrow at 7:30 PM"},
        {"yesterday", at(2026, 12, 18, 23, 0), "Fri, 18 Dec at 11:00 PM", "Fri 18 Dec",
         "Yesterday, 11:00 PM", "Fri, 18 Dec at 11:00 PM"},
        {"a week ahead", at(2026, 12, 26, 12, 0), "Sat, 26 Dec at 12:00 PM", "Sat 26 Dec", "Sat, 26 Dec",
         "Sat, 26 Dec at 12:00 PM"},
        {"none", std::nullopt, "—", "—", "—", "just now"},
    };
    // Upcoming dates have words for today and tomorrow, while run dates look back and have words
    // for today and yesterday. The row form leaves out "at" and the comma, and drops the time on
    // any other day. A missing date gives a dash, except for a proposal, which then reads "just
    // now".
    for (const auto &c : cases) {
        EXPECT_EQ(TaskDates::next(c.date, now), c.next) << c.name;
        EXPECT_EQ(TaskDates::rowNext(c.date, now), c.rowNext) << c.name;
        EXPECT_EQ(TaskDates::runDate(c.date, now), c.runDate) << c.name;
        EXPECT_EQ(TaskDates::proposed(c.date, now), c.proposed) << c.name;
    }
    const QDateTime lastYear(QDate(2025, 3, 5), QTime(10, 0));
    // The other patterns name no year, so a run from 2025 would be ambiguous in them. The
    // expectation calls Format instead of spelling out a text because the result depends on the
    // machine's locale.
    EXPECT_EQ(TaskDates::runDate(lastYear, now), Format::abbreviatedDate(lastYear))
        << "another year's run is written in the locale's own style";
    EXPECT_EQ(TaskDates::full(std::nullopt), "—");
}

} // namespace
