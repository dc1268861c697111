/*
 * Turns a described motion into a moving number. A Motion maps the elapsed share of its duration
 * to the travelled share of the way, through a Bézier curve or the formula of a damped spring. An
 * AnimatedValue runs a Qt animation from 0 to 1 and sends each step through its Motion to place
 * the value between its two ends. Reaching the end emits finished(); a jump does not.
 */
#include "Kit/Motion.h"

#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvane {

namespace {

QEasingCurve bezierCurve(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) implicitly, so only its end is given.
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

// Seconds until the spring stays within a thousandth of its target.
qreal settleTime(qreal response, qreal damping)
{
    const qreal omega = 2 * std::numbers::pi / response;
    // From 1 upwards the damping no longer matters, as in springPosition(). The factor 10 allows
    // for the 1 + omega * t there, which is about 10.2 at this time.
    if (damping >= 1)
        return std::log(1000.0 * 10) / omega;
    const qreal decay = damping * omega;
    const qreal damped = omega * std::sqrt(1 - damping * damping);
    // Solves for the time when the swing's envelope, (1 + decay / damped) * exp(-decay * t), has
    // shrunk to a thousandth. A response of 0.5 with damping 0.8 gives about 0.771 seconds.
    return std::log(1000.0 * (1 + decay / damped)) / decay;
}

} // namespace

Motion Motion::easeOut(qreal seconds)
{
    Motion m;
    m.m_kind = Kind::Curve;
    m.m_duration = qRound(seconds * 1000);
    m.m_curve = bezierCurve(QPointF(0, 0), QPointF(0.58, 1));
    return m;
}

Motion Motion::easeInOut(qreal seconds)
{
    Motion m;
    m.m_kind = Kind::Curve;
    m.m_duration = qRound(seconds * 1000);
    m.m_curve = bezierCurve(QPointF(0.42, 0), QPointF(0.58, 1));
    return m;
}

Motion Motion::bezier(QPointF control1, QPointF control2, qreal seconds)
{
    Motion m;
    m.m_kind = Kind::Curve;
    m.m_duration = qRound(seconds * 1000);
    m.m_curve = bezierCurve(control1, control2);
    return m;
}

Motion Motion::spring(qreal response, qreal dampingFraction)
{
    Motion m;
    m.m_kind = Kind::Spring;
    m.m_response = response;
    m.m_damping = dampingFraction;
    m.m_duration = qRound(settleTime(response, dampingFraction) * 1000);
    return m;
}

qreal Motion::springPosition(qreal response, qreal damping, qreal t)
{
    const qreal omega = 2 * std::numbers::pi / response;
    if (damping >= 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const qreal decay = damping * omega;
    const qreal damped = omega * std::sqrt(1 - damping * damping);
    // At t = 0 this is exactly 0; once the bracket turns negative the position passes 1, which is
    // the overshoot.
    return 1 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

qreal Motion::valueAt(qreal progress) const
{
    progress = std::clamp(progress, 0.0, 1.0);
    // A spring is still a trace off its target when its duration ends, so the end is set outright.
    if (progress >= 1.0)
        return 1.0;
    switch (m_kind) {
    case Kind::None:
        return 1.0;
    case Kind::Curve:
        return m_curve.valueForProgress(progress);
    case Kind::Spring:
        // Progress goes back to seconds: half of 771 ms is about 0.386.
        return springPosition(m_response, m_damping, progress * m_duration / 1000.0);
    }
    return 1.0;
}

// The value is a child of the owner, so it goes away together with the widget its callback points
// to.
AnimatedValue::AnimatedValue(QWidget *owner, qreal initial)
    : AnimatedValue(owner, [owner] { owner->update(); }, initial)
{
}

AnimatedValue::AnimatedValue(QObject *parent, std::function<void()> onFrame, qreal initial)
    : QObject(parent),
      m_animation(new QVariantAnimation(this)),
      m_onFrame(std::move(onFrame)),
      m_value(initial),
      m_from(initial),
      m_to(initial)
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
        m_value = m_from + (m_to - m_from) * m_motion.valueAt(progress.toReal());
        if (m_onFrame)
            m_onFrame();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // The exact target is stored and shown before finished() goes out, so a slot may read it
        // or start the next move.
        m_value = m_to;
        if (m_onFrame)
            m_onFrame();
        emit finished();
    });
}

bool AnimatedValue::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void AnimatedValue::animateTo(qreal target, const Motion &motion)
{
    if (motion.isNone() || motion.duration() <= 0) {
        jumpTo(target);
        return;
    }
    // Asking again for the target already under way does not restart the move, and the motion
    // passed in is then ignored.
    if (target == m_to && (isRunning() || m_value == target))
        return;
    m_animation->stop();
    m_motion = motion;
    // Starting from the value shown now avoids a leap: turned back to 0 at 0.4, it moves from 0.4.
    m_from = m_value;
    m_to = target;
    m_animation->setDuration(motion.duration());
    m_animation->start();
}

void AnimatedValue::jumpTo(qreal target)
{
    // Read before stop() clears it: cutting a move short calls back even if the value stays the
    // same, while a jump to the resting value is silent.
    const bool wasRunning = isRunning();
    m_animation->stop();
    const bool moved = m_value != target;
    m_value = m_from = m_to = target;
    if ((moved || wasRunning) && m_onFrame)
        m_onFrame();
}

} // namespace Orvane
