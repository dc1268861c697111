#pragma once

#include "Kit/Theme.h"

#include <QWidget>

namespace Orvane {

// A thin horizontal meter: a capsule track and a tinted fill for value / max (a max below 1
// counts as 1), as wide as it is offered.
class MeterBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 6;
    static constexpr qreal fillOpacity = 0.75;

    // The filled fraction, 0 to 1; a value that is not a number fills nothing.
    static qreal fraction(double value, double max);

    MeterBar(double value, double max, ColorPair tint, QWidget *parent = nullptr);

    void setValue(double value, double max);
    qreal fraction() const { return fraction(m_value, m_max); }

    QSize sizeHint() const override { return QSize(120, barHeight); }
    QSize minimumSizeHint() const override { return QSize(0, barHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    double m_max;
    ColorPair m_tint;
};

} // namespace Orvane
