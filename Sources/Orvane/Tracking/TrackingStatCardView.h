#pragma once

#include "Tracking/TrackingCards.h"

#include <QFont>
#include <QList>
#include <QWidget>

#include <optional>

namespace Orvane {

// One stat card: title and tag, the large value with its badge under it, the sparkline at the
// right; one accessible element.
class TrackingStatCardView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr int rowSpacing = 8;
    static constexpr qreal cornerRadius = 10;
    static constexpr QSize sparkSize{84, 30};

    explicit TrackingStatCardView(TrackingStatCard card = {}, QWidget *parent = nullptr);

    const TrackingStatCard &card() const { return m_card; }
    void setCard(TrackingStatCard card);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TrackingStatCard m_card;
    // The hint measures several texts; layouts ask for it again and again. Kept for the card
    // and the fonts it was measured with.
    struct Hint {
        QList<QFont> fonts;
        QSize size;
    };
    mutable std::optional<Hint> m_hint;
};

} // namespace Orvane
