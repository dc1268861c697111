#pragma once

#include "KeywordOverlap/KeywordOverlap.h"
#include "Kit/Theme.h"

#include <QWidget>

namespace Orvane {

// One estimate of a priority row: "Demand ↑ 72" in the colour of what the level means for the
// user.
class MetricBadge final : public QWidget {
    Q_OBJECT

public:
    explicit MetricBadge(KeywordOverlap::Badge badge, QWidget *parent = nullptr);

    const KeywordOverlap::Badge &badge() const { return m_badge; }
    static ColorPair toneColor(KeywordOverlap::Tone tone);

private:
    KeywordOverlap::Badge m_badge;
};

} // namespace Orvane
