#pragma once

#include <QEasingCurve>
#include <QPointF>
#include <QObject>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace Orvane {

// How a change moves over time: an easing curve over a duration, or a damped spring given by
// its response (seconds per oscillation) and damping fraction, or no motion at all. A spring
// runs until it has settled within a thousandth of its distance.
class Motion final {
public:
    static Motion none() { return Motion(); }
    static Motion easeOut(qreal seconds);
    static Motion easeInOut(qreal seconds);
    static Motion spring(qreal response, qreal dampingFraction);
    // A cubic timing curve through (0, 0), the two control points and (1, 1).
    static Motion bezier(QPointF control1, QPointF control2, qreal seconds);

    bool isNone() const { return m_kind == Kind::None; }
    bool isSpring() const { return m_kind == Kind::Spring; }
    // Milliseconds from start to rest.
    int duration() const { return m_duration; }
    // The travelled fraction of the way at `progress` (0 to 1) of the duration: 0 at the
    // start, exactly 1 at the end; a spring may pass 1 on the way.
    qreal valueAt(qreal progress) const;

    // A spring's position at `seconds` after it was let go towards 1 from rest at 0.
    static qreal springPosition(qreal response, qreal dampingFraction, qreal seconds);

private:
    enum class Kind { None, Curve, Spring };
    Motion() = default;

    Kind m_kind = Kind::None;
    int m_duration = 0;
    QEasingCurve m_curve;
    qreal m_response = 0;
    qreal m_damping = 0;
};

// A number that a widget draws, moving to each new target along a Motion. It is driven by Qt's
// animation timer, which the whole application shares (tests install a driver they step by hand),
// and calls `onFrame` (by default the owner's update()) after every step.
class AnimatedValue final : public QObject {
    Q_OBJECT

public:
    explicit AnimatedValue(QWidget *owner, qreal initial = 0.0);
    AnimatedValue(QObject *parent, std::function<void()> onFrame, qreal initial = 0.0);

    qreal value() const { return m_value; }
    qreal target() const { return m_to; }
    bool isRunning() const;

    // Moves from the current value to `target`; Motion::none() jumps there.
    void animateTo(qreal target, const Motion &motion);
    void jumpTo(qreal target);

signals:
    void finished();

private:
    QVariantAnimation *m_animation;
    std::function<void()> m_onFrame;
    Motion m_motion = Motion::none();
    qreal m_value;
    qreal m_from;
    qreal m_to;
};

} // namespace Orvane
