/*
 * Paints a 30-pixel step circle, with an optional icon, at the top of a widget that stretches to
 * its row's height, so that the connecting line fills whatever height is left below.
 */
#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace Orvane {

// The circle of a timeline step and the line that runs down to the next one.
class TaskTimelineMarker final : public QWidget {
public:
    TaskTimelineMarker(std::optional<Icon> icon, bool yours, bool last, QWidget *parent)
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
        // The line starts under the circle and stops 3 pixels above the bottom: at height 80 it is
        // 47 long, from 30 to 77. At the minimum height of 30 the sum is -3, which the max turns
        // into no line. Its 2 pixels at x 14 sit in the middle of the 30.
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

} // namespace Orvane
