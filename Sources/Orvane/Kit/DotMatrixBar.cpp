/*
 * Animates the meter by moving damped springs towards the inputs and handing their positions to a
 * renderer, whose images paintEvent() puts together. setInputs() only stores targets and wakes the
 * timer; tick() advances the springs, draws a frame into m_output and asks for a repaint, so
 * painting never moves the animation. The renderer depends on width, scale and theme. When one of
 * them changes it is rebuilt and m_output is cleared with it.
 */
#include "Kit/DotMatrixBar.h"

#include "Kit/Theme.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

constexpr double frameSeconds = 1.0 / 60.0;
constexpr double subStep = 1.0 / 240.0;
constexpr int timerMilliseconds = 16;

double monotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Never 0, which stands for "no earlier tick".
    return 1.0 + double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

// m_hues is declared before m_sizes and m_focus, so it is filled when they take their length from
// it; by then the parameter has been moved from.
DotMatrixBar::DotMatrixBar(std::vector<DotHue> hues, QWidget *parent)
    : QWidget(parent), m_hues(std::move(hues)), m_now(&monotonicSeconds),
      m_sizes(m_hues.size()), m_focus(m_hues.size())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(canvasHeight);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(timerMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &DotMatrixBar::tick);
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        rebuildIfNeeded();
        wake();
    });
}

DotMatrixBar::~DotMatrixBar() = default;

QSize DotMatrixBar::sizeHint() const { return {340, canvasHeight}; }
QSize DotMatrixBar::minimumSizeHint() const { return {0, canvasHeight}; }

void DotMatrixBar::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    wake();
}

void DotMatrixBar::setScaleOverride(std::optional<double> scale)
{
    m_scaleOverride = scale;
    // Forces a new renderer even at an unchanged scale, which also takes up a newly set random
    // source.
    m_renderer.reset();
    rebuildIfNeeded();
    wake();
}

double DotMatrixBar::scale() const
{
    return std::min(m_scaleOverride.value_or(devicePixelRatioF()), 2.0);
}

std::vector<double> DotMatrixBar::shownSizes() const
{
    std::vector<double> out;
    for (const Spring &spring : m_sizes)
        out.push_back(spring.x);
    return out;
}

void DotMatrixBar::rebuildIfNeeded()
{
    // With margins of 20, a widget 340 wide has a track of 300; at 80 or less nothing is drawn.
    const double trackWidth = width() - 2 * DotMatrixRenderer::margin;
    if (trackWidth <= 40) {
        m_renderer.reset();
        m_output = {};
        return;
    }
    const double wanted = scale();
    // Unlit dots and the hot colour are white on a dark surface; a light one needs the light set.
    const bool dark = Theme::shared().isDark();
    // Compares the clamped scale, so that a wanted 0.8 matches a renderer reporting 1 and doesn't
    // rebuild it on every frame.
    if (m_renderer && m_renderer->width() == std::floor(trackWidth) &&
        m_renderer->scale() == std::clamp(wanted, 1.0, 2.0) && m_renderer->isDark() == dark)
        return;
    m_renderer = DotMatrixRenderer::make(trackWidth, wanted, m_hues, dark, m_random);
    // paintEvent() draws nothing until the next tick() fills this, so an image of the old size is
    // never stretched onto the new track.
    m_output = {};
}

void DotMatrixBar::wake()
{
    // Also reset while the timer runs, so a change arriving just before the stop still gets its
    // frames.
    m_settledFrames = 0;
    if (!isVisible() || m_timer.isActive())
        return;
    // Keeps the time spent stopped from counting as elapsed; the first tick takes 1/60 s instead.
    m_last = 0;
    m_timer.start();
}

void DotMatrixBar::tick()
{
    const double now = m_now();
    // After a stall of 2 s the animation moves on by only 0.05 s.
    const double dt = m_last == 0 ? frameSeconds : std::clamp(now - m_last, subStep, 0.05);
    m_last = now;
    if (!m_inputs.reduceMotion)
        m_clock += dt;

    // A new width or screen scale builds a new renderer (cheap when nothing changed).
    rebuildIfNeeded();
    if (!m_renderer) {
        // Nothing can be drawn at this width (or building failed): the clock keeps running and
        // every frame tries again.
        return;
    }

    // A frame of 1/60 s makes 4 steps and the longest, 0.05 s, makes 12; the 1e-9 keeps rounding
    // from adding one. A single step of 0.05 s would make the stiffest springs (340, 37) diverge.
    const int steps = std::max(1, int(std::ceil(dt / subStep - 1e-9)));
    const double h = dt / steps;
    bool moving = false;
    const auto advance = [&](Spring &spring, double target, double k, double c, bool jump) {
        if (jump) {
            spring = {target, 0};
            return;
        }
        for (int i = 0; i < steps; ++i) {
            // The new speed is used for the position straight away, which keeps the integration
            // steadier than using the old one.
            spring.v += h * (k * (target - spring.x) - c * spring.v);
            spring.x += h * spring.v;
        }
        // Both must be small, as a spring can be fast at its target or slow far from it. Snapping
        // cuts off the endless tail so the timer can stop.
        if (std::abs(spring.v) < 0.4 && std::abs(target - spring.x) < 0.02)
            spring = {target, 0};
        else
            moving = true;
    };
    const bool scanning = m_inputs.scanning;
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        // A segment without a size shrinks to 0; surplus sizes are ignored.
        const double target = i < m_inputs.sizes.size() ? m_inputs.sizes[i] : 0.0;
        // Damping is about twice the root of the stiffness (2 * sqrt(150) is 24.5), so sizes
        // settle with practically no overshoot. Change the two together. Scanning uses a softer
        // pair.
        advance(m_sizes[i], target, scanning ? 60 : 150, scanning ? 15.5 : 24.5,
                m_inputs.reduceMotion);
    }
    // Reduced motion makes only the sizes jump; focus, dimming and glow still fade.
    for (std::size_t i = 0; i < m_focus.size(); ++i)
        advance(m_focus[i], int(i) == m_inputs.hover ? 1 : 0, 340, 37, false);
    advance(m_dim, m_inputs.hover < 0 ? 0 : 1, 340, 37, false);
    advance(m_scanGlow, scanning ? 1 : 0, 120, 22, false);

    DotMatrixRenderer::Frame frame;
    for (const Spring &spring : m_sizes)
        frame.sizes.push_back(spring.x);
    for (const Spring &spring : m_focus)
        frame.focus.push_back(std::clamp(spring.x, 0.0, 1.0));
    frame.dim = std::clamp(m_dim.x, 0.0, 1.0);
    frame.scan = std::clamp(m_scanGlow.x, 0.0, 1.0);
    frame.spill = m_inputs.reduceMotion ? -1 : m_inputs.spill;
    frame.disk = std::max(m_inputs.capacity, 1.0);
    frame.dt = dt;
    frame.t = m_clock;
    m_output = m_renderer->draw(frame);
    update();

    // A scan or a spill keeps the timer going even with every spring at rest.
    if (moving || m_output.busy || scanning || m_inputs.spill >= 0) {
        m_settledFrames = 0;
    } else if (++m_settledFrames >= 2) {
        m_timer.stop();
    }
}

void DotMatrixBar::paintEvent(QPaintEvent *)
{
    if (!m_renderer || m_output.cells.isNull())
        return;
    QPainter painter(this);
    const double w = m_renderer->width();
    const double top = DotMatrixRenderer::trackTop;
    const double margin = DotMatrixRenderer::margin;
    const QRectF track(margin, top, w, DotMatrixRenderer::trackHeight);

    // The glow: one pixel per dot, smoothed as it is stretched; 6 spare cells on every side.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(0.7);
    // Each glow pixel covers 4 by 4 points, so the 6 spare cells make the offset of 24.
    painter.drawImage(QRectF(margin + m_renderer->ox() - 24, top - 24,
                             m_renderer->glowWidth() * 4.0, m_renderer->glowHeight() * 4.0),
                      m_output.glow);
    painter.setOpacity(1);

    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath rounded;
    rounded.addRoundedRect(track, Theme::metrics().radius.card, Theme::metrics().radius.card);
    painter.save();
    painter.setClipPath(rounded);
    for (const DotMatrixRenderer::Fill &fill : m_output.fills)
        painter.fillRect(fill.rect.translated(track.topLeft()), fill.color);
    // Dots stay crisp: nearest-neighbour when the bitmap meets another pixel ratio.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(track, m_output.cells);
    painter.restore();
    painter.setPen(QPen(m_renderer->isDark() ? QColor::fromRgbF(1, 1, 1, 0.07f)
                                             : QColor::fromRgbF(0, 0, 0, 0.08f),
                        1));
    painter.setBrush(Qt::NoBrush);
    // Half a point inwards puts the line of width 1 wholly inside the track.
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), Theme::metrics().radius.card,
                            Theme::metrics().radius.card);

    if (!m_output.overlay.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Drawn last and after the clip is lifted, so it can reach beyond the track.
        painter.drawImage(QRectF(0, 0, w + 2 * margin, DotMatrixRenderer::canvasHeight),
                          m_output.overlay);
    }
}

void DotMatrixBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuildIfNeeded();
    wake();
}

void DotMatrixBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    wake();
}

void DotMatrixBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The springs keep their positions, so the animation goes on from there when shown again.
    m_timer.stop();
}

void DotMatrixBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // On another screen the scale may differ; the next frame rebuilds the renderer if so.
    if (event->type() == QEvent::ScreenChangeInternal)
        wake();
}

} // namespace Orvane
