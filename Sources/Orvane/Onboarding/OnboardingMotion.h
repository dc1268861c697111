#pragma once

#include "Kit/Motion.h"
#include "Kit/Theme.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QSequentialAnimationGroup;

namespace Orvane {

// The first-run screens' shared timing: a quick start and a long, gentle settle.
namespace OnboardingTiming {
Motion transition();
// Whether the desktop asks for reduced motion; every moving piece of the first run reads it.
bool reduceMotion();
} // namespace OnboardingTiming

// How a view looks part way through the blur-fade: 0 fully shown, 1 gone.
struct BlurFade {
    qreal opacity = 1;
    qreal blurRadius = 0;
    qreal scale = 1;
    static BlurFade at(qreal progress);
    bool operator==(const BlurFade &) const = default;
};

// The picture blurred by `radius` pixels with the kit's box blur, channel by channel.
QImage blurredImage(const QImage &image, qreal radius);

// Draws a widget's picture with opacity, a downward offset, a blur and a scale about its
// centre: the one effect behind the entrances and the blur-fade.
class MotionEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit MotionEffect(QObject *parent = nullptr);

    qreal opacity() const { return m_opacity; }
    qreal offset() const { return m_offset; }
    qreal blurRadius() const { return m_blur; }
    qreal scale() const { return m_scale; }
    // Degrees tipped back about the horizontal axis through the centre.
    qreal tilt() const { return m_tilt; }
    void set(qreal opacity, qreal offset, qreal blurRadius, qreal scale = 1, qreal tilt = 0);

protected:
    QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;

private:
    qreal m_opacity = 1;
    qreal m_offset = 0;
    qreal m_blur = 0;
    qreal m_scale = 1;
    qreal m_tilt = 0;
};

// An entrance played once, when its widget first comes on screen, after a delay. Under reduce
// motion the widget stands in place from the start. Owned by the widget.
class Entrance final : public QObject {
    Q_OBJECT

public:
    // Fades in and springs up from `offset` below its place, `step` × `index` seconds late.
    static Entrance *staggered(QWidget *widget, int index, qreal step, qreal offset);
    // Fades in and sharpens from a 6-pixel blur over 0.5 s, `index` × 0.12 s late.
    static Entrance *flyIn(QWidget *widget, int index);

    bool entered() const { return m_entered; }
    // Milliseconds from coming on screen to the start of the movement.
    int delay() const { return m_delay; }
    // The effect while the entrance has not finished; none before or after.
    MotionEffect *effect() const { return m_effect; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Staggered, FlyIn };
    Entrance(QWidget *widget, Kind kind, int delay, qreal offset, Motion motion);
    void apply(qreal progress);
    void play();

    QWidget *m_widget;
    Kind m_kind;
    int m_delay;
    qreal m_offset;
    Motion m_motion;
    QPointer<MotionEffect> m_effect;
    QSequentialAnimationGroup *m_group = nullptr;
    bool m_entered = false;
};

// A number that counts from `from` to `target` with an ease-out the first time it is shown,
// and stays where it arrived: a later target or a second showing changes nothing.
class CountUp final : public QLabel {
    Q_OBJECT

public:
    using Format = std::function<QString(std::int64_t)>;

    CountUp(double target, double from, double duration, Format format = {},
            QWidget *parent = nullptr);

    // The value rounded half away from zero, in `format` (plain decimal by default); nothing
    // for a value that is not finite or does not fit 64 bits.
    static QString countingText(double value, const Format &format = {});

    // The value drawn now; none until first shown.
    std::optional<double> shown() const { return m_shown; }
    void setTarget(double target) { m_target = target; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void draw(double value);

    double m_target;
    double m_from;
    double m_duration;
    Format m_format;
    std::optional<double> m_shown;
    AnimatedValue *m_value;
};

// A status line that moves to the next of its lines every `interval` seconds while shown: the
// new line rises in from below as the old one sinks away and both fade; under reduce motion
// it is swapped in place.
class RotatingLine final : public QWidget {
    Q_OBJECT

public:
    RotatingLine(QStringList lines, double interval, QWidget *parent = nullptr);

    void setFont(const QFont &font);
    void setColor(ColorPair color);
    // Centred unless told otherwise.
    void setAlignment(Qt::Alignment alignment);
    QString text() const;
    int index() const { return m_index; }
    const QTimer &timer() const { return m_timer; }
    // What the timer does: the next line.
    void advance();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString lineAt(int index) const;

    QStringList m_lines;
    int m_index = 0;
    QTimer m_timer;
    AnimatedValue *m_change;
    ColorPair m_color = Theme::secondary;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};

// Holds one page and swaps it for the next with the blur-fade: the old page's picture fades,
// blurs and shrinks away while the new one's comes in from that state, both painted from
// grabbed pictures over the host's background, then the new page itself shows. Under reduce
// motion, or while the host is hidden, the swap is immediate.
class BlurFadeHost final : public QWidget {
    Q_OBJECT

public:
    explicit BlurFadeHost(QWidget *parent = nullptr);

    QWidget *current() const { return m_current; }
    // Takes `page` (the old one is deleted) and plays the transition, unless told not to.
    void setPage(QWidget *page, bool animate = true);
    bool transitioning() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Overlay;
    QPointer<QWidget> m_current;
    Overlay *m_overlay = nullptr;
};

} // namespace Orvane
