/*
 * Fills a one-pixel line with the theme's border colour at a given opacity.
 */
#pragma once

#include "Kit/Theme.h"

#include <QPainter>
#include <QWidget>

namespace Orvane {

// A line of the border colour, as thin as given.
class TaskRule final : public QWidget {
public:
    TaskRule(Qt::Orientation orientation, double opacity = 1.0, QWidget *parent = nullptr)
        : QWidget(parent), m_opacity(opacity)
    {
        // Only the thickness is fixed; the length comes from the layout. A horizontal rule is 1
        // pixel high, a vertical one 1 pixel wide.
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

} // namespace Orvane
