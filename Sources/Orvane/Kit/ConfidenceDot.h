#pragma once

#include "Kit/Theme.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace Orvane {

// How sure an estimate is, as a small dot: full and green for "high", half and yellow for
// "medium", an empty grey ring for "low", an empty ring in the border colour for anything else
// (the values are compared exactly).
class ConfidenceDot final : public QWidget {
    Q_OBJECT

public:
    enum class Level { High, Medium, Low, Unrecognised };
    static Level level(const std::optional<QString> &confidence);
    static ColorPair color(Level level);
    // The dot of `level` in `circle`, for views that paint their cells themselves.
    static void paint(QPainter &painter, const QRectF &circle, Level level);

    static constexpr int edge = 8;
    static constexpr qreal ringWidth = 1.2;

    explicit ConfidenceDot(std::optional<QString> confidence, QWidget *parent = nullptr);

    Level level() const { return m_level; }
    void setConfidence(const std::optional<QString> &confidence);

    QSize sizeHint() const override { return QSize(edge, edge); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Level m_level;
};

} // namespace Orvane
