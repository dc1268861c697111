/*
 * Draws a meter as two capsules, the track over the full width and the fill over the value's share
 * of it. The numbers are kept as given and become a fraction only when asked for, so a new value
 * just needs storing and a repaint.
 */
#include "Kit/MeterBar.h"

#include "Kit/Painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvane {

qreal MeterBar::fraction(double value, double max)
{
    // 30 of 120 gives 0.25; 3 of 0 is divided by 1 and clamped to full.
    const double f = value / std::max(max, 1.0);
    // Clamping would let a NaN through, since its comparisons are all false.
    if (std::isnan(f))
        return 0;
    return std::clamp(f, 0.0, 1.0);
}

MeterBar::MeterBar(double value, double max, ColorPair tint, QWidget *parent)
    : QWidget(parent), m_value(value), m_max(max), m_tint(tint)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
    Theme::repaintOnChange(this);
}

void MeterBar::setValue(double value, double max)
{
    m_value = value;
    m_max = max;
    update();
}

void MeterBar::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), barHeight);
    painter.fillPath(Painting::capsule(track), theme.color(Theme::surfaceSecondary));
    const qreal filled = track.width() * fraction();
    if (filled > 0)
        painter.fillPath(Painting::capsule(QRectF(0, 0, filled, barHeight)),
                         Painting::faded(theme.color(m_tint), fillOpacity));
}

} // namespace Orvane
