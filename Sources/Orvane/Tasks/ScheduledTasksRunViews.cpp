/*
 * Builds the Qt widgets that show scheduled task runs: a status dot, a clickable row, the detail
 * of a single run, and two dialogs around that detail. Runs arrive as JSON values, and a section
 * is drawn where its member is present and has the expected type. The detail widget reads its run
 * once, in its constructor, so showing another run means building a new widget. In the history
 * sheet a row click goes to open, which passes the run's id to the detail store; the store's
 * changed signal leads to render, which rebuilds the scroll content from the store's state.
 */
#include "Tasks/ScheduledTasksRunViews.h"

#include "Errors/UserFacingError.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Icons.h"
#include "Kit/NoticeBanner.h"
#include "Kit/SettingDivider.h"
#include "Kit/Spinner.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Support/Completion.h"
#include "Tasks/RunDetailStore.h"
#include "Tasks/TaskToneColor.h"
#include "Workflows/ScheduledTaskRunSummary.h"
#include "Workflows/TaskDates.h"
#include "Workflows/WorkflowRecord.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Keeps the theme's colour pair instead of a finished colour and looks it up on each paint, so a
// theme change needs a repaint and no new icon.
class IconView final : public QWidget {
public:
    IconView(Icon icon, int extent, ColorPair color, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_extent(extent), m_color(color)
    {
        setFixedSize(extent, extent);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Icons::paint(painter, m_icon, rect(), m_extent, Theme::shared().color(m_color));
    }

private:
    Icon m_icon;
    int m_extent;
    ColorPair m_color;
};

// A card on the surface colour with rounded corners.
class SurfaceCard final : public QFrame {
public:
    explicit SurfaceCard(QWidget *parent) : QFrame(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().color(Theme::surface));
        painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.card, Theme::metrics().radius.card);
    }
};

// A collapsed-at-first section: a disclosure button over its content.
QWidget *disclosure(const QString &title, QWidget *content, QWidget *parent)
{
    // The box is the unit callers place in a layout. It owns both the button and the content, so
    // deleting it removes the whole section.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.s);
    auto *toggle = new HButton(title, HButton::Kind::Ghost, box);
    toggle->setCheckable(true);
    toggle->setSymbol(Icon::ChevronRight);
    toggle->setLabelColor(Theme::secondary);
    toggle->setControlSize(ControlSize::Small);
    column->addWidget(toggle, 0, Qt::AlignLeft);
    // Callers may pass content without a parent; from here the box owns it.
    content->setParent(box);
    // An explicit hide is needed because Qt shows a parent's children along with it unless they
    // were hidden on purpose. The button starts unchecked, so both begin in the closed state.
    content->hide();
    column->addWidget(content);
    // The box is the connection's context, so the connection ends with it. Both captured pointers
    // are children of the box and stay valid for that long.
    QObject::connect(toggle, &QAbstractButton::toggled, box, [toggle, content](bool open) {
        toggle->setSymbol(open ? Icon::ChevronDown : Icon::ChevronRight);
        content->setVisible(open);
    });
    return box;
}

// Used for raw output: fixed-width so that indentation lines up, wrapped so that long lines don't
// widen the sheet, and selectable so that it can be copied.
QLabel *selectableMono(const QString &value, QWidget *parent)
{
    auto *label = textLabel(value, TextRole::caption, Theme::foreground, parent, QFont::Normal, TextFlow::Wrap);
    label->setFont(Fonts::monospace(Theme::metrics().font.caption));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Leading follows the layout direction, so the text starts on the right in a right-to-left
    // interface. Top keeps short text from floating in the middle of a taller label.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

// Stacks the parts of one step from top to bottom: icon, title and status, then notice, error,
// next attempt and output. Parts without data add no widget. An output of {"title": "A",
// "suggestions": ["x", 3]} gives the title A, one bullet "• x" and a "View output" section holding
// the whole object.
QWidget *stepCard(const JSONValue &step, QWidget *parent)
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *card = new SurfaceCard(parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(Theme::metrics().spacing.card, Theme::metrics().spacing.card,
                               Theme::metrics().spacing.card, Theme::metrics().spacing.card);
    column->setSpacing(metrics.spacing.m);

    const std::optional<QString> status = WorkflowRecord::text(step, QStringLiteral("status"));
    const ColorPair tint = taskToneColor(RunStepPresentation::tone(status));
    auto *header = new QHBoxLayout;
    header->setSpacing(Theme::metrics().spacing.compact);
    // An absent status is an empty optional, which never equals a string, so such a step gets the
    // plain circle just like one that has not succeeded.
    header->addWidget(new IconView(status == QStringLiteral("succeeded") ? Icon::CheckmarkCircleFill : Icon::Circle, 14, tint, card));
    header->addWidget(textLabel(ScheduledTaskRunSummary::stepTitle(WorkflowRecord::stepID(step)), TextRole::body,
                                Theme::foreground, card, QFont::Medium, TextFlow::Wrap),
                      1);
    header->addWidget(textLabel(RunStepPresentation::label(status), TextRole::caption, Theme::secondary, card,
                                QFont::Normal, TextFlow::Wrap));
    column->addLayout(header);

    // Read once here because it feeds two places: the notice near the top and the output block at
    // the end.
    const JSONValue output = step[QStringLiteral("output")];
    if (output.isObject()) {
        if (const auto notice = WorkflowRecord::text(output, QStringLiteral("notice")))
            column->addWidget(
                textLabel(*notice, TextRole::footnote, Theme::secondary, card, QFont::Normal, TextFlow::Wrap));
    }
    // The stored error is raw text, so it is turned into a user-facing message before it is shown.
    if (const auto error = WorkflowRecord::text(step, QStringLiteral("error")))
        column->addWidget(textLabel(UserFacingError::fromRawWithReason(*error).message(), TextRole::footnote, Theme::danger, card,
                                    QFont::Normal, TextFlow::Wrap));
    // The type check comes first so that a null or missing time leaves no "Next attempt" label
    // with nothing to show.
    if (step[QStringLiteral("next_attempt_at")].isString()) {
        column->addWidget(textLabel(QStringLiteral("Next attempt: ") +
                                        TaskDates::full(WorkflowRecord::date(step, QStringLiteral("next_attempt_at"))),
                                    TextRole::caption, Theme::muted, card, QFont::Normal, TextFlow::Wrap));
    }
    // An absent or null output gets no section. An output that is a plain string or an array still
    // gets "View output", but skips the title and suggestions, which need an object.
    if (step.contains(QStringLiteral("output")) && !output.isNull()) {
        if (output.isObject()) {
            if (const auto title = WorkflowRecord::text(output, QStringLiteral("title")))
                column->addWidget(
                    textLabel(*title, TextRole::callout, Theme::foreground, card, QFont::DemiBold, TextFlow::Wrap));
            for (const JSONValue &suggestion : output[QStringLiteral("suggestions")].arrayValue()) {
                // Entries that aren't strings are skipped, which also makes the dereference below
                // valid.
                if (!suggestion.isString())
                    continue;
                auto *line = textLabel(QStringLiteral("• ") + *suggestion.string(), TextRole::footnote,
                                       Theme::foreground, card, QFont::Normal, TextFlow::Wrap);
                line->setTextInteractionFlags(Qt::TextSelectableByMouse);
                column->addWidget(line);
            }
        }
        // The label is made without a parent because disclosure puts it under its own box.
        column->addWidget(disclosure(QStringLiteral("View output"),
                                     selectableMono(ScheduledTaskRunSummary::pretty(output), nullptr), card));
    }
    return card;
}

// Lays out the top band of a sheet: title over subtitle on the left, trailing widgets on the right
// in the order given, and a divider beneath. It appends to the column, so call it before adding
// the sheet's body.
void addSheetHeader(QVBoxLayout *column, QWidget *sheet, ThemedLabel *title, const QString &subtitle,
                    const std::vector<QWidget *> &trailing)
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                               Theme::metrics().spacing.xl);
    header->setSpacing(Theme::metrics().spacing.l);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(Theme::metrics().spacing.xxs);
    lines->addWidget(title);
    lines->addWidget(textLabel(subtitle, TextRole::caption, Theme::muted, sheet, QFont::Normal, TextFlow::Wrap));
    // The stretch gives the text all spare width, which pushes the trailing widgets to the far
    // edge.
    header->addLayout(lines, 1);
    for (QWidget *widget : trailing)
        header->addWidget(widget);
    column->addLayout(header);
    column->addWidget(new SettingDivider(sheet));
}

QScrollArea *sheetScroll(QWidget *sheet)
{
    auto *scroll = new QScrollArea(sheet);
    // The content follows the viewport's width, so wrapped labels reflow when the sheet is resized
    // instead of running off sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An unfilled viewport lets the sheet's own themed background show through.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// Adds margins around the content and returns a holder without a parent; the scroll area takes
// ownership of it in setWidget.
QWidget *padded(QWidget *content, int horizontal, int vertical)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(horizontal, vertical, horizontal, vertical);
    column->setSpacing(0);
    column->addWidget(content);
    // The scroll area stretches the holder to at least the viewport's height. This stretch takes
    // up the surplus, so short content stays at the top at its natural height.
    column->addStretch(1);
    return holder;
}

// Colours the dialog through its palette, which holds fixed colours, so a repaint alone would keep
// the old ones. The palette is therefore set once now and again on each theme change.
void paintSheetBackground(QDialog *sheet)
{
    sheet->setAutoFillBackground(true);
    const auto apply = [sheet] {
        QPalette palette = sheet->palette();
        palette.setColor(QPalette::Window, Theme::shared().color(Theme::background));
        palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::foreground));
        sheet->setPalette(palette);
    };
    apply();
    // With the sheet as context, the connection goes away when the sheet is destroyed, so the
    // captured pointer isn't used after that.
    QObject::connect(&Theme::shared(), &Theme::changed, sheet, apply);
}

} // namespace

QString runStatusText(ScheduledTaskStatus status)
{
    // There is no default case, so a compiler with switch warnings on can point out a newly added
    // status. NotRun leaves the switch for the final return, which also covers any value outside
    // the listed ones.
    switch (status) {
    case ScheduledTaskStatus::NeedsReview:
        return QStringLiteral("Needs approval");
    case ScheduledTaskStatus::Succeeded:
        return QStringLiteral("Succeeded");
    case ScheduledTaskStatus::Failed:
        return QStringLiteral("Failed");
    case ScheduledTaskStatus::Cancelled:
        return QStringLiteral("Cancelled");
    case ScheduledTaskStatus::Running:
        return QStringLiteral("Running");
    case ScheduledTaskStatus::Measuring:
        return QStringLiteral("Measuring impact");
    case ScheduledTaskStatus::NotRun:
        break;
    }
    return QStringLiteral("Not run yet");
}

TaskStatusDotView::TaskStatusDotView(TaskStatusDot dot, QWidget *parent) : QWidget(parent), m_dot(std::move(dot))
{
    setFixedSize(10, 10);
    // The accessible name is optional: a dot inside a list row has no label, since the row carries
    // its own name.
    if (m_dot.label)
        setAccessibleName(*m_dot.label);
    Theme::repaintOnChange(this);
}

// Draws two circles in the same colour: a faint halo over the full 10 by 10 area, then a core
// inset by 2 on each side, so 6 across. The core must come second to lie on top.
void TaskStatusDotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor color = Theme::shared().color(taskToneColor(m_dot.tone()));
    QColor halo = color;
    // The halo opacity is doubled, so 0.1 is painted as 0.2. Alpha runs from 0 to 1, which means
    // haloOpacity has to stay at or below 0.5.
    halo.setAlphaF(m_dot.haloOpacity() * 2);
    painter.setBrush(halo);
    painter.drawEllipse(QRectF(rect()));
    color.setAlphaF(m_dot.coreOpacity());
    painter.setBrush(color);
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

RunRow::RunRow(std::function<void()> pressed, QWidget *parent) : QWidget(parent), m_pressed(std::move(pressed))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    Theme::repaintOnChange(this);
}

void RunRow::paintEvent(QPaintEvent *)
{
    // Without the pointer over it the row paints nothing, and the sheet's background shows.
    if (!m_hover)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::shared().color(Theme::surfaceSecondary));
    painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.control, Theme::metrics().radius.control);
}

void RunRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Acting on release and checking the position lets a user cancel by dragging off the row
    // first. The call has to stay the last step: in the history sheet it can rebuild the list,
    // which destroys this row.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_pressed)
        m_pressed();
}

void RunRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void RunRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

QString ScheduledRunDetail::headerTime(const JSONValue &run)
{
    // The check is for a string, so a finished_at that is present but null also falls back to
    // created_at.
    const QString member = run[QStringLiteral("finished_at")].isString() ? QStringLiteral("finished_at") : QStringLiteral("created_at");
    return TaskDates::full(WorkflowRecord::date(run, member));
}

// Builds the whole view from the run and keeps no copy of it. The status is worked out once and
// drives the dot, the word, its colour and the review notice, so these agree.
ScheduledRunDetail::ScheduledRunDetail(const JSONValue &run, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.l);

    const ScheduledTaskStatus status = scheduledTaskStatusOfRun(run);
    const QString statusText = runStatusText(status);
    const TaskStatusDot dot{status, QStringLiteral("Status: ") + statusText};
    auto *header = new QHBoxLayout;
    header->setSpacing(Theme::metrics().spacing.compact);
    header->addWidget(new TaskStatusDotView(dot, this));
    auto *word =
        textLabel(statusText, TextRole::footnote, taskToneColor(dot.tone()), this, QFont::Medium, TextFlow::Wrap);
    // Turns off the wrapping that textLabel was asked for, keeping the status on one line beside
    // the time.
    word->setWordWrap(false);
    header->addWidget(word);
    header->addStretch(1);
    auto *time = textLabel(headerTime(run), TextRole::caption, Theme::muted, this, QFont::Normal, TextFlow::Wrap);
    time->setWordWrap(false);
    header->addWidget(time);
    column->addLayout(header);

    if (status == ScheduledTaskStatus::NeedsReview) {
        column->addWidget(new NoticeBanner(Icon::HandRaised,
                                           QStringLiteral("This run is waiting for your review. Nothing is sent to App Store "
                                                          "Connect until you click Apply on the change card."),
                                           Theme::warning, this));
    }
    for (const JSONValue &step : run[QStringLiteral("steps")].arrayValue())
        column->addWidget(stepCard(step, this));

    const JSONValue::Array logs = run[QStringLiteral("logs")].arrayValue();
    if (!logs.empty()) {
        QStringList lines;
        for (const JSONValue &entry : logs) {
            // Each line is the time, two spaces and the message. An entry without a message still
            // gives a line with its time, so no entry drops out of the log.
            lines.append(TaskDates::full(WorkflowRecord::date(entry, QStringLiteral("ts"))) + QStringLiteral("  ") +
                         WorkflowRecord::text(entry, QStringLiteral("message")).value_or(QString()));
        }
        // Has no parent yet, as disclosure adopts it below.
        auto *log = textLabel(lines.join(QLatin1Char('\n')), TextRole::caption, Theme::foreground, nullptr,
                              QFont::Normal, TextFlow::Wrap);
        log->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(disclosure(QStringLiteral("Step log"), log, this));
    }
}

RunSheet::RunSheet(RunSheetItem item, QWidget *parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    resize(640, 600);
    paintSheetBackground(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Secondary, this);
    // Done closes the dialog through reject, the same path the Escape key takes in a QDialog.
    connect(done, &QAbstractButton::clicked, this, &QDialog::reject);
    // The subtitle is the creation time, while the detail below shows the finish time where there
    // is one, so the two can differ for the same run.
    addSheetHeader(column, this,
                   textLabel(QStringLiteral("Run detail"), TextRole::callout, Theme::foreground, this, QFont::DemiBold,
                             TextFlow::Wrap),
                   TaskDates::full(WorkflowRecord::date(item.value, QStringLiteral("created_at"))), {done});
    QScrollArea *scroll = sheetScroll(this);
    scroll->setWidget(padded(new ScheduledRunDetail(item.value), 16, 16));
    // Has to follow setWidget, which turns background filling on for the widget it is given. Set
    // earlier, it would be undone and the sheet's colour covered.
    scroll->widget()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    toastHost(this);
}

QString RunHistorySheet::runLabel(const JSONValue &run)
{
    return runStatusText(scheduledTaskStatusOfRun(run));
}

// The runs are a copy taken when the sheet opens and aren't changed afterwards. The store is a
// child of the sheet and is destroyed with it. The now function may be empty, in which case render
// uses the system clock.
RunHistorySheet::RunHistorySheet(EngineRequests::SenderRef engine, JSONValue workflow, std::vector<JSONValue> runs,
                                 std::function<QDateTime()> now, QWidget *parent)
    : QDialog(parent), m_detail(new RunDetailStore(std::move(engine), this)), m_workflow(std::move(workflow)),
      m_runs(std::move(runs)), m_now(std::move(now))
{
    connect(m_detail, &RunDetailStore::changed, this, &RunHistorySheet::render);
    setWindowModality(Qt::WindowModal);
    resize(680, 640);
    paintSheetBackground(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = textLabel(QStringLiteral("Run history"), TextRole::callout, Theme::foreground, this, QFont::DemiBold,
                        TextFlow::Wrap);
    // Shares the header with Done in both modes; render shows it in detail mode and hides it in
    // the list.
    m_back = new HButton(QStringLiteral("All runs"), HButton::Kind::Ghost, this);
    m_back->setSymbol(Icon::ChevronLeft);
    connect(m_back, &QAbstractButton::clicked, this, &RunHistorySheet::showList);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Secondary, this);
    connect(done, &QAbstractButton::clicked, this, &QDialog::reject);
    addSheetHeader(column, this, m_title,
                   WorkflowRecord::text(m_workflow, QStringLiteral("name")).value_or(QStringLiteral("Scheduled task")),
                   {m_back, done});
    m_errorLabel = textLabel(QString(), TextRole::footnote, Theme::danger, this, QFont::Normal, TextFlow::Wrap);
    m_errorLabel->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                                     Theme::metrics().spacing.xl, Theme::metrics().spacing.xl);
    column->addWidget(m_errorLabel);
    m_scroll = sheetScroll(this);
    column->addWidget(m_scroll, 1);
    // Draws the first list. It must come after the title, back button, error label and scroll area
    // exist, because render uses all four without checking them.
    render();
    toastHost(this);
}

void RunHistorySheet::showList()
{
    // Close before rendering: render takes the selection from the store, so the reverse order
    // would draw the old run again.
    m_detail->close();
    render();
}

std::optional<QString> RunHistorySheet::loadingID() const { return m_detail->loadingID(); }

std::optional<QString> RunHistorySheet::error() const { return m_detail->error(); }

// Starts a read and returns its completion so that a caller can wait for it. A run without a text
// id can't be looked up, so it returns an already finished completion and leaves the sheet as it
// was.
Completion<> RunHistorySheet::open(JSONValue run)
{
    const std::optional<QString> id = WorkflowRecord::text(run, QStringLiteral("id"));
    if (!id)
        return Completion<>::done();
    const Completion<> reading = m_detail->open(*id);
    // Redraws at once, so that what the store already reports, such as the id being loaded,
    // appears without waiting for its next signal.
    render();
    return reading;
}

// Redraws the sheet from the store and can be called at any time after construction. The store
// decides the mode: with a run it shows the detail, without one the list. The scroll area deletes
// its previous content on each setWidget, so pointers to rows or detail widgets must not be kept
// between calls.
void RunHistorySheet::render()
{
    const ThemeMetrics &metrics = Theme::metrics();
    if (const std::optional<JSONValue> &run = m_detail->run())
        m_selected = RunSheetItem::of(*run);
    else
        m_selected.reset();
    m_title->setText(m_selected ? QStringLiteral("Run detail") : QStringLiteral("Run history"));
    m_back->setVisible(m_selected.has_value());
    const std::optional<QString> error = m_detail->error();
    // The error label sits above the scroll area, so it appears in both modes. When hidden it
    // takes no room in the layout.
    m_errorLabel->setVisible(error.has_value());
    if (error)
        m_errorLabel->setText(UserFacingError::fromRawWithReason(*error).message());

    if (m_selected) {
        m_scroll->setWidget(padded(new ScheduledRunDetail(m_selected->value), 16, 16));
        m_scroll->widget()->setAutoFillBackground(false);
        return;
    }
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Taken once for the whole list so that every row's date is worded relative to the same
    // moment.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    // Rows keep the order of m_runs. With no runs the list is simply empty.
    for (const JSONValue &run : m_runs) {
        const ScheduledTaskStatus status = scheduledTaskStatusOfRun(run);
        const QString date = TaskDates::runDate(WorkflowRecord::date(run, QStringLiteral("created_at")), now);
        // The row's handler holds a guarded pointer, which turns null if the sheet is destroyed,
        // and its own copy of the run, so it doesn't depend on m_runs.
        QPointer<RunHistorySheet> self(this);
        auto *row = new RunRow([self, run] {
            if (self)
                self->open(run);
        }, list);
        row->setFixedHeight(36);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Joins status and date, for example "Failed, " followed by the date, so assistive tools
        // get the row as one phrase.
        row->setAccessibleName(runLabel(run) + QStringLiteral(", ") + date);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(metrics.spacing.xs, 0, metrics.spacing.xs, 0);
        line->setSpacing(Theme::metrics().spacing.m);
        line->addWidget(new TaskStatusDotView(TaskStatusDot{status, std::nullopt}, row));
        auto *word =
            textLabel(runLabel(run), TextRole::footnote, Theme::foreground, row, QFont::Normal, TextFlow::Wrap);
        word->setWordWrap(false);
        line->addWidget(word);
        line->addStretch(1);
        // The spinner takes the place of the date on the row being read. Without a load in
        // progress the optional is empty and each row shows its date.
        if (const std::optional<QString> loading = m_detail->loadingID(); loading && *loading == WorkflowRecord::id(run)) {
            auto *spinner = new Spinner(row);
            spinner->setExtent(12);
            line->addWidget(spinner);
        } else {
            auto *when = textLabel(date, TextRole::caption, Theme::muted, row, QFont::Normal, TextFlow::Wrap);
            when->setWordWrap(false);
            line->addWidget(when);
        }
        line->addWidget(new IconView(Icon::ChevronRight, 10, Theme::muted, row));
        rows->addWidget(row);
        rows->addWidget(new SettingDivider(list));
    }
    m_scroll->setWidget(padded(list, 16, 8));
    // Repeated for the new holder, since setWidget has just switched its background filling on.
    m_scroll->widget()->setAutoFillBackground(false);
}

} // namespace Orvane
