/*
 * A line one pixel high in the theme's border colour, which takes whatever width its layout gives
 * it.
 */
#include "Kit/SettingDivider.h"

#include "Kit/Theme.h"

#include <QPainter>

namespace Orvane {

SettingDivider::SettingDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void SettingDivider::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::border));
}

} // namespace Orvane
