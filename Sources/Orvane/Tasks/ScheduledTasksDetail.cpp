/*
 * Builds the pane from what the store holds at that moment. detailPane() decides which sections
 * appear and in what order; the other methods each make one section, which the pane's layout then
 * adopts. Enabled states and the choice of cards are read once while building, so they follow a
 * later change in the store only when the pane is built again. The buttons don't alter these
 * widgets: they call the store, which starts a write or takes note of a sheet, an editor or a
 * question to show.
 */
#include "Changes/ChangeCard.h"
#include "Errors/UserFacingError.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Icons.h"
#include "Kit/SettingSwitch.h"
#include "Kit/Spinner.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"
#include "State/Route.h"
#include "Support/Completion.h"
#include "Tasks/ScheduledTasksRunViews.h"
#include "Tasks/ScheduledTasksView.h"
#include "Tasks/TaskCard.h"
#include "Tasks/TaskDot.h"
#include "Tasks/TaskGlyph.h"
#include "Tasks/TaskRow.h"
#include "Tasks/TaskRule.h"
#include "Tasks/TaskTimelineMarker.h"
#include "Tasks/TaskToneColor.h"
#include "Tasks/TaskViewParts.h"
#include "Tasks/WorkflowEditor.h"
#include "Workflows/ScheduledTaskOrder.h"
#include "Workflows/ScheduledTaskReview.h"
#include "Workflows/ScheduledTaskRunSummary.h"
#include "Workflows/ScheduledTaskTimeline.h"
#include "Workflows/TaskDates.h"
#include "Workflows/WorkflowRecord.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

// The selected task's pane: its header, timeline, last result, recent runs and pending review.
namespace Orvane {

using namespace TaskViewParts;

QWidget *ScheduledTasksView::detailPane(bool showsBack, const std::optional<JSONValue> &task)
{
    // With `showsBack` the pane carries a link to the list and has no left margin; without it, 8
    // pixels are kept free on the left.
    QVBoxLayout *pane = nullptr;
    QWidget *widget = column(nullptr, 14, &pane,
                             QMargins(showsBack ? 0 : 8, 0, Theme::metrics().spacing.xs, Theme::metrics().spacing.m));
    if (showsBack) {
        auto *back = plainButton(QStringLiteral("All tasks"), Theme::secondary, widget);
        back->setObjectName(QStringLiteral("allTasks"));
        back->setSymbol(Icon::ChevronLeft);
        connect(back, &QAbstractButton::clicked, this, [this] { m_store->setCompactDetail(false); });
        pane->addWidget(back, 0, Qt::AlignLeft);
    }
    if (!task) {
        pane->addWidget(textLabel(QStringLiteral("Choose a task to see its review, recent runs and history."),
                                  TextRole::body, Theme::secondary, widget, QFont::Normal, TextFlow::Wrap));
        pane->addStretch(1);
        return widget;
    }
    pane->addWidget(detailHeader(*task));
    const auto &pending = m_store->pending();
    // The change may not have arrived yet. Its status is then passed as nullopt, and isVisible()
    // has only the run's status to go by.
    const bool reviewing =
        pending && ScheduledTaskReview::isVisible(WorkflowRecord::status(pending->run),
                                                  pending->change ? std::optional<QString>(pending->change->status) : std::nullopt);
    // A section may be null, as timelineCard() is for a definition without steps, and then takes
    // no place in the pane.
    const auto add = [&](QWidget *section) {
        if (section)
            pane->addWidget(section);
    };
    // A waiting review comes first and the timeline moves to the end. The last result card isn't
    // built in this case, so its line about a run in review is only met when the change is no
    // longer waiting.
    if (reviewing) {
        add(reviewSection(*pending));
        add(recentRuns());
        add(timelineCard(*task));
    } else {
        add(timelineCard(*task));
        add(lastResultCard(*task));
        add(recentRuns());
    }
    pane->addStretch(1);
    return widget;
}

QWidget *ScheduledTasksView::detailHeader(const JSONValue &task)
{
    // Has no parent until detailPane() adds it to its layout. The children name the header as
    // theirs from the start, so they are deleted with it.
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.m);
    auto *left = new QVBoxLayout;
    left->setSpacing(Theme::metrics().spacing.xs);
    left->addWidget(
        textLabel(taskName(task), TextRole::cardTitle, Theme::foreground, header, QFont::DemiBold, TextFlow::Wrap));
    // Kept in a member so that the line can still be reached after building. A new header replaces
    // the pointer with its own label.
    m_scheduleLine =
        textLabel(m_store->scheduleLine(task), TextRole::caption, Theme::muted, header, QFont::Normal, TextFlow::Wrap);
    left->addWidget(m_scheduleLine);
    row->addLayout(left, 1);

    const QString id = WorkflowRecord::id(task);
    const bool running = scheduledTaskStatusOfTask(task) == ScheduledTaskStatus::Running;
    // The action holds a guarded pointer, so a click after the store is gone gets a finished
    // Completion instead of a call into it.
    QPointer<ScheduledTasksStore> store(m_store);
    auto *runNow = new AsyncButton(
        QStringLiteral("Run now"), [store, id] { return store ? store->runNow(id) : Completion<>::done(); },
        HButton::Kind::Secondary, header);
    runNow->setObjectName(QStringLiteral("runNow"));
    runNow->setSymbol(Icon::PlayFill);
    runNow->setControlSize(ControlSize::Small);
    // Off while this task runs, and also during another write, behind which perform() would only
    // queue the run.
    runNow->setEnabled(!running && !m_store->busy());
    runNow->setToolTip(running ? QStringLiteral("This task is already running.") : QStringLiteral("Run this task now."));
    row->addWidget(runNow, 0, Qt::AlignTop);

    auto *more = new HButton(Icon::Ellipsis, HButton::Kind::Icon, header);
    more->setObjectName(QStringLiteral("moreActions"));
    more->setToolTip(QStringLiteral("Edit, duplicate or delete this task."));
    more->setAccessibleName(QStringLiteral("More actions"));
    // Owned by the button, so the menu and its actions go when the header does.
    auto *menu = new QMenu(more);
    const bool busy = m_store->busy();
    QAction *edit = menu->addAction(QStringLiteral("Edit schedule…"));
    edit->setEnabled(!busy);
    // The record as the page holds it when chosen: the pane outlives polls that only moved the
    // next run.
    const auto latest = [store = m_store, task] {
        // The store's record is used only while the same task is selected. Otherwise the one this
        // pane was built for is taken, so Duplicate or Delete can't land on a task picked later.
        const std::optional<JSONValue> current = store->current();
        return current && WorkflowRecord::id(*current) == WorkflowRecord::id(task) ? *current : task;
    };
    connect(edit, &QAction::triggered, this, [this, latest] { m_store->setEditing(latest(), false); });
    QAction *duplicate = menu->addAction(QStringLiteral("Duplicate"));
    duplicate->setEnabled(!busy);
    connect(duplicate, &QAction::triggered, this, [this, latest] { m_store->duplicate(latest()); });
    // Offered only for a task with an active run. The id is copied into the action, so it cancels
    // the run known when the menu was built and not a newer one.
    if (const std::optional<QString> runID = m_store->activeRunID(task)) {
        QAction *cancel = menu->addAction(QStringLiteral("Cancel run"));
        cancel->setEnabled(!busy);
        connect(cancel, &QAction::triggered, this, [this, runID] { m_store->cancel(*runID); });
        menu->addSeparator();
    }
    QAction *remove = menu->addAction(QStringLiteral("Delete…"));
    // A built-in task can be edited, duplicated and run from here, but not deleted.
    remove->setEnabled(!busy && !ScheduledTaskCatalog::isBuiltIn(id));
    // Names the task to delete without calling deleteTask(), so the record stays until a further
    // step asks for it.
    connect(remove, &QAction::triggered, this, [this, latest] { m_store->setDeleteTarget(latest()); });
    // The point (0, height) is the button's lower left corner, so the menu drops from there.
    // popup() returns at once, unlike exec(), and starts no nested event loop inside the click.
    connect(more, &QAbstractButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addWidget(more, 0, Qt::AlignTop);
    return header;
}

QWidget *ScheduledTasksView::timelineCard(const JSONValue &task)
{
    // Describes the definition and its schedule, not a run: no run status is read here. Without
    // steps there is no card at all, and the caller skips the null.
    const std::vector<ScheduledTaskTimelineStep> steps =
        ScheduledTaskTimeline::steps(task[QStringLiteral("definition")], m_store->scheduleLabel(task));
    if (steps.empty())
        return nullptr;
    auto *card = new TaskCard(std::nullopt, Theme::border, 1.0, 12);
    card->setObjectName(QStringLiteral("timeline"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(Theme::metrics().spacing.card, Theme::metrics().spacing.card,
                             Theme::metrics().spacing.card, Theme::metrics().spacing.card);
    rows->setSpacing(Theme::metrics().spacing.ml);
    rows->addWidget(textLabel(QStringLiteral("What happens"), TextRole::body, Theme::foreground, card, QFont::DemiBold,
                              TextFlow::Wrap));
    auto *lines = new QVBoxLayout;
    // The rows touch. The distance between two steps is the 14 pixel margin under the words,
    // inside the row, and the last step has none so that the card doesn't end in spare room.
    lines->setSpacing(0);
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const ScheduledTaskTimelineStep &step = steps[index];
        const bool last = index + 1 == steps.size();
        auto *row = new QHBoxLayout;
        row->setSpacing(Theme::metrics().spacing.ml);
        row->addWidget(new TaskTimelineMarker(Icons::fromSymbolName(step.symbol), step.isYours, last, card));
        auto *when = textLabel(step.when, TextRole::caption, Theme::muted, card, QFont::Normal, TextFlow::Wrap);
        // A fixed column makes the titles start at the same place however long the time text is; a
        // longer one wraps.
        when->setFixedWidth(96);
        when->setContentsMargins(0, Theme::metrics().spacing.compact, 0, 0);
        row->addWidget(when, 0, Qt::AlignTop);
        auto *words = new QVBoxLayout;
        words->setSpacing(Theme::metrics().spacing.xxs);
        words->setContentsMargins(0, Theme::metrics().spacing.s, 0, last ? 0 : 14);
        words->addWidget(
            textLabel(step.title, TextRole::body, Theme::foreground, card, QFont::DemiBold, TextFlow::Wrap));
        words->addWidget(
            textLabel(step.detail, TextRole::footnote, Theme::secondary, card, QFont::Normal, TextFlow::Wrap));
        row->addLayout(words, 1);
        lines->addLayout(row);
        // Each step adds "when, title, detail. " to one description on the card, so assistive
        // tools get the whole sequence in order from a single widget.
        card->setAccessibleDescription(card->accessibleDescription() + step.when + QStringLiteral(", ") + step.title +
                                       QStringLiteral(", ") + step.detail + QStringLiteral(". "));
    }
    rows->addLayout(lines);
    return card;
}

QWidget *ScheduledTasksView::lastResultCard(const JSONValue &task)
{
    const ThemeMetrics &metrics = Theme::metrics();
    const std::optional<JSONValue> run = m_store->latestRun(task);
    // A task without a run counts as NotRun, so it gets the card too, only without a date.
    const ScheduledTaskStatus status = run ? scheduledTaskStatusOfRun(*run) : ScheduledTaskStatus::NotRun;
    auto *card = new TaskCard(Theme::surface, Theme::border, 1.0, 12);
    card->setObjectName(QStringLiteral("lastResult"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(Theme::metrics().spacing.card, Theme::metrics().spacing.l, Theme::metrics().spacing.card,
                             Theme::metrics().spacing.card);
    rows->setSpacing(Theme::metrics().spacing.m);
    auto *header = new QHBoxLayout;
    QFont caps = Fonts::system(metrics.font.badge, QFont::DemiBold);
    caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    header->addWidget(new ThemedLabel(QStringLiteral("LAST RESULT"), caps, Theme::muted, card));
    header->addStretch(1);
    if (run) {
        std::optional<QDateTime> when;
        // The first member that holds text wins, with the end of the run preferred. A run still
        // under way, with finished_at null, is dated by updated_at, and by created_at if that is
        // missing too.
        for (const char *member : {"finished_at", "updated_at", "created_at"}) {
            if ((*run)[member].isString()) {
                when = WorkflowRecord::date(*run, QString::fromLatin1(member));
                break;
            }
        }
        header->addWidget(
            textLabel(TaskDates::runDate(when, QDateTime::currentDateTime()), TextRole::caption, Theme::muted, card));
    }
    rows->addLayout(header);

    const auto body = [&](const QString &value, ColorPair color) {
        auto *label = textLabel(value, TextRole::footnote, color, card, QFont::Normal, TextFlow::Wrap);
        // A long error or summary wraps but stops at three lines, so it can't stretch the card.
        label->setMaximumLines(3);
        return label;
    };
    // The order of the branches matters. Running and failed come before the summary, so one is not
    // shown for them even if the run has it. NeedsReview comes after, so its line appears only
    // when there is no summary.
    if (status == ScheduledTaskStatus::Running) {
        auto *line = new QHBoxLayout;
        auto *spinner = new Spinner(card);
        spinner->setExtent(12);
        line->addWidget(spinner);
        line->addWidget(body(QStringLiteral("Running now. Results appear here when the run finishes."), Theme::secondary), 1);
        rows->addLayout(line);
    } else if (status == ScheduledTaskStatus::Failed) {
        // The reason comes from the store's detail and not from `run`. While there is none, an
        // empty text goes in and fromRawWithReason() still gives the message to show.
        const QString raw = ScheduledTaskRunSummary::error(m_store->detail()).value_or(QString());
        rows->addWidget(body(UserFacingError::fromRawWithReason(raw).message(), Theme::danger));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(Theme::metrics().spacing.m);
        const QString id = WorkflowRecord::id(task);
        auto *retry = new HButton(QStringLiteral("Retry"), HButton::Kind::Secondary, card);
        retry->setControlSize(ControlSize::Small);
        retry->setEnabled(!m_store->busy());
        // Starts a new run of the task by the task's id; the failed run is not continued.
        connect(retry, &QAbstractButton::clicked, this, [this, id] { m_store->runNow(id); });
        buttons->addWidget(retry);
        auto *view = new HButton(QStringLiteral("View run"), HButton::Kind::Ghost, card);
        view->setControlSize(ControlSize::Small);
        // The detail is looked up at the click, as it may have arrived or been cleared since the
        // card was built. It goes straight to the sheet, without the read from the engine that
        // openRun() makes.
        connect(view, &QAbstractButton::clicked, this, [this] {
            if (const auto &detail = m_store->detail())
                m_store->setRunSheet(RunSheetItem::of(*detail));
        });
        buttons->addWidget(view);
        buttons->addStretch(1);
        rows->addLayout(buttons);
    } else if (const std::optional<QString> summary = ScheduledTaskRunSummary::summary(run)) {
        rows->addWidget(body(*summary, Theme::secondary));
    } else if (status == ScheduledTaskStatus::NeedsReview) {
        rows->addWidget(body(QStringLiteral("The proposed change is no longer waiting for review."), Theme::secondary));
    } else {
        rows->addWidget(body(QStringLiteral("No result yet. Run now to get the first result."), Theme::secondary));
    }
    return card;
}

QWidget *ScheduledTasksView::recentRuns()
{
    QVBoxLayout *rows = nullptr;
    QWidget *widget = column(nullptr, 0, &rows);
    widget->setObjectName(QStringLiteral("recentRuns"));
    auto *header = new QHBoxLayout;
    header->addWidget(
        textLabel(QStringLiteral("Recent runs"), TextRole::body, Theme::foreground, widget, QFont::DemiBold));
    header->addStretch(1);
    // A reference into the store, good for the time of building; what must last longer is copied
    // below.
    const std::vector<JSONValue> &history = m_store->history();
    if (!history.empty()) {
        auto *all = plainButton(QStringLiteral("View all"), Theme::accent, widget);
        all->setObjectName(QStringLiteral("viewAllRuns"));
        connect(all, &QAbstractButton::clicked, this, [this] { m_store->setHistoryOpen(true); });
        header->addWidget(all);
    }
    rows->addLayout(header);
    rows->addSpacing(Theme::metrics().spacing.xs);
    // With no history the section keeps its title and shows a hint, and the "View all" button
    // above is left out as well.
    if (history.empty()) {
        rows->addWidget(textLabel(QStringLiteral("No runs yet. Use Run now to get the first result."),
                                  TextRole::footnote, Theme::muted, widget, QFont::Normal, TextFlow::Wrap));
        return widget;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Takes the first three in the store's order, without sorting. Five runs give three rows with
    // two rules between them; a single run gives one row and no rule.
    const std::size_t shown = std::min<std::size_t>(3, history.size());
    for (std::size_t index = 0; index < shown; ++index) {
        // A copy, because the click handler lives longer than this loop and a reload may replace
        // the history. openRun() needs only its id and reads the rest anew.
        const JSONValue run = history[index];
        const ScheduledTaskStatus status = scheduledTaskStatusOfRun(run);
        // Dated by creation, so a row keeps its date while the run moves on; the last result card
        // prefers the finish.
        const QString date = TaskDates::runDate(WorkflowRecord::date(run, QStringLiteral("created_at")), now);
        auto *row = new RunRow([this, run] { m_store->openRun(run); }, widget);
        row->setFixedHeight(32);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The texts inside are separate labels, so the row itself carries label and date as its
        // name for assistive tools.
        row->setAccessibleName(RunHistorySheet::runLabel(run) + QStringLiteral(", ") + date);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(Theme::metrics().spacing.xxs, 0, Theme::metrics().spacing.xxs, 0);
        line->setSpacing(Theme::metrics().spacing.m);
        line->addWidget(new TaskStatusDotView(TaskStatusDot{status, std::nullopt}, row));
        line->addWidget(textLabel(RunHistorySheet::runLabel(run), TextRole::footnote, Theme::foreground, row));
        line->addStretch(1);
        line->addWidget(textLabel(date, TextRole::caption, Theme::muted, row));
        line->addWidget(new TaskGlyph(Icon::ChevronRight, 10, Theme::muted, row));
        rows->addWidget(row);
        if (index + 1 < shown)
            rows->addWidget(new TaskRule(Qt::Horizontal, 0.65, widget));
    }
    return widget;
}

QWidget *ScheduledTasksView::reviewSection(const ScheduledTasksStore::PendingReview &pending)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Without a change, or when make() gives no review for it, the card takes its loading form.
    // The two forms have different object names, so they can be told apart from outside.
    const std::optional<ScheduledTaskReview> review =
        pending.change ? ScheduledTaskReview::make(pending.run, pending.change) : std::nullopt;
    auto *card = new TaskCard(Theme::surface, Theme::warning, 0.24, 12);
    card->setObjectName(review ? QStringLiteral("reviewCard") : QStringLiteral("reviewLoading"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(Theme::metrics().spacing.card, Theme::metrics().spacing.l, Theme::metrics().spacing.card,
                             Theme::metrics().spacing.card);
    rows->setSpacing(Theme::metrics().spacing.ml);

    std::optional<QDateTime> proposed;
    if (review) {
        proposed = review->proposedAt;
    } else {
        // Until a review brings its own date, the run's last update stands in for it, or its
        // creation when updated_at holds no text.
        const QString member = pending.run[QStringLiteral("updated_at")].isString() ? QStringLiteral("updated_at") : QStringLiteral("created_at");
        proposed = WorkflowRecord::date(pending.run, member);
    }
    auto *header = new QHBoxLayout;
    header->setSpacing(Theme::metrics().spacing.s);
    header->addWidget(new TaskGlyph(Icon::ExclamationmarkCircle, 14, Theme::warning, card));
    header->addWidget(
        textLabel(QStringLiteral("Needs your review"), TextRole::footnote, Theme::warning, card, QFont::DemiBold));
    header->addStretch(1);
    header->addWidget(textLabel(QStringLiteral("Proposed ") + TaskDates::proposed(proposed, now), TextRole::caption,
                                Theme::muted, card));
    rows->addLayout(header);

    // Returns before a button is made: a change can be neither opened nor discarded from this card
    // until its fields are listed.
    if (!review) {
        auto *line = new QHBoxLayout;
        auto *spinner = new Spinner(card);
        spinner->setExtent(12);
        line->addWidget(spinner);
        line->addWidget(textLabel(QStringLiteral("Loading the proposed changes…"), TextRole::footnote, Theme::secondary,
                                  card, QFont::Normal, TextFlow::Wrap),
                        1);
        rows->addLayout(line);
        rows->addWidget(textLabel(QStringLiteral("Nothing is sent to App Store Connect until you apply."),
                                  TextRole::caption, Theme::muted, card, QFont::Normal, TextFlow::Wrap));
        return card;
    }

    rows->addWidget(
        textLabel(review->headline(), TextRole::callout, Theme::foreground, card, QFont::DemiBold, TextFlow::Wrap));
    auto *box = new TaskCard(Theme::background, Theme::border, 1.0, 8, card);
    auto *fields = new QVBoxLayout(box);
    fields->setContentsMargins(Theme::metrics().spacing.ml, Theme::metrics().spacing.s, Theme::metrics().spacing.ml,
                               Theme::metrics().spacing.s);
    fields->setSpacing(Theme::metrics().spacing.s);
    // The fields counted in `changes` but not listed as rows. With 7 changes and 5 rows the line
    // below reads "+ 2 more fields", with 6 it reads "+ 1 more field", and with 5 it is left out.
    const int hidden = review->changes - int(review->rows.size());
    for (std::size_t index = 0; index < review->rows.size(); ++index) {
        const ScheduledTaskReview::Row &field = review->rows[index];
        auto *line = new QHBoxLayout;
        line->setSpacing(Theme::metrics().spacing.m);
        auto *label = textLabel(field.label.toUpper(), TextRole::badge, Theme::muted, box, QFont::DemiBold);
        // The same width for each name, so that the values beside them line up.
        label->setFixedWidth(62);
        line->addWidget(label, 0, Qt::AlignBaseline);
        auto *value = textLabel(field.value, TextRole::footnote, Theme::secondary, box);
        // The width the text would like is ignored, so a long value can't widen the pane. The
        // stretch of 1 gives it the room left beside the name, and it stays on one line.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setMaximumLines(1);
        line->addWidget(value, 1, Qt::AlignBaseline);
        fields->addLayout(line);
        // A rule also follows the last row when the count of further fields comes under it.
        if (index + 1 < review->rows.size() || hidden > 0)
            fields->addWidget(new TaskRule(Qt::Horizontal, 1.0, box));
    }
    if (hidden > 0) {
        fields->addWidget(textLabel(QStringLiteral("+ ") + QString::number(hidden) + QStringLiteral(" more ") +
                                        (hidden == 1 ? QStringLiteral("field") : QStringLiteral("fields")),
                                    TextRole::footnote, Theme::muted, box, QFont::Normal, TextFlow::Wrap));
    }
    rows->addWidget(box);
    auto *note = new QHBoxLayout;
    note->setSpacing(Theme::metrics().spacing.s);
    note->addWidget(new TaskGlyph(Icon::Lock, 12, Theme::muted, card));
    note->addWidget(textLabel(QStringLiteral("Nothing is sent to App Store Connect until you apply."),
                              TextRole::caption, Theme::muted, card, QFont::Normal, TextFlow::Wrap),
                    1);
    rows->addLayout(note);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::metrics().spacing.m);
    auto *open = new HButton(review->reviewTitle(), HButton::Kind::Primary, card);
    open->setObjectName(QStringLiteral("openReview"));
    open->setControlSize(ControlSize::Small);
    // Only asks for the review to be shown; nothing is applied by this click.
    connect(open, &QAbstractButton::clicked, this, [this] { m_store->setReviewOpen(true); });
    buttons->addWidget(open);
    auto *discard = new HButton(QStringLiteral("Discard"), HButton::Kind::Ghost, card);
    discard->setObjectName(QStringLiteral("discardReview"));
    discard->setControlSize(ControlSize::Small);
    // Discarding goes through perform() like a write, so it is off during another one. Opening the
    // review writes nothing and stays available.
    discard->setEnabled(!m_store->busy());
    // Raises the question first; discardReview() is not called from here.
    connect(discard, &QAbstractButton::clicked, this, [this] { m_store->setConfirmDiscard(true); });
    buttons->addWidget(discard);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    return card;
}

} // namespace Orvane
