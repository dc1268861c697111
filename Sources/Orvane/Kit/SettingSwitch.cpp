/*
 * Draws an on/off switch whose state is the button's checked flag and whose knob position is a
 * separate animated value from 0 to 1. Setting the state from code moves the knob at once, while a
 * click animates it. Painting reads only the animated value, so the track colour and the knob stay
 * in step during a slide.
 */
#include "Kit/SettingSwitch.h"

#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QPainter>

namespace Orvane {

SettingSwitch::SettingSwitch(const QString &label, bool on, QWidget *parent)
    : QAbstractButton(parent), m_knob(this, on ? 1.0 : 0.0)
{
    // Must come before setChecked(), which Qt ignores on a button that is not checkable.
    setCheckable(true);
    setChecked(on);
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    Theme::repaintOnChange(this);
}

QSize SettingSwitch::sizeHint() const
{
    return QSize(SettingSwitchStyle::width, SettingSwitchStyle::height);
}

void SettingSwitch::checkStateSet()
{
    // A value shown from outside jumps; a click slides (nextCheckState).
    m_knob.jumpTo(isChecked() ? 1 : 0);
    update();
}

void SettingSwitch::nextCheckState()
{
    // The base call flips the state and emits toggled, so the target is read only afterwards: if a
    // handler sets the switch back, the knob goes to the state that was left. Qt does not call
    // checkStateSet() during a click, so the slide is not replaced by a jump.
    QAbstractButton::nextCheckState();
    m_knob.animateTo(isChecked() ? 1 : 0, Motion::easeOut(SettingSwitchStyle::slideSeconds));
}

QRectF SettingSwitch::knobRect() const
{
    const QRectF track(0, 0, SettingSwitchStyle::width, SettingSwitchStyle::height);
    // With an 18 high track and an inset of 2 the knob is 14 wide and travels 32 - 4 - 14 = 14, so
    // its left edge goes from 2 when off to 16 when on.
    const qreal extent = track.height() - 2 * SettingSwitchStyle::knobInset;
    const qreal travel = track.width() - 2 * SettingSwitchStyle::knobInset - extent;
    return QRectF(SettingSwitchStyle::knobInset + travel * m_knob.value(), SettingSwitchStyle::knobInset, extent,
                  extent);
}

void SettingSwitch::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(SettingSwitchStyle::disabledOpacity);
    const QRectF track(0, 0, SettingSwitchStyle::width, SettingSwitchStyle::height);
    const qreal on = m_knob.value();
    painter.fillPath(Painting::capsule(track),
                     Painting::mix(theme.color(Theme::controlBorder), theme.color(Theme::accent), std::clamp(on, 0.0, 1.0)));
    const QRectF knob = knobRect();
    Painting::shadow(painter, knob, knob.height() / 2,
                     theme.color(Tint{Theme::black, SettingSwitchStyle::knobShadowOpacity}), 1, QPointF(0, 0.5));
    QPainterPath circle;
    circle.addEllipse(knob);
    painter.fillPath(circle, theme.color(Theme::white));
    // The half-pixel inset keeps the 1-wide focus ring inside the widget, where it is not clipped.
    if (hasFocus())
        painter.strokePath(Painting::capsule(track.adjusted(0.5, 0.5, -0.5, -0.5)),
                           QPen(Painting::faded(theme.color(Theme::accent), 0.6), 1));
}

} // namespace Orvane
