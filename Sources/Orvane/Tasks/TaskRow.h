/*
 * Turns clicks, hover, focus and keys on a list row into calls on the shared ScheduledTasksStore,
 * and paints the row's background from the selection held there. The row itself keeps little more
 * than its id, its hover flag and a pointer to its switch. Events of the switch come in through an
 * event filter and end in the same focus and arrow-key helpers as the row's own, so setSwitch has
 * to run before the switch can act as part of the row.
 */
#pragma once

#include "Kit/Theme.h"
#include "Tasks/ScheduledTasksStore.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace Orvane {

// One row of the task list: selection and hover drawn behind it, keys and focus for the list.
class TaskRow final : public QWidget {
    Q_OBJECT

public:
    TaskRow(ScheduledTasksStore &store, QString id, QWidget *parent) : QWidget(parent), m_store(&store), m_id(std::move(id))
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        Theme::repaintOnChange(this);
    }
    const QString &id() const { return m_id; }

    // The row's on/off switch: it takes the keyboard focus too (Space flips it), the focus on it
    // is the focus on the row, and it moves through the list with the same keys.
    void setSwitch(QAbstractButton *toggle)
    {
        m_switch = toggle;
        // Tab reaches the switch but a click on it does not move the keyboard focus there.
        toggle->setFocusPolicy(Qt::TabFocus);
        toggle->installEventFilter(this);
    }
    QAbstractButton *toggle() const { return m_switch; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Selection is asked of the store at each paint rather than cached, and it wins over
        // hover: a selected row looks the same under the pointer.
        const bool selected = m_store->selected() == m_id;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (selected) {
            QColor outline = Theme::shared().color(Theme::accent);
            outline.setAlphaF(0.18);
            painter.setPen(QPen(outline, 1));
            painter.setBrush(Theme::shared().color(Theme::accentSubtle));
            painter.drawRoundedRect(box, Theme::metrics().radius.tile, Theme::metrics().radius.tile);
        } else if (m_hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::shared().color(Theme::surfaceSecondary));
            painter.drawRoundedRect(box, Theme::metrics().radius.tile, Theme::metrics().radius.tile);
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
        // Clears the hover only while it is still this row's, so another row that has already
        // claimed it keeps it.
        if (m_store->hoveredTask() == m_id)
            m_store->setHoveredTask(std::nullopt);
        update();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        focused();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (moveKey(event->key()))
            return;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            m_store->select(m_id, true);
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only focus and arrow keys are picked out here; other events, such as Space, go on to the
        // switch.
        if (watched == m_switch) {
            if (event->type() == QEvent::FocusIn)
                focused();
            else if (event->type() == QEvent::KeyPress && isMoveKey(static_cast<QKeyEvent *>(event)->key())) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                // Stepping leaves the switch: the focus goes with the selection, to a row.
                if (key == Qt::Key_Up || key == Qt::Key_Down)
                    setFocus(Qt::OtherFocusReason);
                // The focus change above comes first, so the row has reported its own focus before
                // the selection steps away from it. Returning true then keeps the arrow from the
                // button, which would use it to move focus itself. Left and Right leave the focus
                // on the switch.
                moveKey(key);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void focused()
    {
        // Skips the call when the store already has this row as both selected and focused, as it
        // may when focus passes between the row and its switch.
        if (m_store->selected() != m_id || m_store->focusedTask() != m_id)
            m_store->focusTask(m_id);
    }
    static bool isMoveKey(int key)
    {
        return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    }
    // The arrows move through the list and between the list and the detail.
    bool moveKey(int key)
    {
        switch (key) {
        case Qt::Key_Up:
            m_store->stepSelection(-1);
            return true;
        case Qt::Key_Down:
            m_store->stepSelection(+1);
            return true;
        case Qt::Key_Left:
            m_store->setCompactDetail(false);
            return true;
        case Qt::Key_Right:
            m_store->setCompactDetail(true);
            return true;
        default:
            return false;
        }
    }

    // Borrowed, not owned: the store must outlive the row.
    ScheduledTasksStore *m_store;
    QPointer<QAbstractButton> m_switch;
    QString m_id;
    bool m_hovered = false;
};

} // namespace Orvane
