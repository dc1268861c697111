#pragma once

#include "Kit/Motion.h"

#include <QAbstractButton>

namespace Orvane {

struct SettingSwitchStyle {
    static constexpr int width = 32;
    static constexpr int height = 18;
    static constexpr int knobInset = 2;
    static constexpr qreal slideSeconds = 0.15;
    static constexpr qreal knobShadowOpacity = 0.2;
    static constexpr qreal disabledOpacity = 0.45;
};

// The small on/off switch of a settings row, filled with the accent colour while on. Its label
// is not drawn; it names the switch for accessibility. A click flips it and reports `toggled`;
// setChecked() shows a value from outside.
class SettingSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingSwitch(const QString &label, bool on = false, QWidget *parent = nullptr);

    // 0 off, 1 on, between while the knob slides.
    qreal position() const { return m_knob.value(); }
    QRectF knobRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    AnimatedValue m_knob;
};

} // namespace Orvane
