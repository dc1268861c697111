#pragma once

#include "Kit/ControlMetrics.h"
#include "Kit/Motion.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace Orvane {

struct HSegmentedStyle {
    static constexpr int trackPadding = 3;
    static constexpr int spacing = 2;
    // Of the control size's padding, on each side of a title.
    static constexpr int paddingReduction = 2;
    static constexpr int heightReduction = 4;
    static constexpr qreal pillShadowOpacity = 0.1;
    static constexpr qreal pillShadowRadius = 2;
    static constexpr qreal pillShadowOffset = 1;
    static Motion selectMotion() { return Motion::spring(0.3, 0.8); }
};

// Picks one value out of a short list of titled options: a capsule track with a raised pill
// behind the chosen segment, which slides to a clicked segment. The caller owns the choice:
// `activated` reports every click; setSelection() shows a value (without the slide), and a
// value that matches no option shows no pill. Titles are shown verbatim.
class HSegmented final : public QWidget {
    Q_OBJECT

public:
    struct Option {
        QVariant value;
        QString title;
    };

    explicit HSegmented(QList<Option> options, QWidget *parent = nullptr);

    const QList<Option> &options() const { return m_options; }
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant &value);

    ControlSize controlSize() const { return m_size; }
    void setControlSize(ControlSize size);

    // Segment rectangles in widget coordinates, in option order.
    QList<QRectF> segmentRects() const;
    // The pill's rectangle now (while it slides, between two segments); empty without one.
    QRectF pillRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A segment was clicked (also the selected one); the selection is already shown.
    void activated(const QVariant &value);
    void selectionChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int indexOf(const QVariant &value) const;
    void select(int index, const Motion &motion);
    // What a click or an arrow key does.
    void choose(int index);
    QFont titleFont(bool selected) const;

    QList<Option> m_options;
    QVariant m_selection;
    ControlSize m_size = ControlSize::Regular;
    // The pill's position as a fractional segment index.
    AnimatedValue m_pill;
};

} // namespace Orvane
