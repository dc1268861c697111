/*
 * Draws and times the movement of the onboarding screens: widgets that fade in, numbers that count
 * up, loading lines that take turns and pages that dissolve into each other. Entrance drives a
 * MotionEffect on its widget, while BlurFadeHost lays an overlay with pictures of the old and new
 * page over itself; both paint through paintFaded, which does the fading, blurring and scaling.
 * The motion starts from show events, timer ticks or setPage, and AnimatedValue or a Qt animation
 * supplies the progress. Each of these paths asks OnboardingTiming::reduceMotion and goes straight
 * to the end state when it is on.
 */
#include "Onboarding/OnboardingMotion.h"

#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvane {

// Built on the first call and shared from then on; the page overlay runs its cross-fade on this
// curve.
Motion OnboardingTiming::transition()
{
    static const Motion motion = Motion::bezier(QPointF(0.22, 0.8), QPointF(0.24, 1.0), 0.6);
    return motion;
}

bool OnboardingTiming::reduceMotion()
{
    return Theme::shared().reduceMotion();
}

// The look of a page that is `progress` of the way out: 0 gives full opacity, no blur and full
// size, 1 gives opacity 0, blur 16 and scale 0.965. An arriving page uses the same formula with 1
// - progress.
BlurFade BlurFade::at(qreal progress)
{
    return {1 - progress, 16 * progress, 1 - 0.035 * progress};
}

// Works on premultiplied pixels, so the hidden colour of transparent pixels cannot bleed into the
// visible edges. A radius of zero or less, or a null image, returns just the converted picture.
QImage blurredImage(const QImage &image, qreal radius)
{
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0 || source.isNull())
        return source;
    const int w = source.width();
    const int h = source.height();
    // The kit's blur works on one 8-bit plane: each channel of the premultiplied picture in turn.
    for (int channel = 0; channel < 4; ++channel) {
        QImage plane(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            uchar *out = plane.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = uchar((in[x] >> (channel * 8)) & 0xFF);
        }
        Painting::boxBlur(plane, radius / 2);
        for (int y = 0; y < h; ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(source.scanLine(y));
            const uchar *in = plane.constScanLine(y);
            // Clears only the byte about to be replaced: for channel 2 the mask is 0xFF00FFFF, so
            // alpha, green and blue stay as they are.
            const QRgb keep = ~(QRgb(0xFF) << (channel * 8));
            for (int x = 0; x < w; ++x)
                row[x] = (row[x] & keep) | (QRgb(in[x]) << (channel * 8));
        }
    }
    // Rounding may leave a colour channel a step above its alpha, which premultiplied colour
    // does not allow.
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(source.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // With alpha 100, a red of 101 is lowered to 100.
            const int a = qAlpha(row[x]);
            row[x] = qRgba(std::min(qRed(row[x]), a), std::min(qGreen(row[x]), a),
                           std::min(qBlue(row[x]), a), a);
        }
    }
    return source;
}

namespace {

// Draws a picture at `target` with the blur-fade's look; a strong blur works on a half-size
// copy, which looks the same and costs a quarter.
void paintFaded(QPainter &painter, const QImage &image, const QRectF &target, qreal opacity,
                qreal blurRadius, qreal scale, qreal offset = 0, qreal tilt = 0)
{
    if (image.isNull() || opacity <= 0)
        return;
    QImage picture = image;
    const qreal ratio = image.devicePixelRatio();
    // The blur is given in logical units, so the pixel ratio turns it into image pixels. A blur of
    // 16 at ratio 2 is 32 pixels, done as 16 on the half-size copy. The smaller picture still
    // fills `target`, because drawImage stretches it.
    if (blurRadius * ratio >= 2) {
        QImage half = image.scaled(image.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture = blurredImage(half, blurRadius * ratio / 2);
    } else if (blurRadius > 0) {
        picture = blurredImage(image, blurRadius * ratio);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving to the centre first and back last makes the tilt and the scale turn about the middle
    // of the target rather than the painter's origin.
    const QPointF centre = target.center();
    QTransform transform = painter.transform();
    transform.translate(centre.x(), centre.y() + offset);
    if (tilt != 0)
        transform.rotate(tilt, Qt::XAxis);
    transform.scale(scale, scale);
    transform.translate(-centre.x(), -centre.y());
    painter.setTransform(transform);
    painter.drawImage(target, picture);
    painter.restore();
}

// The widget alone, on a clear background, at the screen's pixel ratio.
QImage pictureOf(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the widget's own backdrop out, so the
    // picture stays clear where nothing is painted.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// MARK: MotionEffect

MotionEffect::MotionEffect(QObject *parent) : QGraphicsEffect(parent) {}

void MotionEffect::set(qreal opacity, qreal offset, qreal blurRadius, qreal scale, qreal tilt)
{
    m_tilt = tilt;
    // Blur and offset are the two values boundingRectFor reads, so only a change in them makes Qt
    // ask for the bounds again; the others need just a repaint.
    const bool grows = blurRadius != m_blur || offset != m_offset;
    m_opacity = opacity;
    m_offset = offset;
    m_blur = blurRadius;
    m_scale = scale;
    if (grows)
        updateBoundingRect();
    update();
}

// Room for the blur on all sides, plus the shift on the side it goes to. With blur 6 and offset 20
// the top grows by 6 and the bottom by 26; with offset -20 it is the other way round.
QRectF MotionEffect::boundingRectFor(const QRectF &rect) const
{
    const qreal b = std::ceil(m_blur);
    return rect.adjusted(-b, -b + std::min<qreal>(0, m_offset), b, b + std::max<qreal>(0, m_offset));
}

void MotionEffect::draw(QPainter *painter)
{
    // At rest the source is drawn directly, without the detour through a pixmap.
    if (m_opacity >= 1 && m_offset == 0 && m_blur <= 0 && m_scale == 1 && m_tilt == 0) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0)
        return;
    QPoint origin;
    // The padding gives the pixmap a transparent margin as wide as the bounds, so the blur can
    // spread past the widget's edge instead of being cut off.
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, PadToEffectiveBoundingRect);
    const QRectF target(QPointF(origin), pixmap.deviceIndependentSize());
    paintFaded(*painter, pixmap.toImage(), target, m_opacity, m_blur, m_scale, m_offset, m_tilt);
}

// MARK: Entrance

Entrance::Entrance(QWidget *widget, Kind kind, int delay, qreal offset, Motion motion)
    : QObject(widget), m_widget(widget), m_kind(kind), m_delay(delay), m_offset(offset),
      m_motion(motion)
{
    // Counts as entered from the start: no effect and no event filter are installed, so the widget
    // simply appears.
    if (OnboardingTiming::reduceMotion()) {
        m_entered = true;
        return;
    }
    m_effect = new MotionEffect(widget);
    widget->setGraphicsEffect(m_effect);
    // Progress 0 means opacity 0, so the widget stays invisible until its first show starts the
    // animation.
    apply(0);
    widget->installEventFilter(this);
}

// `step` is in seconds and the delay in milliseconds: index 3 with a step of 0.05 waits 150 ms.
Entrance *Entrance::staggered(QWidget *widget, int index, qreal step, qreal offset)
{
    return new Entrance(widget, Kind::Staggered, qRound(step * index * 1000), offset,
                        Motion::spring(0.5, 0.85));
}

Entrance *Entrance::flyIn(QWidget *widget, int index)
{
    return new Entrance(widget, Kind::FlyIn, qRound(index * 120.0), 0, Motion::easeOut(0.5));
}

// Opacity is clamped, but a staggered offset is not, so progress past 1 carries the widget beyond
// its place: offset 20 gives 15 at progress 0.25 and -1 at 1.05. The fly-in blur falls from 6 to 0
// and is held there, as a blur cannot be negative.
void Entrance::apply(qreal progress)
{
    if (!m_effect)
        return;
    const qreal opacity = std::clamp<qreal>(progress, 0, 1);
    if (m_kind == Kind::Staggered)
        m_effect->set(opacity, m_offset * (1 - progress), 0);
    else
        m_effect->set(opacity, 0, 6 * std::max<qreal>(0, 1 - progress));
}

bool Entrance::eventFilter(QObject *watched, QEvent *event)
{
    // Only the first show plays. m_group blocks a restart when the widget is hidden and shown
    // again midway, and the event still goes on to the widget.
    if (watched == m_widget && event->type() == QEvent::Show && !m_group && !m_entered)
        play();
    return QObject::eventFilter(watched, event);
}

void Entrance::play()
{
    m_group = new QSequentialAnimationGroup(this);
    if (m_delay > 0)
        m_group->addPause(m_delay);
    // Runs evenly from 0 to 1; the curve comes from m_motion.valueAt in the handler, which may
    // return values outside that range.
    auto *move = new QVariantAnimation(m_group);
    move->setStartValue(0.0);
    move->setEndValue(1.0);
    move->setDuration(std::max(1, m_motion.duration()));
    connect(move, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(m_motion.valueAt(value.toReal())); });
    m_group->addAnimation(move);
    connect(m_group, &QAbstractAnimation::finished, this, [this] {
        m_entered = true;
        // Settled: the widget draws itself directly again.
        if (m_widget->graphicsEffect() == m_effect)
            m_widget->setGraphicsEffect(nullptr);
    });
    m_group->start();
}

// MARK: CountUp

CountUp::CountUp(double target, double from, double duration, Format format, QWidget *parent)
    : QLabel(parent), m_target(target), m_from(from), m_duration(duration),
      m_format(std::move(format)),
      m_value(new AnimatedValue(this, [this] { draw(m_value->value()); }, from))
{
    QLabel::setText(countingText(OnboardingTiming::reduceMotion() ? target : from, m_format));
}

// Rounds halves away from zero, so 2.5 shows as 3. NaN, infinities and values outside the 64-bit
// range give an empty text, because casting them would be undefined. Without a format the plain
// number is used.
QString CountUp::countingText(double value, const Format &format)
{
    const double rounded = std::round(value);
    // 2^63 itself does not fit.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0
        || rounded < -9223372036854775808.0)
        return {};
    const auto whole = static_cast<std::int64_t>(rounded);
    return format ? format(whole) : QString::number(whole);
}

// The count waits for the label to be shown, so it isn't spent while hidden; later shows leave the
// text alone.
void CountUp::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    if (m_shown)
        return;
    if (OnboardingTiming::reduceMotion() || m_duration <= 0) {
        m_value->jumpTo(m_target);
        draw(m_target);
        return;
    }
    draw(m_from);
    m_value->animateTo(m_target, Motion::easeOut(m_duration));
}

// Writes m_shown, the field showEvent tests before it starts a count.
void CountUp::draw(double value)
{
    m_shown = value;
    QLabel::setText(countingText(value, m_format));
}

// MARK: RotatingLine

RotatingLine::RotatingLine(QStringList lines, double interval, QWidget *parent)
    : QWidget(parent), m_lines(std::move(lines)), m_change(new AnimatedValue(this, 1.0))
{
    // Seconds become milliseconds, 2.5 giving 2500, and a negative interval becomes 0.
    m_timer.setInterval(int(std::max(0.0, interval) * 1000));
    connect(&m_timer, &QTimer::timeout, this, &RotatingLine::advance);
    setAccessibleName(QStringLiteral("Loading"));
    Theme::repaintOnChange(this);
}

void RotatingLine::setFont(const QFont &font)
{
    QWidget::setFont(font);
    updateGeometry();
}

void RotatingLine::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void RotatingLine::setColor(ColorPair color)
{
    m_color = color;
    update();
}

// The index keeps growing and wraps here: index 5 of three lines gives the third. The empty check
// keeps the remainder from dividing by zero.
QString RotatingLine::lineAt(int index) const
{
    if (m_lines.isEmpty())
        return {};
    return m_lines.at(index % m_lines.size());
}

QString RotatingLine::text() const
{
    return lineAt(m_index);
}

void RotatingLine::advance()
{
    // Raised before the progress goes back to 0, so while a change runs index - 1 is the line that
    // leaves.
    ++m_index;
    if (OnboardingTiming::reduceMotion()) {
        m_change->jumpTo(1);
        update();
        return;
    }
    m_change->jumpTo(0);
    m_change->animateTo(1, Motion::easeInOut(0.3));
}

// Measures the widest of all the lines, so the layout does not shift when they take turns.
QSize RotatingLine::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QString &line : m_lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return {width + 2, metrics.height() + 4};
}

// A width of 0 lets a layout squeeze the widget below its longest line; paintEvent then elides the
// text.
QSize RotatingLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void RotatingLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

// The timer runs only while the widget is visible. The index is kept, so the next show resumes at
// the same line.
void RotatingLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void RotatingLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Theme::shared().color(m_color));
    const QRect box = rect();
    const Qt::Alignment align = m_alignment;
    const QFontMetrics metrics(font());
    const auto line = [&](const QString &text) {
        return metrics.elidedText(text, Qt::ElideRight, box.width());
    };
    const qreal v = m_change->value();
    if (v >= 1) {
        painter.drawText(box, align, line(text()));
        return;
    }
    // The old line sinks and fades while the new one rises into place from below. In a box 20 high
    // the travel is 12: at v = 0.25 the old line is 3 down at opacity 0.75 and the new one 9 down
    // at 0.25. The restore between them keeps the two shifts from adding up.
    const qreal travel = box.height() * 0.6;
    painter.save();
    painter.setOpacity(1 - v);
    painter.translate(0, travel * v);
    painter.drawText(box, align, line(lineAt(m_index - 1)));
    painter.restore();
    painter.setOpacity(v);
    painter.translate(0, travel * (1 - v));
    painter.drawText(box, align, line(text()));
}

// MARK: BlurFadeHost

class BlurFadeHost::Overlay final : public QWidget {
public:
    explicit Overlay(BlurFadeHost *host)
        : QWidget(host), m_progress(new AnimatedValue(this, 1.0))
    {
        // Clicks go through to the new page, which is already live underneath during the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(m_progress, &AnimatedValue::finished, this, [this] {
            hide();
            // Lets go of both full-size pictures once the fade is over; the overlay itself is kept
            // for the next one.
            m_before = m_after = QImage();
        });
    }

    void play(QImage before, QImage after, QColor background)
    {
        m_before = std::move(before);
        m_after = std::move(after);
        m_background = background;
        setGeometry(parentWidget()->rect());
        raise();
        show();
        m_progress->jumpTo(0);
        m_progress->animateTo(1, OnboardingTiming::transition());
    }

    bool running() const { return isVisible() && m_progress->value() < 1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        const qreal p = std::clamp<qreal>(m_progress->value(), 0, 1);
        // Both pages share one progress: at p = 0.25 the old one has opacity 0.75 and blur 4, the
        // new one opacity 0.25 and blur 12.
        const BlurFade out = BlurFade::at(p);
        const BlurFade in = BlurFade::at(1 - p);
        paintFaded(painter, m_before, rect(), out.opacity, out.blurRadius, out.scale);
        paintFaded(painter, m_after, rect(), in.opacity, in.blurRadius, in.scale);
    }

private:
    AnimatedValue *m_progress;
    QImage m_before;
    QImage m_after;
    QColor m_background;
};

BlurFadeHost::BlurFadeHost(QWidget *parent) : QWidget(parent) {}

bool BlurFadeHost::transitioning() const
{
    return m_overlay && m_overlay->running();
}

// The host becomes the parent of `page`, and the page it replaces is hidden and deleted, so a
// caller must not keep using the old one. There is no fade for the first page, nor while the host
// is hidden or has no size.
void BlurFadeHost::setPage(QWidget *page, bool animated)
{
    QWidget *old = m_current;
    page->setParent(this);
    page->setGeometry(rect());
    const bool animate =
        animated && old && isVisible() && !size().isEmpty() && !OnboardingTiming::reduceMotion();
    QImage before;
    // Must be taken before the old page is hidden and the new one takes its place.
    if (animate)
        before = pictureOf(old);
    if (old) {
        old->hide();
        // Deletion waits for the event loop, so a handler running inside the old page may itself
        // call setPage.
        old->deleteLater();
    }
    m_current = page;
    page->show();
    if (!animate)
        return;
    // A new page has not been laid out yet; without this its picture could show children at their
    // unplaced positions.
    if (QLayout *layout = page->layout())
        layout->activate();
    const QImage after = pictureOf(page);
    if (!m_overlay)
        m_overlay = new Overlay(this);
    // The colour the pages stand on, so the fade shows it rather than the page underneath.
    m_overlay->play(before, after, palette().color(backgroundRole()));
}

void BlurFadeHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    // A fade in progress follows the new size, since its pictures are stretched to the overlay's
    // rect at each paint.
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

} // namespace Orvane
