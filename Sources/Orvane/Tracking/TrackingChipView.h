#pragma once

#include "Tracking/TrackingCards.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>
#include <utility>

namespace Orvane {

// One filter chip: optional symbol, title and count capsule on a capsule that fills with the
// accent while selected. Clicking runs the chip's action.
class TrackingChipView final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int chipHeight = 26;
    static constexpr int horizontalPadding = 11;
    static constexpr int spacing = 6;

    explicit TrackingChipView(TrackingChip chip, QWidget *parent = nullptr);

    const TrackingChip &chip() const { return m_chip; }
    void setChip(TrackingChip chip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TrackingChip m_chip;
    // Kept for the chip and the fonts it was measured with: layouts ask again and again.
    mutable std::optional<std::pair<std::pair<QFont, QFont>, QSize>> m_hint;
};

} // namespace Orvane
