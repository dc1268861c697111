#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"
#include "Rules/ListingLint.h"

#include <QWidget>

namespace Orvane {

// The symbol of a finding's level, 16 points wide.
class LintLevelBadge final : public QWidget {
    Q_OBJECT

public:
    struct Look {
        Icon symbol;
        ColorPair color;
    };
    static Look look(ListingLint::Level level);
    static constexpr int width = 16;
    static constexpr int extent = 12;

    explicit LintLevelBadge(ListingLint::Level level, QWidget *parent = nullptr);
    ListingLint::Level level() const { return m_level; }
    QSize sizeHint() const override { return QSize(width, width); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ListingLint::Level m_level;
};

// The heuristic score as a ring: a full track, an arc of score/100 from the top clockwise in
// the verdict's colour, and the number in the middle.
class LintScoreRing final : public QWidget {
    Q_OBJECT

public:
    // 85 and above success, 65 to 84 warning, below danger.
    static ColorPair color(std::int64_t score);

    LintScoreRing(std::int64_t score, int size, QWidget *parent = nullptr);
    std::int64_t score() const { return m_score; }
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::int64_t m_score;
    int m_size;
};

} // namespace Orvane
