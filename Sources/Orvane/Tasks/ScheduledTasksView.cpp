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
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"
#include "State/BackgroundSync.h"
#include "State/Route.h"
#include "Support/Completion.h"
#include "Tasks/ScheduledTasksRunViews.h"
#include "Tasks/TaskToneColor.h"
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

namespace {

ThemedLabel *text(const QString &value, qreal size, ColorPair color, QWidget *parent = nullptr,
                  QFont::Weight weight = QFont::Normal, bool wraps = true)
{
    auto *label = new ThemedLabel(value, Fonts::system(size, weight), color, parent);
    label->setWordWrap(wraps);
    return label;
}

QString taskName(const JSONValue &task)
{
    return WorkflowRecord::text(task, QStringLiteral("name")).value_or(QStringLiteral("Scheduled task"));
}

// A rounded card: filled or not, with an outline of a colour at an opacity.
class Card final : public QWidget {
public:
    Card(std::optional<ColorPair> fill, ColorPair outline, double outlineOpacity, double radius, QWidget *parent = nullptr)
        : QWidget(parent), m_fill(fill), m_outline(outline), m_opacity(outlineOpacity), m_radius(radius)
    {
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor line = Theme::shared().color(m_outline);
        line.setAlphaF(m_opacity);
        painter.setPen(QPen(line, 1));
        painter.setBrush(m_fill ? QBrush(Theme::shared().color(*m_fill)) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    std::optional<ColorPair> m_fill;
    ColorPair m_outline;
    double m_opacity;
    double m_radius;
};

// A line of the border colour, as thin as given.
class Rule final : public QWidget {
public:
    Rule(Qt::Orientation orientation, double opacity = 1.0, QWidget *parent = nullptr)
        : QWidget(parent), m_opacity(opacity)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = Theme::shared().color(Theme::border);
        color.setAlphaF(m_opacity);
        painter.fillRect(rect(), color);
    }

private:
    double m_opacity;
};

class Glyph final : public QWidget {
public:
    Glyph(Icon icon, int extent, ColorPair color, QWidget *parent = nullptr)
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

class Dot final : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); Theme::repaintOnChange(this); }
    void setColor(ColorPair color, double opacity)
    {
        m_color = color;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = Theme::shared().color(m_color);
        color.setAlphaF(m_opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    ColorPair m_color = Theme::muted;
    double m_opacity = 1.0;
};

// One row of the task list: selection and hover drawn behind it, keys and focus for the list.
class TaskRow final : public QWidget {
public:
    TaskRow(ScheduledTasksStore &store, QString id, QWidget *parent) : QWidget(parent), m_store(&store), m_id(std::move(id))
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        Theme::repaintOnChange(this);
    }
    const QString &id() const { return m_id; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = m_store->selected() == m_id;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (selected) {
            QColor outline = Theme::shared().color(Theme::accent);
            outline.setAlphaF(0.18);
            painter.setPen(QPen(outline, 1));
            painter.setBrush(Theme::shared().color(Theme::accentSubtle));
            painter.drawRoundedRect(box, 8, 8);
        } else if (m_hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::shared().color(Theme::surfaceSecondary));
            painter.drawRoundedRect(box, 8, 8);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        m_store->select(m_id, true);
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hovered = true;
        m_store->setHoveredTask(m_id);
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hovered = false;
        if (m_store->hoveredTask() == m_id)
            m_store->setHoveredTask(std::nullopt);
        update();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        if (m_store->selected() != m_id)
            m_store->focusTask(m_id);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
            m_store->stepSelection(-1);
            return;
        case Qt::Key_Down:
            m_store->stepSelection(+1);
            return;
        case Qt::Key_Left:
            m_store->setCompactDetail(false);
            return;
        case Qt::Key_Right:
            m_store->setCompactDetail(true);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            m_store->select(m_id, true);
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    ScheduledTasksStore *m_store;
    QString m_id;
    bool m_hovered = false;
};

// The circle of a timeline step and the line that runs down to the next one.
class TimelineMarker final : public QWidget {
public:
    TimelineMarker(std::optional<Icon> icon, bool yours, bool last, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_yours(yours), m_last(last)
    {
        setFixedWidth(30);
        setMinimumHeight(30);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::shared();
        if (!m_last)
            painter.fillRect(QRectF(14, 30, 2, std::max(0, height() - 33)), theme.color(Theme::border));
        const QRectF circle(0.5, 0.5, 29, 29);
        painter.setPen(m_yours ? QPen(Qt::NoPen) : QPen(theme.color(Theme::border), 1));
        painter.setBrush(theme.color(m_yours ? Theme::accent : Theme::surfaceSecondary));
        painter.drawEllipse(circle);
        if (m_icon)
            Icons::paint(painter, *m_icon, circle, 14, theme.color(m_yours ? Theme::background : Theme::secondary));
    }

private:
    std::optional<Icon> m_icon;
    bool m_yours;
    bool m_last;
};

QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layout, QMargins margins = {})
{
    auto *widget = new QWidget(parent);
    auto *box = new QVBoxLayout(widget);
    box->setContentsMargins(margins);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

QScrollArea *hiddenBarsScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

HButton *plainButton(const QString &title, ColorPair color, QWidget *parent)
{
    auto *button = new HButton(title, HButton::Kind::Ghost, parent);
    button->setLabelColor(color);
    button->setControlSize(ControlSize::Small);
    return button;
}

QString reviewPillText(int count)
{
    return count == 1 ? QStringLiteral("1 needs review") : QString::number(count) + QStringLiteral(" need review");
}

} // namespace

double ScheduledTasksView::listWidth(int pageWidth)
{
    return std::min(std::max((pageWidth - 48) * 0.35, 260.0), 420.0);
}

ScheduledTasksView::ScheduledTasksView(AppState &state, QWidget *parent)
    : ScheduledTasksView(state, new ScheduledTasksStore(state), parent)
{
}

ScheduledTasksView::ScheduledTasksView(AppState &state, ScheduledTasksStore *store, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(store)
{
    m_store->setParent(this);
    Theme::repaintOnChange(this);
    build();
    connect(m_store, &ScheduledTasksStore::changed, this, &ScheduledTasksView::render);
    // While the review sheet is up, every change of a proposal reloads the page.
    connect(&m_store->changes(), &ChangeStore::changed, this, [this] {
        if (!m_watchedChanges || m_presented != QStringLiteral("review"))
            return;
        if (*m_watchedChanges == m_store->changes().changes())
            return;
        m_watchedChanges = m_store->changes().changes();
        Async::detach(m_store->refresh());
    });
    render();
}

void ScheduledTasksView::build()
{
    const ThemeMetrics &metrics = Theme::metrics();
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(0);

    // Title row.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(text(QStringLiteral("Scheduled Tasks"), 22, Theme::foreground, this, QFont::DemiBold, false));
    titles->addWidget(text(QStringLiteral("Recurring research. You approve every change."), metrics.font.body, Theme::secondary,
                           this, QFont::Normal, false));
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    auto *trailing = new QHBoxLayout;
    trailing->setContentsMargins(0, 3, 0, 0);
    trailing->setSpacing(8);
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
    titleRow->setAlignment(trailing, Qt::AlignTop);
    page->addLayout(titleRow);
    page->addSpacing(14);

    // Status row.
    auto *status = new QHBoxLayout;
    status->setSpacing(14);
    m_backgroundButton = new HButton(QString(), HButton::Kind::Ghost, this);
    m_backgroundButton->setObjectName(QStringLiteral("backgroundToggle"));
    m_backgroundButton->setControlSize(ControlSize::Small);
    m_backgroundButton->setLabelColor(Theme::secondary);
    auto *backgroundItem = new QHBoxLayout;
    backgroundItem->setSpacing(0);
    m_backgroundDot = new Dot(this);
    backgroundItem->addWidget(m_backgroundDot);
    backgroundItem->addWidget(m_backgroundButton);
    status->addLayout(backgroundItem);
    connect(m_backgroundButton, &QAbstractButton::clicked, this, [this] { Async::detach(m_store->toggleBackground()); });
    m_notificationsButton = new HButton(QString(), HButton::Kind::Ghost, this);
    m_notificationsButton->setObjectName(QStringLiteral("notificationsToggle"));
    m_notificationsButton->setSymbol(Icon::Bell);
    m_notificationsButton->setControlSize(ControlSize::Small);
    m_notificationsButton->setLabelColor(Theme::secondary);
    connect(m_notificationsButton, &QAbstractButton::clicked, this, [this] { Async::detach(m_store->notificationAction()); });
    status->addWidget(m_notificationsButton);
    m_nextRunButton = plainButton(QString(), Theme::muted, this);
    m_nextRunButton->setObjectName(QStringLiteral("nextRun"));
    m_nextRunButton->setToolTip(QStringLiteral("Show the task that runs next."));
    connect(m_nextRunButton, &QAbstractButton::clicked, this, [this] {
        if (const auto task = m_store->nextRunWorkflow())
            m_store->select(WorkflowRecord::id(*task), true);
    });
    status->addWidget(m_nextRunButton);
    m_nextRunText = text(QString(), 11.5, Theme::muted, this, QFont::Normal, false);
    status->addWidget(m_nextRunText);
    status->addStretch(1);
    page->addLayout(status);
    page->addSpacing(13);
    page->addWidget(new Rule(Qt::Horizontal, 1.0, this));

    // Background banner.
    m_backgroundBanner = new Card(Theme::surface, Theme::border, 1.0, 10, this);
    m_backgroundBanner->setObjectName(QStringLiteral("backgroundBanner"));
    auto *banner = new QHBoxLayout(m_backgroundBanner);
    banner->setContentsMargins(12, 10, 12, 10);
    banner->setSpacing(8);
    banner->addWidget(new Glyph(Icon::BoltSlash, 14, Theme::muted, m_backgroundBanner));
    m_bannerText = text(QString(), metrics.font.footnote, Theme::secondary, m_backgroundBanner);
    banner->addWidget(m_bannerText, 1);
    m_bannerButton = new HButton(QString(), HButton::Kind::Secondary, m_backgroundBanner);
    m_bannerButton->setControlSize(ControlSize::Small);
    connect(m_bannerButton, &QAbstractButton::clicked, this, [this] {
        if (m_store->backgroundAvailable())
            Async::detach(m_store->toggleBackground());
        else
            openSettings();
    });
    banner->addWidget(m_bannerButton);
    page->addSpacing(12);
    page->addWidget(m_backgroundBanner);

    // Content.
    m_content = new QStackedWidget(this);
    auto *loading = new QWidget(m_content);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setContentsMargins(0, 24, 0, 0);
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
    split->setContentsMargins(0, 16, 0, 0);
    split->setSpacing(8);
    m_listScroll = hiddenBarsScroll(m_tasks);
    m_listScroll->setObjectName(QStringLiteral("taskList"));
    m_divider = new Rule(Qt::Vertical, 1.0, m_tasks);
    m_detailScroll = hiddenBarsScroll(m_tasks);
    m_detailScroll->setObjectName(QStringLiteral("taskDetail"));
    split->addWidget(m_listScroll);
    split->addWidget(m_divider);
    split->addWidget(m_detailScroll, 1);
    m_content->addWidget(m_tasks);
    page->addSpacing(0);
    page->addWidget(m_content, 1);
}

void ScheduledTasksView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

void ScheduledTasksView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    renderContent();
}

void ScheduledTasksView::openSettings()
{
    if (m_state)
        m_state->navigation().setRoute(Route(Route::Settings));
    if (QWidget *window = this->window()) {
        window->raise();
        window->activateWindow();
    }
}

void ScheduledTasksView::render()
{
    renderHeader();
    renderContent();
    renderPresentations();
}

void ScheduledTasksView::renderHeader()
{
    const ScheduledTasksStore &store = *m_store;
    const int reviews = store.reviewCount();
    m_reviewPill->setVisible(reviews >= 1);
    m_reviewPill->setText(reviewPillText(reviews));
    m_reviewPill->setAccessibleName(QString::number(reviews) +
                                    (reviews == 1 ? QStringLiteral(" task needs") : QStringLiteral(" tasks need")) +
                                    QStringLiteral(" review"));

    const bool on = store.backgroundOn();
    const bool available = store.backgroundAvailable();
    const QString state = on ? QStringLiteral("Background tasks on")
                             : (available ? QStringLiteral("Background tasks off") : QStringLiteral("Background tasks unavailable"));
    static_cast<Dot *>(m_backgroundDot)->setColor(on ? Theme::success : Theme::muted, on ? 1.0 : 0.7);
    m_backgroundButton->setText(state);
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
    m_nextRunButton->setVisible(nextTask.has_value());
    m_nextRunText->setVisible(!nextTask);
    m_nextRunButton->setText(next);
    m_nextRunText->setText(next);
    if (nextTask) {
        m_nextRunButton->setAccessibleName(next + QStringLiteral(". Open ") +
                                           WorkflowRecord::text(*nextTask, QStringLiteral("name")).value_or(QStringLiteral("task")) +
                                           QStringLiteral("."));
    }

    m_backgroundBanner->setVisible(!on);
    m_bannerText->setText(available ? QStringLiteral("Background tasks are off. Scheduled runs only happen while Orvane is open.")
                                    : QStringLiteral("Background tasks run from the installed app. This build can't register the background agent."));
    m_bannerButton->setText(available ? QStringLiteral("Turn on") : QStringLiteral("Settings"));

    if (const auto &error = store.error())
        m_banner.post(error->text, error->occurrence);
}

void ScheduledTasksView::renderContent()
{
    const ScheduledTasksStore &store = *m_store;
    if (!store.loaded()) {
        m_content->setCurrentIndex(0);
        return;
    }
    if (store.workflows().empty()) {
        m_content->setCurrentIndex(1);
        return;
    }
    m_content->setCurrentIndex(2);

    const int width = this->width();
    const bool compact = isCompact(width);
    const std::optional<JSONValue> current = store.current();
    const bool showDetail = !compact || (store.compactDetail() && current);
    const bool showList = !compact || !showDetail;
    m_listScroll->setVisible(showList);
    m_divider->setVisible(!compact);
    m_detailScroll->setVisible(showDetail);
    if (compact)
        m_listScroll->setMaximumWidth(QWIDGETSIZE_MAX), m_listScroll->setMinimumWidth(0);
    else
        m_listScroll->setFixedWidth(int(listWidth(width)));

    // Rebuilt only when what they show has changed: a poll that finds nothing new costs nothing.
    const auto keyOf = [](std::initializer_list<JSONValue> parts) { return JSONValue(JSONValue::Array(parts)).serialize(); };
    JSONValue::Array tasks(store.workflows().begin(), store.workflows().end());
    const QByteArray listKey = keyOf({JSONValue(std::move(tasks)), JSONValue(store.selected().value_or(QString())),
                                      JSONValue(store.busy()), JSONValue(compact)});
    if (listKey != m_listKey) {
        const bool hadFocus = m_listScroll->widget() && m_listScroll->widget()->isAncestorOf(QApplication::focusWidget());
        m_listKey = listKey;
        m_listScroll->setWidget(taskList());
        // The scroll area fills what it holds; the page's background shows through instead.
        m_listScroll->widget()->setAutoFillBackground(false);
        if (hadFocus && store.focusedTask()) {
            for (TaskRow *row : m_listScroll->widget()->findChildren<TaskRow *>()) {
                if (row->id() == *store.focusedTask())
                    row->setFocus();
            }
        }
    }
    JSONValue::Array history(store.history().begin(), store.history().end());
    const auto &pending = store.pending();
    const QByteArray detailKey = keyOf({current.value_or(JSONValue()), JSONValue(std::move(history)),
                                        store.detail().value_or(JSONValue()),
                                        pending ? pending->run : JSONValue(),
                                        JSONValue(pending && pending->change ? pending->change->id + pending->change->status : QString()),
                                        JSONValue(store.busy()), JSONValue(compact)});
    if (detailKey != m_detailKey) {
        m_detailKey = detailKey;
        m_detailScroll->setWidget(detailPane(compact, current));
        m_detailScroll->widget()->setAutoFillBackground(false);
    }
}

QWidget *ScheduledTasksView::taskList()
{
    QVBoxLayout *rows = nullptr;
    QWidget *list = column(nullptr, 2, &rows, QMargins(0, 0, 4, 0));
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    QFont caps = Fonts::system(Theme::metrics().font.badge, QFont::DemiBold);
    caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    heading->addWidget(new ThemedLabel(QStringLiteral("TASKS"), caps, Theme::muted, list));
    heading->addWidget(new ThemedLabel(QString::number(m_store->workflows().size()), caps, Theme::muted, list));
    heading->addStretch(1);
    rows->addLayout(heading);
    rows->addSpacing(6);
    for (const JSONValue &task : m_store->orderedWorkflows())
        rows->addWidget(taskRow(task));
    rows->addStretch(1);
    return list;
}

QWidget *ScheduledTasksView::taskRow(const JSONValue &task)
{
    const ThemeMetrics &metrics = Theme::metrics();
    const QString id = WorkflowRecord::id(task);
    const QString name = taskName(task);
    const ScheduledTaskStatus status = scheduledTaskStatusOfTask(task);
    const bool on = WorkflowRecord::isEnabled(task);
    const QString nextText = m_store->nextText(task);

    auto *row = new TaskRow(*m_store, id, nullptr);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(10);
    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 4, 0, 0);
    dotColumn->addWidget(new TaskStatusDotView(TaskStatusDot{status, std::nullopt}, row));
    dotColumn->addStretch(1);
    line->addLayout(dotColumn);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = text(name, metrics.font.body, Theme::foreground, row, QFont::DemiBold, false);
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMaximumLines(1);
    texts->addWidget(title);
    const TaskStatusDot dot{status, std::nullopt};
    const QString label = status == ScheduledTaskStatus::NeedsReview ? QStringLiteral("Needs review") : runStatusText(status);
    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(4);
    statusLine->addWidget(text(label, metrics.font.caption, taskToneColor(dot.tone()), row,
                               status == ScheduledTaskStatus::NotRun ? QFont::Normal : QFont::Medium, false));
    statusLine->addWidget(text(QStringLiteral("·"), metrics.font.caption, Theme::muted, row, QFont::Normal, false));
    auto *next = text(nextText, metrics.font.caption, Theme::muted, row, QFont::Normal, false);
    next->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLine->addWidget(next, 1);
    texts->addLayout(statusLine);
    line->addLayout(texts, 1);

    auto *toggle = new SettingSwitch(QString(), on, row);
    toggle->setEnabled(!m_store->busy());
    toggle->setToolTip(on ? QStringLiteral("Pause this task") : QStringLiteral("Resume this task"));
    toggle->setAccessibleName((on ? QStringLiteral("Pause ") : QStringLiteral("Resume ")) + name);
    toggle->setFocusPolicy(Qt::NoFocus);
    connect(toggle, &QAbstractButton::toggled, row, [this, task](bool wanted) {
        Async::detach([](QPointer<ScheduledTasksView> view, QPointer<ScheduledTasksStore> store, JSONValue task,
                         bool wanted) -> QCoro::Task<> {
            QCoro::Task<> switching = store->switchTask(std::move(task), wanted);
            co_await switching;
            // Drawn anew from the records: a switch whose change failed shows the stored position
            // again, even when nothing else in the list changed meanwhile. Later, as the switch
            // may still be in its own signal.
            if (view) {
                QMetaObject::invokeMethod(
                    view.data(),
                    [view] {
                        view->m_listKey.clear();
                        view->render();
                    },
                    Qt::QueuedConnection);
            }
        }(this, m_store, task, wanted));
    });
    line->addWidget(toggle, 0, Qt::AlignVCenter);

    row->setAccessibleName(name + QStringLiteral(", ") + label + QStringLiteral(", ") + nextText);
    return row;
}

QWidget *ScheduledTasksView::detailPane(bool showsBack, const std::optional<JSONValue> &task)
{
    const ThemeMetrics &metrics = Theme::metrics();
    QVBoxLayout *pane = nullptr;
    QWidget *widget = column(nullptr, 14, &pane, QMargins(showsBack ? 0 : 8, 0, 4, 8));
    if (showsBack) {
        auto *back = plainButton(QStringLiteral("All tasks"), Theme::secondary, widget);
        back->setObjectName(QStringLiteral("allTasks"));
        back->setSymbol(Icon::ChevronLeft);
        connect(back, &QAbstractButton::clicked, this, [this] { m_store->setCompactDetail(false); });
        pane->addWidget(back, 0, Qt::AlignLeft);
    }
    if (!task) {
        pane->addWidget(text(QStringLiteral("Choose a task to see its review, recent runs and history."), metrics.font.body,
                             Theme::secondary, widget));
        pane->addStretch(1);
        return widget;
    }
    pane->addWidget(detailHeader(*task));
    const auto &pending = m_store->pending();
    const bool reviewing =
        pending && ScheduledTaskReview::isVisible(WorkflowRecord::status(pending->run),
                                                  pending->change ? std::optional<QString>(pending->change->status) : std::nullopt);
    const auto add = [&](QWidget *section) {
        if (section)
            pane->addWidget(section);
    };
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
    const ThemeMetrics &metrics = Theme::metrics();
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(text(taskName(task), metrics.font.title3 + 4, Theme::foreground, header, QFont::DemiBold));
    left->addWidget(text(m_store->scheduleLine(task), metrics.font.caption, Theme::muted, header));
    row->addLayout(left, 1);

    const QString id = WorkflowRecord::id(task);
    const bool running = scheduledTaskStatusOfTask(task) == ScheduledTaskStatus::Running;
    QPointer<ScheduledTasksStore> store(m_store);
    auto *runNow = new AsyncButton(QStringLiteral("Run now"), [store, id]() -> QCoro::Task<> {
        if (!store)
            co_return;
        QCoro::Task<> running = store->runNow(id);
        co_await running;
    }, HButton::Kind::Secondary, header);
    runNow->setObjectName(QStringLiteral("runNow"));
    runNow->setSymbol(Icon::PlayFill);
    runNow->setControlSize(ControlSize::Small);
    runNow->setEnabled(!running && !m_store->busy());
    runNow->setToolTip(running ? QStringLiteral("This task is already running.") : QStringLiteral("Run this task now."));
    row->addWidget(runNow, 0, Qt::AlignTop);

    auto *more = new HButton(Icon::Ellipsis, HButton::Kind::Icon, header);
    more->setObjectName(QStringLiteral("moreActions"));
    more->setToolTip(QStringLiteral("Edit, duplicate or delete this task."));
    more->setAccessibleName(QStringLiteral("More actions"));
    auto *menu = new QMenu(more);
    const bool busy = m_store->busy();
    QAction *edit = menu->addAction(QStringLiteral("Edit schedule…"));
    edit->setEnabled(!busy);
    connect(edit, &QAction::triggered, this, [this, task] { m_store->setEditing(task, false); });
    QAction *duplicate = menu->addAction(QStringLiteral("Duplicate"));
    duplicate->setEnabled(!busy);
    connect(duplicate, &QAction::triggered, this, [this, task] { Async::detach(m_store->duplicate(task)); });
    if (const std::optional<QString> runID = m_store->activeRunID(task)) {
        QAction *cancel = menu->addAction(QStringLiteral("Cancel run"));
        cancel->setEnabled(!busy);
        connect(cancel, &QAction::triggered, this, [this, runID] { Async::detach(m_store->cancel(*runID)); });
        menu->addSeparator();
    }
    QAction *remove = menu->addAction(QStringLiteral("Delete…"));
    remove->setEnabled(!busy && !ScheduledTaskCatalog::isBuiltIn(id));
    connect(remove, &QAction::triggered, this, [this, task] { m_store->setDeleteTarget(task); });
    connect(more, &QAbstractButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addWidget(more, 0, Qt::AlignTop);
    return header;
}

QWidget *ScheduledTasksView::timelineCard(const JSONValue &task)
{
    const std::vector<ScheduledTaskTimelineStep> steps =
        ScheduledTaskTimeline::steps(task[QStringLiteral("definition")], m_store->scheduleLabel(task));
    if (steps.empty())
        return nullptr;
    const ThemeMetrics &metrics = Theme::metrics();
    auto *card = new Card(std::nullopt, Theme::border, 1.0, 12);
    card->setObjectName(QStringLiteral("timeline"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(10);
    rows->addWidget(text(QStringLiteral("What happens"), metrics.font.body, Theme::foreground, card, QFont::DemiBold));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const ScheduledTaskTimelineStep &step = steps[index];
        const bool last = index + 1 == steps.size();
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new TimelineMarker(Icons::fromSymbolName(step.symbol), step.isYours, last, card));
        auto *when = text(step.when, metrics.font.caption, Theme::muted, card);
        when->setFixedWidth(96);
        when->setContentsMargins(0, 7, 0, 0);
        row->addWidget(when, 0, Qt::AlignTop);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        words->setContentsMargins(0, 6, 0, last ? 0 : 14);
        words->addWidget(text(step.title, metrics.font.body, Theme::foreground, card, QFont::DemiBold));
        words->addWidget(text(step.detail, metrics.font.footnote, Theme::secondary, card));
        row->addLayout(words, 1);
        lines->addLayout(row);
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
    const ScheduledTaskStatus status = run ? scheduledTaskStatusOfRun(*run) : ScheduledTaskStatus::NotRun;
    auto *card = new Card(Theme::surface, Theme::border, 1.0, 12);
    card->setObjectName(QStringLiteral("lastResult"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 12, 14, 14);
    rows->setSpacing(8);
    auto *header = new QHBoxLayout;
    QFont caps = Fonts::system(metrics.font.badge, QFont::DemiBold);
    caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    header->addWidget(new ThemedLabel(QStringLiteral("LAST RESULT"), caps, Theme::muted, card));
    header->addStretch(1);
    if (run) {
        std::optional<QDateTime> when;
        for (const char *member : {"finished_at", "updated_at", "created_at"}) {
            if ((*run)[member].isString()) {
                when = WorkflowRecord::date(*run, QString::fromLatin1(member));
                break;
            }
        }
        header->addWidget(text(TaskDates::runDate(when, QDateTime::currentDateTime()), metrics.font.caption, Theme::muted,
                               card, QFont::Normal, false));
    }
    rows->addLayout(header);

    const auto body = [&](const QString &value, ColorPair color) {
        auto *label = text(value, metrics.font.footnote, color, card);
        label->setMaximumLines(3);
        return label;
    };
    if (status == ScheduledTaskStatus::Running) {
        auto *line = new QHBoxLayout;
        auto *spinner = new Spinner(card);
        spinner->setExtent(12);
        line->addWidget(spinner);
        line->addWidget(body(QStringLiteral("Running now. Results appear here when the run finishes."), Theme::secondary), 1);
        rows->addLayout(line);
    } else if (status == ScheduledTaskStatus::Failed) {
        const QString raw = ScheduledTaskRunSummary::error(m_store->detail()).value_or(QString());
        rows->addWidget(body(UserFacingError::fromRaw(raw).message(), Theme::danger));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        const QString id = WorkflowRecord::id(task);
        auto *retry = new HButton(QStringLiteral("Retry"), HButton::Kind::Secondary, card);
        retry->setControlSize(ControlSize::Small);
        retry->setEnabled(!m_store->busy());
        connect(retry, &QAbstractButton::clicked, this, [this, id] { Async::detach(m_store->runNow(id)); });
        buttons->addWidget(retry);
        auto *view = new HButton(QStringLiteral("View run"), HButton::Kind::Ghost, card);
        view->setControlSize(ControlSize::Small);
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
    const ThemeMetrics &metrics = Theme::metrics();
    QVBoxLayout *rows = nullptr;
    QWidget *widget = column(nullptr, 0, &rows);
    widget->setObjectName(QStringLiteral("recentRuns"));
    auto *header = new QHBoxLayout;
    header->addWidget(text(QStringLiteral("Recent runs"), metrics.font.body, Theme::foreground, widget, QFont::DemiBold, false));
    header->addStretch(1);
    const std::vector<JSONValue> &history = m_store->history();
    if (!history.empty()) {
        auto *all = plainButton(QStringLiteral("View all"), Theme::accent, widget);
        all->setObjectName(QStringLiteral("viewAllRuns"));
        connect(all, &QAbstractButton::clicked, this, [this] { m_store->setHistoryOpen(true); });
        header->addWidget(all);
    }
    rows->addLayout(header);
    rows->addSpacing(4);
    if (history.empty()) {
        rows->addWidget(text(QStringLiteral("No runs yet. Use Run now to get the first result."), metrics.font.footnote, Theme::muted, widget));
        return widget;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const std::size_t shown = std::min<std::size_t>(3, history.size());
    for (std::size_t index = 0; index < shown; ++index) {
        const JSONValue run = history[index];
        const ScheduledTaskStatus status = scheduledTaskStatusOfRun(run);
        const QString date = TaskDates::runDate(WorkflowRecord::date(run, QStringLiteral("created_at")), now);
        auto *row = new RunRow([this, run] { m_store->openRun(run); }, widget);
        row->setFixedHeight(32);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setAccessibleName(RunHistorySheet::runLabel(run) + QStringLiteral(", ") + date);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(2, 0, 2, 0);
        line->setSpacing(8);
        line->addWidget(new TaskStatusDotView(TaskStatusDot{status, std::nullopt}, row));
        line->addWidget(text(RunHistorySheet::runLabel(run), metrics.font.footnote, Theme::foreground, row, QFont::Normal, false));
        line->addStretch(1);
        line->addWidget(text(date, metrics.font.caption, Theme::muted, row, QFont::Normal, false));
        line->addWidget(new Glyph(Icon::ChevronRight, 10, Theme::muted, row));
        rows->addWidget(row);
        if (index + 1 < shown)
            rows->addWidget(new Rule(Qt::Horizontal, 0.65, widget));
    }
    return widget;
}

QWidget *ScheduledTasksView::reviewSection(const ScheduledTasksStore::PendingReview &pending)
{
    const ThemeMetrics &metrics = Theme::metrics();
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<ScheduledTaskReview> review =
        pending.change ? ScheduledTaskReview::make(pending.run, pending.change) : std::nullopt;
    auto *card = new Card(Theme::surface, Theme::warning, 0.24, 12);
    card->setObjectName(review ? QStringLiteral("reviewCard") : QStringLiteral("reviewLoading"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 12, 14, 14);
    rows->setSpacing(10);

    std::optional<QDateTime> proposed;
    if (review) {
        proposed = review->proposedAt;
    } else {
        const QString member = pending.run[QStringLiteral("updated_at")].isString() ? QStringLiteral("updated_at") : QStringLiteral("created_at");
        proposed = WorkflowRecord::date(pending.run, member);
    }
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new Glyph(Icon::ExclamationmarkCircle, 14, Theme::warning, card));
    header->addWidget(text(QStringLiteral("Needs your review"), metrics.font.footnote, Theme::warning, card, QFont::DemiBold, false));
    header->addStretch(1);
    header->addWidget(text(QStringLiteral("Proposed ") + TaskDates::proposed(proposed, now), metrics.font.caption, Theme::muted,
                           card, QFont::Normal, false));
    rows->addLayout(header);

    if (!review) {
        auto *line = new QHBoxLayout;
        auto *spinner = new Spinner(card);
        spinner->setExtent(12);
        line->addWidget(spinner);
        line->addWidget(text(QStringLiteral("Loading the proposed changes…"), metrics.font.footnote, Theme::secondary, card), 1);
        rows->addLayout(line);
        rows->addWidget(text(QStringLiteral("Nothing is sent to App Store Connect until you apply."), metrics.font.caption, Theme::muted, card));
        return card;
    }

    rows->addWidget(text(review->headline(), metrics.font.callout, Theme::foreground, card, QFont::DemiBold));
    auto *box = new Card(Theme::background, Theme::border, 1.0, 8, card);
    auto *fields = new QVBoxLayout(box);
    fields->setContentsMargins(10, 6, 10, 6);
    fields->setSpacing(6);
    const int hidden = review->changes - int(review->rows.size());
    for (std::size_t index = 0; index < review->rows.size(); ++index) {
        const ScheduledTaskReview::Row &field = review->rows[index];
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *label = text(field.label.toUpper(), metrics.font.badge, Theme::muted, box, QFont::DemiBold, false);
        label->setFixedWidth(62);
        line->addWidget(label, 0, Qt::AlignBaseline);
        auto *value = text(field.value, metrics.font.footnote, Theme::secondary, box, QFont::Normal, false);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setMaximumLines(1);
        line->addWidget(value, 1, Qt::AlignBaseline);
        fields->addLayout(line);
        if (index + 1 < review->rows.size() || hidden > 0)
            fields->addWidget(new Rule(Qt::Horizontal, 1.0, box));
    }
    if (hidden > 0) {
        fields->addWidget(text(QStringLiteral("+ ") + QString::number(hidden) + QStringLiteral(" more ") +
                                   (hidden == 1 ? QStringLiteral("field") : QStringLiteral("fields")),
                               metrics.font.footnote, Theme::muted, box));
    }
    rows->addWidget(box);
    auto *note = new QHBoxLayout;
    note->setSpacing(6);
    note->addWidget(new Glyph(Icon::Lock, 12, Theme::muted, card));
    note->addWidget(text(QStringLiteral("Nothing is sent to App Store Connect until you apply."), metrics.font.caption, Theme::muted, card), 1);
    rows->addLayout(note);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *open = new HButton(review->reviewTitle(), HButton::Kind::Primary, card);
    open->setObjectName(QStringLiteral("openReview"));
    open->setControlSize(ControlSize::Small);
    connect(open, &QAbstractButton::clicked, this, [this] { m_store->setReviewOpen(true); });
    buttons->addWidget(open);
    auto *discard = new HButton(QStringLiteral("Discard"), HButton::Kind::Ghost, card);
    discard->setObjectName(QStringLiteral("discardReview"));
    discard->setControlSize(ControlSize::Small);
    discard->setEnabled(!m_store->busy());
    connect(discard, &QAbstractButton::clicked, this, [this] { m_store->setConfirmDiscard(true); });
    buttons->addWidget(discard);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    return card;
}

QDialog *ScheduledTasksView::reviewSheet()
{
    auto *sheet = new QDialog(this);
    sheet->setFixedSize(720, 640);
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, Theme::shared().color(Theme::background));
    palette.setColor(QPalette::WindowText, Theme::shared().color(Theme::foreground));
    sheet->setPalette(palette);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = text(QString(), Theme::metrics().font.callout, Theme::foreground, sheet, QFont::DemiBold);
    titles->addWidget(title);
    const std::optional<JSONValue> current = m_store->current();
    titles->addWidget(text((current ? taskName(*current) : QStringLiteral("Scheduled task")) +
                               QStringLiteral(" · Nothing is sent until you apply."),
                           Theme::metrics().font.caption, Theme::muted, sheet));
    header->addLayout(titles, 1);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Secondary, sheet);
    connect(done, &QAbstractButton::clicked, sheet, &QDialog::reject);
    header->addWidget(done);
    column->addLayout(header);
    column->addWidget(new Rule(Qt::Horizontal, 1.0, sheet));
    auto *scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    // The body follows the page's pending review; the card is kept while its change stays the same.
    auto shownChange = std::make_shared<QString>(QStringLiteral("\x01"));
    const auto fill = [this, title, scroll, shownChange] {
        const auto &pending = m_store->pending();
        const std::optional<ScheduledTaskReview> review =
            pending ? ScheduledTaskReview::make(pending->run, pending->change) : std::nullopt;
        title->setText(review ? review->reviewTitle() : QStringLiteral("Review changes"));
        const QString key = !pending ? QStringLiteral("none") : (pending->change ? pending->change->id : QStringLiteral("loading"));
        if (key == *shownChange)
            return;
        *shownChange = key;
        auto *body = new QWidget;
        auto *box = new QVBoxLayout(body);
        box->setContentsMargins(16, 16, 16, 16);
        if (pending && pending->change) {
            box->addWidget(new ChangeCard(*pending->change, {}, m_state, &m_store->changes(), body));
        } else if (pending) {
            auto *line = new QHBoxLayout;
            auto *spinner = new Spinner(body);
            spinner->setExtent(12);
            line->addWidget(spinner);
            line->addWidget(text(QStringLiteral("Loading the proposed changes…"), Theme::metrics().font.footnote, Theme::secondary, body), 1);
            box->addLayout(line);
        } else {
            box->addWidget(text(QStringLiteral("No proposal is waiting for review."), Theme::metrics().font.footnote, Theme::secondary, body));
        }
        box->addStretch(1);
        scroll->setWidget(body);
        body->setAutoFillBackground(false);
    };
    fill();
    connect(m_store, &ScheduledTasksStore::changed, sheet, fill);
    m_watchedChanges = m_store->changes().changes();
    toastHost(sheet);
    return sheet;
}

void ScheduledTasksView::present(QDialog *sheet, std::function<void()> closed)
{
    m_sheet = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet, closed = std::move(closed)] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_presented.clear();
            m_watchedChanges.reset();
        }
        closed();
    });
    sheet->open();
}

void ScheduledTasksView::confirm(const QString &title, const QString &message, const QString &action,
                                 std::function<void()> confirmed, std::function<void()> closed)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton, this);
    box->setText(title);
    box->setInformativeText(message);
    QPushButton *yes = box->addButton(action, QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation = box;
    connect(box, &QMessageBox::finished, this, [this, box, yes, confirmed = std::move(confirmed), closed = std::move(closed)] {
        const bool chosen = box->clickedButton() == static_cast<QAbstractButton *>(yes);
        if (m_confirmation == box) {
            m_confirmation = nullptr;
            m_presented.clear();
        }
        closed();
        if (chosen)
            confirmed();
    });
    box->open();
}

void ScheduledTasksView::renderPresentations()
{
    ScheduledTasksStore &store = *m_store;
    // What the store asks to be shown, first request first; one presentation at a time.
    QString wanted;
    if (store.editing())
        wanted = QStringLiteral("editor");
    else if (store.reviewOpen())
        wanted = QStringLiteral("review");
    else if (store.historyOpen())
        wanted = QStringLiteral("history");
    else if (store.runSheet())
        wanted = QStringLiteral("run");
    else if (store.confirmDiscard())
        wanted = QStringLiteral("discard");
    else if (store.deleteTarget())
        wanted = QStringLiteral("delete");
    if (wanted.isEmpty() || !m_presented.isEmpty())
        return;
    m_presented = wanted;
    QPointer<ScheduledTasksStore> guarded(&store);

    if (wanted == QStringLiteral("editor")) {
        const JSONValue task = *store.editing();
        auto *editor = new WorkflowEditor(task, store.editingIsNew(), [guarded, task](JSONValue definition, bool enabled) -> QCoro::Task<> {
            if (!guarded)
                co_return;
            QCoro::Task<> saving = guarded->save(task, definition, enabled);
            co_await saving;
        }, this);
        present(editor, [guarded] {
            if (guarded)
                guarded->closeEditor();
        });
    } else if (wanted == QStringLiteral("review")) {
        present(reviewSheet(), [guarded] {
            if (guarded)
                guarded->setReviewOpen(false);
        });
    } else if (wanted == QStringLiteral("history")) {
        const std::optional<JSONValue> current = store.current();
        present(new RunHistorySheet(store.engine(), current.value_or(JSONValue()), store.history(),
                                    [] { return QDateTime::currentDateTime(); }, this),
                [guarded] {
                    if (guarded)
                        guarded->setHistoryOpen(false);
                });
    } else if (wanted == QStringLiteral("run")) {
        present(new RunSheet(*store.runSheet(), this), [guarded] {
            if (guarded)
                guarded->setRunSheet(std::nullopt);
        });
    } else if (wanted == QStringLiteral("discard")) {
        confirm(QStringLiteral("Discard this proposed change?"),
                QStringLiteral("Nothing is sent to App Store Connect. The run will be cancelled."), QStringLiteral("Discard"),
                [guarded] {
                    if (guarded)
                        Async::detach(guarded->discardReview());
                },
                [guarded] {
                    if (guarded)
                        guarded->setConfirmDiscard(false);
                });
    } else {
        const JSONValue target = *store.deleteTarget();
        confirm(QStringLiteral("Delete ") + WorkflowRecord::text(target, QStringLiteral("name")).value_or(QStringLiteral("task")) +
                    QStringLiteral("?"),
                QStringLiteral("This removes the task and its run history. Nothing is changed in App Store Connect."),
                QStringLiteral("Delete task"),
                [guarded, target] {
                    if (guarded)
                        Async::detach(guarded->deleteTask(target));
                },
                [guarded] {
                    if (guarded)
                        guarded->setDeleteTarget(std::nullopt);
                });
    }
}

} // namespace Orvane
