#pragma once

#include "State/TourStop.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace Orvane {

class HButton;
class ThemedLabel;

// The guided tour's layer over the window: the dimmed window with a rounded cut-out around the
// highlighted rectangle, a ring on the cut-out, and the bubble with the stop's texts, a counter
// and the buttons. It takes every click outside the bubble and does nothing with it.
class TourOverlay final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal bubbleWidth = 320;
    static constexpr qreal margin = 12;
    static constexpr qreal grow = 6;
    static constexpr qreal inset = 2;
    static constexpr qreal corner = 12;

    struct Actions {
        std::function<void()> back;
        std::function<void()> next;
        std::function<void()> end;
    };

    // The cut-out for a highlighted rectangle in an overlay of `size`: grown on every side and
    // kept inside the overlay's edges; none without a highlight or when nothing is left.
    static std::optional<QRectF> hole(std::optional<QRectF> highlight, QSizeF size);
    // The bubble's top-left corner: below, right of, above or left of the hole, the first with
    // room, else inside the hole at its bottom-right corner; centred above the bottom edge
    // without a hole. When the window is too small for both clamp limits, the upper one wins.
    static QPointF origin(std::optional<QRectF> hole, QRectF bounds, QSizeF bubble);

    TourOverlay(Actions actions, QWidget *parent = nullptr);

    void setStop(const TourStop &stop, int index, int count);
    // Animates the cut-out, the ring and the bubble to the new place.
    void setHighlight(std::optional<QRectF> highlight);
    std::optional<QRectF> highlight() const { return m_highlight; }
    // The cut-out and the bubble's corner as drawn now (mid-animation included).
    std::optional<QRectF> shownHole() const { return m_shownHole; }
    // The cut-out or the bubble is still on its way.
    bool moving() const;

    QWidget *bubble() const { return m_bubble; }
    QLabel *titleLabel() const;
    QLabel *counterLabel() const;
    QLabel *textLabel() const;
    HButton *endButton() const { return m_end; }
    HButton *backButton() const { return m_back; }
    HButton *nextButton() const { return m_next; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void place(bool animated);
    void showFrame(qreal progress);
    QSizeF bubbleSize() const;

    Actions m_actions;
    std::optional<QRectF> m_highlight;
    std::optional<QRectF> m_fromHole;
    std::optional<QRectF> m_toHole;
    std::optional<QRectF> m_shownHole;
    QPointF m_fromOrigin;
    QPointF m_toOrigin;
    QVariantAnimation *m_animation = nullptr;
    QWidget *m_bubble = nullptr;
    ThemedLabel *m_title = nullptr;
    ThemedLabel *m_counter = nullptr;
    ThemedLabel *m_text = nullptr;
    HButton *m_end = nullptr;
    HButton *m_back = nullptr;
    HButton *m_next = nullptr;
};

} // namespace Orvane
