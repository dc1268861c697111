#pragma once

#include "Kit/Theme.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace Orvane {

// A 0-100 score as a coloured dot and its whole number: green below 40, orange below 70, red
// above. `invert` judges 100 minus the score, for scores where high is good.
class ScoreIndicator final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        ColorPair color;
        QString text;
        QString accessibleLabel;
        bool operator==(const Content &) const = default;
    };
    // A score that is not a finite number, or whose whole part is beyond a 64-bit integer,
    // shows as no score.
    static Content content(std::optional<double> score, bool invert);
    // The dot and the number, vertically centred at the left of `rect`, for views that paint
    // their cells themselves.
    static void paint(QPainter &painter, const QRectF &rect, const Content &content, const QFont &font);

    static constexpr int dotEdge = 7;
    static constexpr int spacing = 6;

    ScoreIndicator(std::optional<double> score, bool invert, QWidget *parent = nullptr);

    void setScore(std::optional<double> score);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_score;
    bool m_invert;
};

} // namespace Orvane
