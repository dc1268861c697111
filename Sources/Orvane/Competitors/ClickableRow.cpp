/*
 * Turns left-button releases and double clicks into signals and paints a background while the
 * pointer is over an enabled row.
 */
#include "Competitors/ClickableRow.h"

#include "Kit/Theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace Orvane {

ClickableRow::ClickableRow(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    Theme::repaintOnChange(this);
}

void ClickableRow::paintEvent(QPaintEvent *)
{
    if (!m_hover || !isEnabled())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::surfaceSecondary));
}

void ClickableRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the row emits nothing, so dragging off it cancels the click.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ClickableRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second release still follows, so a double click emits clicked, doubleClicked and clicked
    // again.
    if (isEnabled() && event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void ClickableRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void ClickableRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

} // namespace Orvane
