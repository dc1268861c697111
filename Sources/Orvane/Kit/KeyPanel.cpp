#include "Kit/KeyPanel.h"

#include <QMouseEvent>

namespace Orvane {

KeyPanel::KeyPanel(QWidget *window)
    : QWidget(window, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // The list draws its own rounded surface.
    setAttribute(Qt::WA_TranslucentBackground);
    // The owner decides what an outside press does next; Qt's own replay stays off.
    setAttribute(Qt::WA_NoMouseReplay);
    setFocusPolicy(Qt::NoFocus);
}

void KeyPanel::mousePressEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    event->accept();
    if (onOutsidePress)
        onOutsidePress(event);
}

void KeyPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (onHidden)
        onHidden();
}

} // namespace Orvane
