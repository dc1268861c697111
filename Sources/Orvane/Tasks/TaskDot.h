/*
 * Draws a filled 6 by 6 circle whose theme colour and opacity can be changed at run time; setColor
 * stores both and schedules a repaint, and the paint resolves the colour against the current
 * theme.
 */
#pragma once

#include "Kit/Theme.h"

#include <QPainter>
#include <QWidget>

namespace Orvane {

class TaskDot final : public QWidget {
public:
    explicit TaskDot(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); Theme::repaintOnChange(this); }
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
    // Until setColor is called the dot paints in this colour, fully opaque.
    ColorPair m_color = Theme::muted;
    double m_opacity = 1.0;
};

} // namespace Orvane
