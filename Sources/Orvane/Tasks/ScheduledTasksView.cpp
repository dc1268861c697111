/*
 * Lays out the Scheduled Tasks page once and then redraws it from a ScheduledTasksStore, which
 * holds the data and carries out the actions. User input goes to the store, its `changed` signal
 * runs render(), and render() reads the new values back. Showing the page starts the store's
 * polling and hiding it stops it, so redraws arrive often. For that reason the list and the detail
 * pane are each guarded by a serialized key of what they show and are rebuilt only when it
 * differs. A rebuild destroys the old widgets, so keyboard focus is read before it and given back
 * afterwards.
 */
#include "Tasks/ScheduledTasksView.h"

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

namespace Orvane {

using namespace TaskViewParts;

// The list gets 35% of the width left after 48 pixels, held between 260 and 420. A 1000 pixel page
// gives 952 * 0.35 = 333.2; at 700 the 228.2 is raised to 260, and at 1400 the 473.2 is cut to
// 420.
double ScheduledTasksView::listWidth(int pageWidth)
{
    return std::min(std::max((pageWidth - 48) * 0.35, 260.0), 420.0);
}

// The store is made without a parent because this widget does not exist yet while the arguments
// are evaluated; the constructor delegated to adopts it.
ScheduledTasksView::ScheduledTasksView(AppState &state, QWidget *parent)
    : ScheduledTasksView(state, new ScheduledTasksStore(state), parent)
{
}

// Takes ownership of the store passed in, so the caller must not delete it or share it with
// another view. build() has to come before the first render(), which writes to the widgets build()
// creates.
ScheduledTasksView::ScheduledTasksView(AppState &state, ScheduledTasksStore *store, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(store)
{
    // As a child object the store lives exactly as long as the page unless someone reparents it,
    // which is why m_store is used without null checks.
    m_store->setParent(this);
    Theme::repaintOnChange(this);
    build();
    connect(m_store, &ScheduledTasksStore::changed, this, &ScheduledTasksView::render);
    // While the review sheet is up, every change of a proposal reloads the page.
    connect(&m_store->changes(), &ChangeStore::changed, this, [this] {
        // Without a remembered list, or with another sheet presented, changes are left to the
        // ordinary polling.
        if (!m_watchedChanges || m_presented != QStringLiteral("review"))
            return;
        // The signal can come without the list of changes differing from the one remembered;
        // reloading then would cost engine calls for nothing.
        if (*m_watchedChanges == m_store->changes().changes())
            return;
        // Remembered before the reload starts, so a further signal with the same list stops at the
        // comparison above.
        m_watchedChanges = m_store->changes().changes();
        m_store->refresh();
    });
    // build() leaves several labels and buttons with empty text, so they are filled from the
    // store's initial state here instead of waiting for its first signal.
    render();
}

// Runs once, from the constructor. Widgets whose text or visibility depends on the store are kept
// in members for the render methods; the rest are fixed from here on.
void ScheduledTasksView::build()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xxxl,
                             Theme::metrics().spacing.xxxl, Theme::metrics().spacing.xxxl);
    // No automatic spacing: each gap between the page's sections is an explicit addSpacing(), so
    // they can differ.
    page->setSpacing(0);

    // Title row.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(Theme::metrics().spacing.l);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Theme::metrics().spacing.tight);
    titles->addWidget(
        textLabel(QStringLiteral("Scheduled Tasks"), TextRole::pageTitle, Theme::foreground, this, QFont::DemiBold));
    titles->addWidget(textLabel(QStringLiteral("Recurring research. You approve every change."), TextRole::body,
                                Theme::secondary, this));
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    auto *trailing = new QHBoxLayout;
    trailing->setContentsMargins(0, Theme::metrics().spacing.tight, 0, 0);
    trailing->setSpacing(Theme::metrics().spacing.m);
    m_reviewPill = new HButton(QString(), HButton::Kind::Ghost, this);
    m_reviewPill->setObjectName(QStringLiteral("reviewPill"));
    m_reviewPill->setSymbol(Icon::ExclamationmarkCircle);
    m_reviewPill->setLabelColor(Theme::warning);
    m_reviewPill->setControlSize(ControlSize::Small);
    m_reviewPill->setToolTip(QStringLiteral("Show the task waiting for your review."));
    connect(m_reviewPill, &QAbstractButton::clicked, this, [this] { m_store->showFirstReview(); });
    trailing->addWidget(m_reviewPill);
    auto *settings = new HButton(Icon::SliderHorizontal3, HButton::Kind::Icon, this);
    settings->setObjectName(QStringLiteral("taskSettings"));
    settings->setToolTip(QStringLiteral("Task settings"));
    settings->setAccessibleName(QStringLiteral("Task settings"));
    connect(settings, &QAbstractButton::clicked, this, &ScheduledTasksView::openSettings);
    trailing->addWidget(settings);
    titleRow->addLayout(trailing);
    // Keeps the pill and the settings button level with the title instead of centred against the
    // two lines of text beside them.
    titleRow->setAlignment(trailing, Qt::AlignTop);
    page->addLayout(titleRow);
    page->addSpacing(Theme::metrics().spacing.card);

    // Status row.
    auto *status = new QHBoxLayout;
    status->setSpacing(Theme::metrics().spacing.card);
    m_backgroundButton = new HButton(QString(), HButton::Kind::Ghost, this);
    m_backgroundButton->setObjectName(QStringLiteral("backgroundToggle"));
    m_backgroundButton->setControlSize(ControlSize::Small);
    m_backgroundButton->setLabelColor(Theme::secondary);
    auto *backgroundItem = new QHBoxLayout;
    backgroundItem->setSpacing(0);
    m_backgroundDot = new TaskDot(this);
    backgroundItem->addWidget(m_backgroundDot);
    backgroundItem->addWidget(m_backgroundButton);
    status->addLayout(backgroundItem);
    connect(m_backgroundButton, &QAbstractButton::clicked, this, [this] { m_store->toggleBackground(); });
    m_notificationsButton = new HButton(QString(), HButton::Kind::Ghost, this);
    m_notificationsButton->setObjectName(QStringLiteral("notificationsToggle"));
    m_notificationsButton->setSymbol(Icon::Bell);
    m_notificationsButton->setControlSize(ControlSize::Small);
    m_notificationsButton->setLabelColor(Theme::secondary);
    connect(m_notificationsButton, &QAbstractButton::clicked, this, [this] { m_store->notificationAction(); });
    status->addWidget(m_notificationsButton);
    // The next run has two widgets: this button when there is a task to open, and the plain text
    // below when there is not. renderHeader() shows exactly one of them.
    m_nextRunButton = plainButton(QString(), Theme::muted, this);
    m_nextRunButton->setObjectName(QStringLiteral("nextRun"));
    m_nextRunButton->setToolTip(QStringLiteral("Show the task that runs next."));
    connect(m_nextRunButton, &QAbstractButton::clicked, this, [this] {
        // The task is looked up at the click, so it is the store's current answer and not the one
        // from the last redraw. With none, the click does nothing. The `true` makes the compact
        // layout switch to the detail.
        if (const auto task = m_store->nextRunWorkflow())
            m_store->select(WorkflowRecord::id(*task), true);
    });
    status->addWidget(m_nextRunButton);
    m_nextRunText = textLabel(QString(), TextRole::hint, Theme::muted, this);
    status->addWidget(m_nextRunText);
    status->addStretch(1);
    page->addLayout(status);
    page->addSpacing(Theme::metrics().spacing.lead);
    page->addWidget(new TaskRule(Qt::Horizontal, 1.0, this));

    // Background banner.
    m_backgroundBanner = new TaskCard(Theme::surface, Theme::border, 1.0, 10, this);
    m_backgroundBanner->setObjectName(QStringLiteral("backgroundBanner"));
    auto *banner = new QHBoxLayout(m_backgroundBanner);
    banner->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.ml, Theme::metrics().spacing.l,
                               Theme::metrics().spacing.ml);
    banner->setSpacing(Theme::metrics().spacing.m);
    banner->addWidget(new TaskGlyph(Icon::BoltSlash, 14, Theme::muted, m_backgroundBanner));
    m_bannerText =
        textLabel(QString(), TextRole::footnote, Theme::secondary, m_backgroundBanner, QFont::Normal, TextFlow::Wrap);
    banner->addWidget(m_bannerText, 1);
    m_bannerButton = new HButton(QString(), HButton::Kind::Secondary, m_backgroundBanner);
    m_bannerButton->setControlSize(ControlSize::Small);
    // One button with two jobs, chosen at the click by the same availability test that picks its
    // label in renderHeader(): switch the agent, or go to the settings where it cannot be
    // registered.
    connect(m_bannerButton, &QAbstractButton::clicked, this, [this] {
        if (m_store->backgroundAvailable())
            m_store->toggleBackground();
        else
            openSettings();
    });
    banner->addWidget(m_bannerButton);
    page->addSpacing(Theme::metrics().spacing.l);
    page->addWidget(m_backgroundBanner);

    // Content.
    m_content = new QStackedWidget(this);
    auto *loading = new QWidget(m_content);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setContentsMargins(0, Theme::metrics().spacing.xxxl, 0, 0);
    auto *spinner = new Spinner(loading);
    spinner->setExtent(16);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    loadingColumn->addStretch(1);
    m_content->addWidget(loading);

    EmptyState::Content empty;
    empty.symbol = Icon::ClockBadgeCheckmark;
    empty.title = QStringLiteral("No scheduled tasks");
    empty.message = QStringLiteral("Set up recurring research and review every proposed change before it reaches App Store Connect.");
    empty.actionTitle = QStringLiteral("Create your first task");
    empty.action = [this] { m_store->createFirstTask(); };
    m_empty = new EmptyState(std::move(empty), m_content);
    m_content->addWidget(m_empty);

    m_tasks = new QWidget(m_content);
    auto *split = new QHBoxLayout(m_tasks);
    split->setContentsMargins(0, Theme::metrics().spacing.xl, 0, 0);
    split->setSpacing(Theme::metrics().spacing.m);
    m_listScroll = hiddenBarsScroll(m_tasks);
    m_listScroll->setObjectName(QStringLiteral("taskList"));
    m_divider = new TaskRule(Qt::Vertical, 1.0, m_tasks);
    m_detailScroll = hiddenBarsScroll(m_tasks);
    m_detailScroll->setObjectName(QStringLiteral("taskDetail"));
    split->addWidget(m_listScroll);
    split->addWidget(m_divider);
    // Only the detail pane has a stretch factor, so it takes the width the list and the divider
    // leave.
    split->addWidget(m_detailScroll, 1);
    m_content->addWidget(m_tasks);
    page->addSpacing(0);
    page->addWidget(m_content, 1);
}

void ScheduledTasksView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The list and detail contents have their own background filling switched off, so this fill is
    // what appears behind them.
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

void ScheduledTasksView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Paired with stop() in hideEvent(): the engine is polled only between the two.
    m_store->start();
}

void ScheduledTasksView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_store->stop();
}

void ScheduledTasksView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the content depends on the width. The keys hold whether the layout is compact, not the
    // width itself, so dragging the window edge rebuilds panes only when it crosses that boundary;
    // otherwise just the list's width changes.
    renderContent();
}

void ScheduledTasksView::openSettings()
{
    // The state is tested first because the page does not own it; without it the window is still
    // brought forward.
    if (m_state)
        m_state->navigation().setRoute(Route(Route::Settings));
    if (QWidget *window = this->window()) {
        window->raise();
        window->activateWindow();
    }
}

// The single slot for the store's `changed`. It takes no account of what changed, so each part
// must be cheap, or skip its own work, when nothing did.
void ScheduledTasksView::render()
{
    renderHeader();
    renderContent();
    renderPresentations();
}

// Sets each header widget afresh on every call, without a key: these widgets are kept, so neither
// focus nor scroll position is at stake.
void ScheduledTasksView::renderHeader()
{
    const ScheduledTasksStore &store = *m_store;
    const int reviews = store.reviewCount();
    m_reviewPill->setVisible(reviews >= 1);
    m_reviewPill->setText(reviewPillText(reviews));
    // Spells the count out for screen readers, with the verb agreeing: 1 gives "1 task needs
    // review", 3 gives "3 tasks need review".
    m_reviewPill->setAccessibleName(QString::number(reviews) +
                                    (reviews == 1 ? QStringLiteral(" task needs") : QStringLiteral(" tasks need")) +
                                    QStringLiteral(" review"));

    const bool on = store.backgroundOn();
    const bool available = store.backgroundAvailable();
    // Being on is tested before availability, so a running agent reads as on even in a build that
    // could not register it. The tooltip below tests availability first and explains the
    // limitation in that case.
    const QString state = on ? QStringLiteral("Background tasks on")
                             : (available ? QStringLiteral("Background tasks off") : QStringLiteral("Background tasks unavailable"));
    // The cast relies on build() having put a TaskDot in this member; a different widget there
    // would make it undefined behaviour.
    static_cast<TaskDot *>(m_backgroundDot)->setColor(on ? Theme::success : Theme::muted, on ? 1.0 : 0.7);
    m_backgroundButton->setText(state);
    m_backgroundButton->setEnabled(!store.switchingBackground());
    m_backgroundButton->setToolTip(available ? (on ? QStringLiteral("Turn off background tasks.")
                                                   : QStringLiteral("Turn on background tasks so schedules can run while the app is closed."))
                                             : QStringLiteral("Background tasks run from the installed app. Open Settings → Sync for details."));
    m_backgroundButton->setAccessibleName(state + QStringLiteral(". Turn background tasks ") +
                                          (on ? QStringLiteral("off") : QStringLiteral("on")) + QStringLiteral("."));

    const bool notifying = store.notificationsEnabled();
    m_notificationsButton->setText(notifying ? QStringLiteral("Notifications on") : QStringLiteral("Notifications off"));
    m_notificationsButton->setToolTip(notifying ? QStringLiteral("Notifications are on. Open notification settings.")
                                                : QStringLiteral("Get notified when a run needs approval or finishes."));
    m_notificationsButton->setAccessibleName(QStringLiteral("Notifications ") + (notifying ? QStringLiteral("on") : QStringLiteral("off")));

    const QString next = store.nextRunStatusText();
    const std::optional<JSONValue> nextTask = store.nextRunWorkflow();
    // Both widgets receive the text below, but visibility follows the task: a status such as "All
    // tasks paused" has no task to open and so must not look clickable.
    m_nextRunButton->setVisible(nextTask.has_value());
    m_nextRunText->setVisible(!nextTask);
    m_nextRunButton->setText(next);
    m_nextRunText->setText(next);
    if (nextTask) {
        m_nextRunButton->setAccessibleName(next + QStringLiteral(". Open ") +
                                           WorkflowRecord::text(*nextTask, QStringLiteral("name")).value_or(QStringLiteral("task")) +
                                           QStringLiteral("."));
    }

    // Depends only on whether the agent is on; availability changes the wording and what the
    // button does, not whether the banner appears.
    m_backgroundBanner->setVisible(!on);
    m_bannerText->setText(available ? QStringLiteral("Background tasks are off. Scheduled runs only happen while Orvane is open.")
                                    : QStringLiteral("Background tasks run from the installed app. This build can't register the background agent."));
    m_bannerButton->setText(available ? QStringLiteral("Turn on") : QStringLiteral("Settings"));
    m_bannerButton->setEnabled(!store.switchingBackground());

    // Reached on each redraw while the store holds an error, so the same failure is posted again
    // and again. The occurrence goes with it so that a repeat can be told from a new failure with
    // the same text.
    if (const auto &error = store.error()) {
        if (error->title)
            m_banner.post(*error->title, error->text, error->occurrence);
        else
            m_banner.post(error->text, error->occurrence);
    }
}

// Chooses the stack page, arranges list and detail for the width, then rebuilds whichever pane's
// key has changed. Called for store changes and for resizes alike, so it must stay cheap to
// repeat.
void ScheduledTasksView::renderContent()
{
    const ScheduledTasksStore &store = *m_store;
    // Tested before the list, which is also empty until the first load; the other order would
    // offer to create a first task while the tasks are still being read.
    if (!store.loaded()) {
        m_content->setCurrentIndex(0);
        return;
    }
    // The early returns leave both keys and the built panes alone, so coming back to the same
    // tasks shows the existing widgets again.
    if (store.workflows().empty()) {
        m_content->setCurrentIndex(1);
        return;
    }
    m_content->setCurrentIndex(2);

    const int width = this->width();
    const bool compact = isCompact(width);
    const std::optional<JSONValue> current = store.current();
    // A wide page shows both panes. A compact one shows exactly one: the detail if it was asked
    // for and a task is selected, else the list. If the selected task disappears, the list
    // therefore comes back by itself.
    const bool showDetail = !compact || (store.compactDetail() && current);
    const bool showList = !compact || !showDetail;
    m_listScroll->setVisible(showList);
    m_divider->setVisible(!compact);
    m_detailScroll->setVisible(showDetail);
    // setFixedWidth() in the wide layout sets both the minimum and the maximum, so both must be
    // lifted here or the list would stay a narrow strip on a compact page.
    if (compact)
        m_listScroll->setMaximumWidth(QWIDGETSIZE_MAX), m_listScroll->setMinimumWidth(0);
    else
        m_listScroll->setFixedWidth(int(listWidth(width)));

    // Rebuilt only when what they show has changed: a poll that finds nothing new costs nothing.
    const auto keyOf = [](std::initializer_list<JSONValue> parts) { return JSONValue(JSONValue::Array(parts)).serialize(); };
    // The list's key is what its rows show, not the records: a poll that only moves a next run
    // within the day a row names leaves the rows as they are.
    const std::vector<JSONValue> &ordered = store.orderedWorkflows();
    // The rows go in as an ordered array, so a change of order alone also changes the key.
    JSONValue::Array rows;
    rows.reserve(ordered.size());
    for (const JSONValue &task : ordered)
        rows.push_back(JSONValue(JSONValue::Array{JSONValue(WorkflowRecord::id(task)), JSONValue(taskName(task)),
                                                  JSONValue(int(scheduledTaskStatusOfTask(task))),
                                                  JSONValue(WorkflowRecord::isEnabled(task)),
                                                  JSONValue(store.nextText(task))}));
    // `busy` belongs in the key because the row switches are disabled while a write runs: its
    // start and its end each need new rows.
    const QByteArray listKey = keyOf({JSONValue(std::move(rows)), JSONValue(store.selected().value_or(QString())),
                                      JSONValue(store.busy()), JSONValue(compact), JSONValue(store.switchesEnded())});
    if (listKey != m_listKey) {
        // Must be read before setWidget() below, which deletes the old list along with whatever in
        // it has the focus.
        QWidget *focus = QApplication::focusWidget();
        const bool hadFocus = m_listScroll->widget() && m_listScroll->widget()->isAncestorOf(focus);
        // A switch keeps the focus it had through the rebuilds its change makes; while it is
        // disabled (the change runs) the focus waits on its row.
        if (hadFocus) {
            auto *row = qobject_cast<TaskRow *>(focus);
            auto *holder = focus ? qobject_cast<TaskRow *>(focus->parentWidget()) : nullptr;
            // True in two cases: the focus is on the switch itself, or on the row that an earlier
            // rebuild chose to hold it for the switch. Had the user moved to another row
            // meanwhile, neither matches and the switch loses its claim.
            m_switchFocused = (row && row == m_switchParkedOn) || (holder && holder->toggle() == focus);
        }
        // It points at a row of the list about to be deleted, so it is cleared first and set again
        // only if a new row takes the role.
        m_switchParkedOn = nullptr;
        m_listKey = listKey;
        m_listScroll->setWidget(taskList(ordered));
        // The scroll area fills what it holds; the page's background shows through instead.
        m_listScroll->widget()->setAutoFillBackground(false);
        if (hadFocus && store.focusedTask()) {
            for (TaskRow *row : m_listScroll->widget()->findChildren<TaskRow *>()) {
                if (row->id() != *store.focusedTask())
                    continue;
                // Pressing a switch by keyboard goes through here twice. When the write begins the
                // new switch is disabled, so its row takes the focus and is remembered; when the
                // write ends the next rebuild recognises that row and passes the focus to the
                // enabled switch.
                if (m_switchFocused && row->toggle() && row->toggle()->isEnabled()) {
                    row->toggle()->setFocus(Qt::TabFocusReason);
                } else {
                    row->setFocus();
                    if (m_switchFocused)
                        m_switchParkedOn = row;
                }
            }
        }
    }
    JSONValue::Array history(store.history().begin(), store.history().end());
    const auto &pending = store.pending();
    // The next run shows only in the header's schedule line: a poll that moved it rewrites that
    // line and keeps the rest of the pane.
    JSONValue shownTask = current.value_or(JSONValue());
    // Removed from a copy used only for the key; the pane below is still built from `current`,
    // which keeps the field.
    if (shownTask.contains(QStringLiteral("next_run_at"))) {
        JSONValue::Object record = shownTask.objectValue();
        record.erase(QStringLiteral("next_run_at"));
        shownTask = JSONValue(std::move(record));
    }
    const QString scheduleLine = current ? store.scheduleLine(*current) : QString();
    // Of a proposed change only the id and status count, so other differences in it do not rebuild
    // the pane. Anything new the pane shows has to be added here, or it will stay stale after a
    // poll.
    const QByteArray detailKey = keyOf({std::move(shownTask), JSONValue(std::move(history)),
                                        store.detail().value_or(JSONValue()),
                                        pending ? pending->run : JSONValue(),
                                        JSONValue(pending && pending->change ? pending->change->id + pending->change->status : QString()),
                                        JSONValue(store.busy()), JSONValue(compact)});
    if (detailKey != m_detailKey) {
        m_detailKey = detailKey;
        m_detailScroll->setWidget(detailPane(compact, current));
        m_detailScroll->widget()->setAutoFillBackground(false);
        // The new pane was built from the current task, so only the remembered text is brought up
        // to date.
        m_shownScheduleLine = scheduleLine;
    } else if (scheduleLine != m_shownScheduleLine && m_scheduleLine) {
        // Reached only when the existing pane is kept, so its scroll position and focus survive
        // the new text.
        m_scheduleLine->setText(scheduleLine);
        m_shownScheduleLine = scheduleLine;
    }
}

// Returns a list without a parent; the scroll area takes ownership of it in setWidget(). The
// closing stretch keeps a few rows at the top instead of spreading them over the height.
QWidget *ScheduledTasksView::taskList(const std::vector<JSONValue> &ordered)
{
    QVBoxLayout *rows = nullptr;
    QWidget *list = column(nullptr, 2, &rows, QMargins(0, 0, Theme::metrics().spacing.xs, 0));
    auto *heading = new QHBoxLayout;
    heading->setSpacing(Theme::metrics().spacing.s);
    QFont caps = Fonts::system(Theme::metrics().font.badge, QFont::DemiBold);
    caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    heading->addWidget(new ThemedLabel(QStringLiteral("TASKS"), caps, Theme::muted, list));
    heading->addWidget(new ThemedLabel(QString::number(m_store->workflows().size()), caps, Theme::muted, list));
    heading->addStretch(1);
    rows->addLayout(heading);
    rows->addSpacing(Theme::metrics().spacing.s);
    for (const JSONValue &task : ordered)
        rows->addWidget(taskRow(task));
    rows->addStretch(1);
    return list;
}

// What a row shows must match the fields in the list key of renderContent(): id, name, status,
// enabled and next text. A value drawn here but missing there would not be updated until something
// else changed.
QWidget *ScheduledTasksView::taskRow(const JSONValue &task)
{
    const QString id = WorkflowRecord::id(task);
    const QString name = taskName(task);
    const ScheduledTaskStatus status = scheduledTaskStatusOfTask(task);
    const bool on = WorkflowRecord::isEnabled(task);
    const QString nextText = m_store->nextText(task);

    // Created without a parent; it gets one when taskList() adds it to the list's layout.
    auto *row = new TaskRow(*m_store, id, nullptr);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(Theme::metrics().spacing.ml, Theme::metrics().spacing.m, Theme::metrics().spacing.ml,
                             Theme::metrics().spacing.m);
    line->setSpacing(Theme::metrics().spacing.ml);
    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, Theme::metrics().spacing.xs, 0, 0);
    dotColumn->addWidget(new TaskStatusDotView(TaskStatusDot{status, std::nullopt}, row));
    dotColumn->addStretch(1);
    line->addLayout(dotColumn);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::metrics().spacing.xxs);
    auto *title = textLabel(name, TextRole::body, Theme::foreground, row, QFont::DemiBold);
    title->setMinimumWidth(0);
    // Ignoring the width hint lets a long name be squeezed into the list's width instead of
    // pushing the row, and the switch at its end, wider.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMaximumLines(1);
    texts->addWidget(title);
    // Made from the same status as the dot drawn above, so the label's colour follows the same
    // tone.
    const TaskStatusDot dot{status, std::nullopt};
    const QString label = status == ScheduledTaskStatus::NeedsReview ? QStringLiteral("Needs review") : runStatusText(status);
    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(Theme::metrics().spacing.xs);
    statusLine->addWidget(textLabel(label, TextRole::caption, taskToneColor(dot.tone()), row,
                                    status == ScheduledTaskStatus::NotRun ? QFont::Normal : QFont::Medium));
    statusLine->addWidget(textLabel(QStringLiteral("·"), TextRole::caption, Theme::muted, row));
    auto *next = textLabel(nextText, TextRole::caption, Theme::muted, row);
    next->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLine->addWidget(next, 1);
    texts->addLayout(statusLine);
    line->addLayout(texts, 1);

    // Given its position in the constructor, before `toggled` is connected, so drawing a row that
    // is on does not send a change to the engine.
    auto *toggle = new SettingSwitch(QString(), on, row);
    toggle->setEnabled(!m_store->busy());
    toggle->setToolTip(on ? QStringLiteral("Pause this task") : QStringLiteral("Resume this task"));
    toggle->setAccessibleName((on ? QStringLiteral("Pause ") : QStringLiteral("Resume ")) + name);
    // Makes the switch known to the row, so that renderContent() can find it again through
    // toggle() when it restores the focus.
    row->setSwitch(toggle);
    // The row is the connection's context, so the handler goes away with the row at the next
    // rebuild. The id and record are captured by copy because the reference passed in may not
    // outlive this call.
    connect(toggle, &QAbstractButton::toggled, row, [this, id, task](bool wanted) {
        // The record as the page now holds it: the row outlives polls that changed nothing it shows.
        JSONValue latest = task;
        // If the task is no longer listed, the loop finds nothing and the record captured when the
        // row was drawn is sent instead.
        for (const JSONValue &record : m_store->workflows()) {
            if (WorkflowRecord::id(record) == id) {
                latest = record;
                break;
            }
        }
        m_store->switchTask(std::move(latest), wanted);
    });
    line->addWidget(toggle, 0, Qt::AlignVCenter);

    // Reads the row as one phrase of name, status and next run; the switch has its own name, which
    // says what pressing it would do.
    row->setAccessibleName(name + QStringLiteral(", ") + label + QStringLiteral(", ") + nextText);
    return row;
}

} // namespace Orvane
