#pragma once

#include "Kit/Theme.h"
#include "Tasks/ScheduledTasksStore.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include <utility>

namespace Orvane {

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

} // namespace Orvane
