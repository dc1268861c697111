#pragma once

#include "Kit/Theme.h"

#include <QWidget>

#include <cstdint>

namespace Orvane {

// A new competitor's threat score (0-100) as a small capsule coloured against the alert
// threshold: danger at or above it, warning from half of it, grey below.
class ThreatScorePill final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal fillOpacity = 0.14;

    static ColorPair colorFor(std::int64_t score, std::int64_t threshold);

    ThreatScorePill(std::int64_t score, std::int64_t threshold, QWidget *parent = nullptr);

    std::int64_t score() const { return m_score; }
    ColorPair color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::int64_t m_score;
    ColorPair m_color;
};

} // namespace Orvane
