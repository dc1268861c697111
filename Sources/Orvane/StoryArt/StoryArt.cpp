/*
 * Keeps the clock, the scaling and the image loading that a subclass's paintArt draws with, plus
 * the timing curves it can sample. Showing the widget starts the timer while there is still
 * something to play; each tick turns elapsed time into m_time and asks for a repaint, and painting
 * maps the design box into the widget before calling paintArt. The clock stops at duration(), on
 * hiding, under reduce motion, and for good once setTime has chosen a moment. Images come from
 * m_images first, then the shared cache, then a request whose arrival repaints.
 */
#include "StoryArt/StoryArt.h"

#include "Kit/ArtworkCache.h"
#include "Kit/Motion.h"
#include "Support/Completion.h"

#include <QCoro/QCoroTask>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvane {

namespace ArtMotion {

namespace {
// Past this many seconds a spring counts as settled: the arts' springs are then within a
// ten-thousandth of their target.
constexpr double springRest = 1.5;

double cubicBezier(double x1, double y1, double x2, double y2, double x)
{
    // Solve for the curve parameter whose x is `x`, then answer its y.
    double lo = 0, hi = 1, u = x;
    // Bisects on u, relying on x growing with u, which holds for x1 and x2 within 0 to 1. The
    // first guess is x itself: for easeInOut at x = 0.5 it gives bx = 0.5 at once and the answer
    // 0.5.
    for (int i = 0; i < 30; ++i) {
        const double v = 1 - u;
        const double bx = 3 * v * v * u * x1 + 3 * v * u * u * x2 + u * u * u;
        if (std::abs(bx - x) < 1e-5)
            break;
        (bx < x ? lo : hi) = u;
        u = (lo + hi) / 2;
    }
    const double v = 1 - u;
    return 3 * v * v * u * y1 + 3 * v * u * u * y2 + u * u * u;
}

double curve(double start, double seconds, double t, double x1, double y1, double x2, double y2)
{
    if (t <= start)
        return 0;
    // An infinite t ends here, before the division below; a zero or negative length makes a plain
    // step from 0 to 1.
    if (seconds <= 0 || t >= start + seconds)
        return 1;
    return cubicBezier(x1, y1, x2, y2, (t - start) / seconds);
}
} // namespace

double easeOut(double start, double seconds, double t) { return curve(start, seconds, t, 0, 0, 0.58, 1); }

double easeInOut(double start, double seconds, double t)
{
    return curve(start, seconds, t, 0.42, 0, 0.58, 1);
}

double spring(double start, double response, double damping, double t)
{
    if (t <= start)
        return 0;
    if (t - start >= springRest)
        return 1;
    return Motion::springPosition(response, damping, t - start);
}

double beatSpring(double start, double t) { return spring(start, 0.6, 0.82, t); }

double mix(double from, double to, double progress) { return from + (to - from) * progress; }

int Beats::step(double t) const
{
    int k = 0;
    double sum = 0;
    // A step counts from its exact moment: with waits of 1 and 2 s, t = 1 gives step 1, t = 2.9
    // still 1, and t = 3 gives step 2.
    for (const double wait : m_waits) {
        sum += wait;
        if (t < sum)
            break;
        ++k;
    }
    return k;
}

double Beats::at(int k) const
{
    double sum = 0;
    for (int i = 0; i < std::min(k, last()); ++i)
        sum += m_waits[std::size_t(i)];
    return sum;
}

double Beats::toward(int k, double t) const
{
    // Step 0 is the starting state, so it counts as arrived; a step past the last is not reached
    // and stays 0.
    if (k <= 0)
        return 1;
    if (k > last() || step(t) < k)
        return 0;
    return beatSpring(at(k), t);
}

} // namespace ArtMotion

StoryArt::StoryArt(QSizeF designSize, QWidget *parent)
    : QWidget(parent), m_design(designSize), m_reduceMotion(Theme::shared().reduceMotion())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_frames.setTimerType(Qt::PreciseTimer);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &StoryArt::tick);
    Theme::repaintOnChange(this);
    // The desktop's setting is followed until someone sets one for this art.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        if (!m_reduceChosen && m_reduceMotion != Theme::shared().reduceMotion()) {
            m_reduceMotion = Theme::shared().reduceMotion();
            if (m_reduceMotion)
                m_frames.stop();
            update();
        }
    });
}

StoryArt::~StoryArt() = default;

QSize StoryArt::sizeHint() const { return m_design.toSize(); }

qreal StoryArt::fitScale() const
{
    if (m_design.isEmpty())
        return 1;
    return std::max<qreal>(0, std::min({qreal(1), width() / m_design.width(),
                                        height() / m_design.height()}));
}

QTransform StoryArt::designToWidget() const
{
    const qreal s = fitScale();
    QTransform t;
    // The last call acts first on a point: the design's centre moves to the origin, is scaled
    // there, then goes to the widget's centre.
    t.translate(width() / 2.0, height() / 2.0);
    t.scale(s, s);
    t.translate(-m_design.width() / 2.0, -m_design.height() / 2.0);
    return t;
}

void StoryArt::setTime(double seconds)
{
    // Nothing clears this flag, so later shows and wakes leave the chosen moment alone.
    m_frozen = true;
    m_frames.stop();
    m_time = std::max(0.0, seconds);
    update();
    // What follows the clock follows a moment set from outside as well.
    emit ticked();
}

void StoryArt::setReduceMotion(bool reduce)
{
    m_reduceChosen = true;
    m_reduceMotion = reduce;
    if (reduce)
        m_frames.stop();
    update();
}

void StoryArt::setAppearance(std::optional<Appearance> appearance)
{
    m_appearance = appearance;
    update();
}

QColor StoryArt::color(const ColorPair &pair) const
{
    return m_appearance ? pair.resolved(*m_appearance) : Theme::shared().color(pair);
}

bool StoryArt::isDark() const
{
    return m_appearance ? *m_appearance == Appearance::Dark : Theme::shared().isDark();
}

double StoryArt::now() const
{
    return m_reduceMotion ? std::numeric_limits<double>::infinity() : m_time;
}

void StoryArt::paintDesign(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintArt(painter);
    painter.restore();
}

void StoryArt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setTransform(designToWidget());
    paintDesign(painter);
}

void StoryArt::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reset before startClock, which would refuse to run a picture still standing at its end.
    if (m_replays && !m_frozen)
        m_time = 0;
    startClock();
}

void StoryArt::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

void StoryArt::wake()
{
    update();
    if (isVisible() && !m_frames.isActive())
        startClock();
}

void StoryArt::startClock()
{
    if (m_frozen || m_reduceMotion || m_time >= duration())
        return;
    // Time spent hidden doesn't count: a picture hidden at 2 s goes on from 2 s with the elapsed
    // clock back at zero.
    m_base = m_time;
    m_clock.start();
    m_frames.start();
}

void StoryArt::tick()
{
    // Taken from the elapsed clock, not by adding 16 ms a tick, so late or dropped ticks don't
    // slow the picture.
    m_time = m_base + m_clock.nsecsElapsed() / 1e9;
    if (m_time >= duration()) {
        m_time = duration();
        m_frames.stop();
    }
    update();
    emit ticked();
}

void StoryArt::mousePressEvent(QMouseEvent *event)
{
    bool invertible = false;
    // A widget with no width or height scales by 0 and has no way back to design points, so
    // pressAt is skipped.
    const QTransform back = designToWidget().inverted(&invertible);
    if (invertible)
        pressAt(back.map(event->position()));
    QWidget::mousePressEvent(event);
}


// The pointer leads into m_images, where a later insert may move the entries; use it before asking
// for another image or returning to the event loop.
const QImage *StoryArt::image(const std::optional<QString> &url)
{
    if (!url || url->isEmpty())
        return nullptr;
    if (const auto found = m_images.constFind(*url); found != m_images.constEnd())
        return &found.value();
    if (const std::optional<QImage> cached = ArtworkCache::shared().cached(*url)) {
        m_images.insert(*url, *cached);
        return &m_images[*url];
    }
    load(*url);
    return nullptr;
}

void StoryArt::load(const QString &url)
{
    if (m_requested.contains(url) || !ArtworkCache::isAllowed(url))
        return;
    // Stays set even when no image comes, so a failing address isn't requested again on each
    // repaint.
    m_requested.insert(url);
    ArtworkCache::shared().deliver(url, this, [this, url](std::optional<QImage> image) {
        if (!image)
            return;
        m_images.insert(url, std::move(*image));
        update();
    });
}

} // namespace Orvane
