/*
 * Paints a rounded background whose fill and outline are looked up in the theme at each paint, so
 * a theme change needs no more than the repaint the constructor subscribes to.
 */
#pragma once

#include "Kit/Theme.h"

#include <QPainter>
#include <QWidget>

#include <optional>

namespace Orvane {

// A rounded card: filled or not, with an outline of a colour at an opacity.
class TaskCard final : public QWidget {
public:
    TaskCard(std::optional<ColorPair> fill, ColorPair outline, double outlineOpacity, double radius, QWidget *parent = nullptr)
        : QWidget(parent), m_fill(fill), m_outline(outline), m_opacity(outlineOpacity), m_radius(radius)
    {
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor line = Theme::shared().color(m_outline);
        line.setAlphaF(m_opacity);
        painter.setPen(QPen(line, 1));
        painter.setBrush(m_fill ? QBrush(Theme::shared().color(*m_fill)) : QBrush(Qt::NoBrush));
        // The 1-pixel pen is centred on the path, so the half-pixel inset keeps the whole stroke
        // inside: a 100-wide card strokes from 0 to 1 and from 99 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    std::optional<ColorPair> m_fill;
    ColorPair m_outline;
    double m_opacity;
    double m_radius;
};

} // namespace Orvane
