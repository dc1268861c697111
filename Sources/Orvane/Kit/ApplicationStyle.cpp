#include "Kit/ApplicationStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace Orvane {

ApplicationStyle::ApplicationStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox)
        return;
    // A light window keeps Fusion's edge; so does a box showing the keyboard's focus ring.
    if (option->palette.window().color().lightness() >= 128)
        return;
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
        return;
    // Over the same edge Fusion drew: half a pixel in, one pixel less wide and high.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(0.5, 0.5);
    painter->setPen(QPen(option->palette.color(QPalette::Mid)));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace Orvane
