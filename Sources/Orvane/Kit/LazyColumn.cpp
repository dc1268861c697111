#include "Kit/LazyColumn.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace Orvane {

namespace {

int heightOf(const QWidget *widget, int width)
{
    const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::clamp(wanted, widget->minimumHeight(), widget->maximumHeight());
}

} // namespace

LazyColumn::LazyColumn(Make make, Estimate estimate, int spacing, QWidget *parent)
    : QWidget(parent), m_make(std::move(make)), m_estimate(std::move(estimate)), m_spacing(spacing)
{
    m_ahead.setSingleShot(true);
    m_ahead.setInterval(0);
    connect(&m_ahead, &QTimer::timeout, this, &LazyColumn::makeAhead);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

LazyColumn::~LazyColumn() = default;

void LazyColumn::setRows(int count, const Previous &previous)
{
    std::vector<Row> rows(std::size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        const int before = previous ? previous(i) : -1;
        if (before >= 0 && before < int(m_rows.size()) && m_rows[std::size_t(before)].widget) {
            rows[std::size_t(i)] = m_rows[std::size_t(before)];
            m_rows[std::size_t(before)].widget = nullptr;
        }
    }
    for (Row &row : m_rows)
        delete row.widget.data();
    m_rows = std::move(rows);
    m_estimatedTotalFor = -1;
    layOut();
    fill();
}

void LazyColumn::relayout()
{
    layOut();
    fill();
}

QWidget *LazyColumn::widget(int row) const
{
    return row >= 0 && row < count() ? m_rows[std::size_t(row)].widget.data() : nullptr;
}

QList<QWidget *> LazyColumn::madeWidgets() const
{
    QList<QWidget *> made;
    for (const Row &row : m_rows) {
        if (row.widget)
            made.append(row.widget);
    }
    return made;
}

int LazyColumn::rowHeight(Row &row, int index, int width)
{
    if (row.widget)
        return heightOf(row.widget, width);
    if (row.estimatedFor != width) {
        row.estimate = m_estimate(index, width);
        row.estimatedFor = width;
    }
    return row.estimate;
}

int LazyColumn::totalHeight(int width) const
{
    // The rows not made add up to the same sum at a width until a row is made or the rows
    // change; layouts ask at their hint widths many times in one pass.
    const bool summed = m_estimatedTotalFor == width;
    int estimated = 0;
    int total = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (row.widget)
            total += heightOf(row.widget, width);
        else if (summed)
            continue;
        else if (row.estimatedFor == width)
            estimated += row.estimate;
        else {
            if (row.otherFor != width) {
                row.otherEstimate = m_estimate(int(i), width);
                row.otherFor = width;
            }
            estimated += row.otherEstimate;
        }
    }
    if (!summed) {
        m_estimatedTotal = estimated;
        m_estimatedTotalFor = width;
    }
    return total + m_estimatedTotal + m_spacing * std::max(0, count() - 1);
}

int LazyColumn::heightForWidth(int width) const
{
    return width == this->width() ? m_height : totalHeight(width);
}

QSize LazyColumn::sizeHint() const
{
    int widest = 0;
    for (const Row &row : m_rows) {
        if (row.widget)
            widest = std::max(widest, row.widget->sizeHint().width());
    }
    return {widest, heightForWidth(width())};
}

QSize LazyColumn::minimumSizeHint() const
{
    int widest = 0;
    for (const Row &row : m_rows) {
        if (row.widget)
            widest = std::max(widest, row.widget->minimumSizeHint().width());
    }
    return {widest, 0};
}

int LazyColumn::layOut()
{
    const int w = width();
    int y = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        row.top = y;
        row.height = rowHeight(row, int(i), w);
        if (row.widget && row.widget->geometry() != QRect(0, row.top, w, row.height))
            row.widget->setGeometry(0, row.top, w, row.height);
        y += row.height + (i + 1 < m_rows.size() ? m_spacing : 0);
    }
    if (y != m_height) {
        m_height = y;
        updateGeometry();
    }
    return y;
}

std::optional<QRect> LazyColumn::shownArea() const
{
    std::optional<QRect> area;
    for (const QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        const auto *scroll = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
        if (scroll && scroll->viewport() == parent)
            area = area.value_or(rect()) & QRect(mapFrom(parent, QPoint(0, 0)), parent->size());
    }
    return area;
}

void LazyColumn::make(Row &row, int index)
{
    m_estimatedTotalFor = -1;
    row.widget = m_make(index, this);
    row.widget->setParent(this);
    // At the column's width before it is shown: a widget shown unsized first sizes itself to
    // its hint, laying its texts out at a width it is never drawn at.
    row.widget->setGeometry(0, row.top, width(), std::max(1, row.height));
    row.widget->show();
}

void LazyColumn::layOutKeeping(int anchor)
{
    const int anchorTop = anchor >= 0 ? m_rows[std::size_t(anchor)].top : 0;
    layOut();
    const int moved = anchor >= 0 ? m_rows[std::size_t(anchor)].top - anchorTop : 0;
    if (moved == 0)
        return;
    // The rows above the view took their own heights: scroll by the difference once the scroll
    // area has taken the column's new height.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const QPointer<QAbstractScrollArea> &scroll : std::as_const(m_watched)) {
        if (scroll) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + moved);
            return;
        }
    }
}

int LazyColumn::firstInView(const QRect &view) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].top + m_rows[i].height > view.top())
            return int(i);
    }
    return -1;
}

void LazyColumn::fill()
{
    if (m_filling || !isVisible())
        return;
    m_filling = true;
    // A few rounds at most: rows shorter than their estimate let more rows into the view.
    for (int round = 0; round < 8; ++round) {
        const std::optional<QRect> shown = shownArea();
        // Outside any scrolling viewport the whole column is in view.
        const QRect view = shown.value_or(QRect(0, 0, std::max(1, width()), std::max(1, m_height)));
        if (view.isEmpty())
            break;
        const int anchor = firstInView(view);
        bool made = false;
        for (int i = std::max(0, anchor); i < count(); ++i) {
            Row &row = m_rows[std::size_t(i)];
            if (shown && row.top > view.bottom())
                break;
            if (!row.widget) {
                make(row, i);
                made = true;
            }
        }
        if (!made)
            break;
        layOutKeeping(anchor);
    }
    m_filling = false;
    // The rows a screen each way are made one per turn once the view has been painted, so
    // scrolling finds them ready, no frame waits for more than one, and the frame showing the
    // rows in view waits for none.
    if (shownArea())
        m_aheadAfterPaint = true;
}

void LazyColumn::makeAhead()
{
    const std::optional<QRect> view = shownArea();
    if (m_filling || !isVisible() || !view || view->isEmpty())
        return;
    const int nearTop = view->top() - view->height();
    const int nearBottom = view->bottom() + view->height();
    // The nearest row not made yet, below the view first.
    int next = -1;
    int distance = 0;
    for (int i = 0; i < count(); ++i) {
        const Row &row = m_rows[std::size_t(i)];
        if (row.widget || row.top + row.height < nearTop)
            continue;
        if (row.top > nearBottom)
            break;
        const int away = row.top >= view->bottom() ? row.top - view->bottom()
                                                    : view->top() - (row.top + row.height) + 1;
        if (next < 0 || away < distance) {
            next = i;
            distance = away;
        }
    }
    if (next < 0)
        return;
    m_filling = true;
    make(m_rows[std::size_t(next)], next);
    layOutKeeping(firstInView(*view));
    m_filling = false;
    m_ahead.start();
}

void LazyColumn::watchScrollAreas()
{
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        auto *scroll = qobject_cast<QAbstractScrollArea *>(parent->parentWidget());
        if (!scroll || scroll->viewport() != parent || m_watched.contains(scroll))
            continue;
        m_watched.append(scroll);
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyColumn::fill);
        connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &LazyColumn::fill);
        scroll->viewport()->installEventFilter(this);
    }
}

bool LazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        fill();
    return QWidget::eventFilter(watched, event);
}

bool LazyColumn::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest: // a made row's height changed
        layOut();
        fill();
        break;
    case QEvent::ParentChange:
        watchScrollAreas();
        break;
    case QEvent::ChildRemoved: // a row's widget went elsewhere and its row is estimated again
        m_estimatedTotalFor = -1;
        break;
    case QEvent::Move: // a scroll area moves its content
        fill();
        break;
    case QEvent::Paint:
        if (std::exchange(m_aheadAfterPaint, false))
            m_ahead.start();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
    fill();
}

void LazyColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchScrollAreas();
    layOut();
    fill();
}

} // namespace Orvane
