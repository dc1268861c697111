/*
 * Paints one icon in a fixed square, using the same extent for the widget's size and the icon's,
 * and resolves its colour at paint time so that a theme repaint picks up the new shade.
 */
#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QPainter>
#include <QWidget>

namespace Orvane {

class TaskGlyph final : public QWidget {
public:
    TaskGlyph(Icon icon, int extent, ColorPair color, QWidget *parent = nullptr)
        : QWidget(parent), m_icon(icon), m_extent(extent), m_color(color)
    {
        setFixedSize(extent, extent);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Icons::paint(painter, m_icon, rect(), m_extent, Theme::shared().color(m_color));
    }

private:
    Icon m_icon;
    int m_extent;
    ColorPair m_color;
};

} // namespace Orvane
