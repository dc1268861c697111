#pragma once

#include "Competitors/HeadToHead.h"

#include <QWidget>

#include <functional>

namespace Orvane {

class HDropdown;

// Draws one head-to-head: the rival picker and score, the metric grid with a verdict per row,
// the key tip and, against the median, the category note. Picking a rival calls `choose`.
class HeadToHeadPanel final : public QWidget {
    Q_OBJECT

public:
    HeadToHeadPanel(HeadToHead model, std::function<void(std::int64_t)> choose, QWidget *parent = nullptr);

    const HeadToHead &model() const { return m_model; }
    HDropdown *picker() const { return m_picker; }

private:
    HeadToHead m_model;
    HDropdown *m_picker;
};

} // namespace Orvane
