/*
 * Draws a row of titled segments on a capsule track and turns clicks and arrow keys into a choice.
 * Painting, hit testing and the size hint agree because they all take their rectangles from
 * segmentRects(), which computes them afresh from the control size and fonts. The selection is
 * stored as a value and looked up by indexOf(), while the pill keeps its own fractional index that
 * trails behind during a slide. Calls from the program enter through setSelection(), user input
 * through choose(); both move the pill with select() before they emit.
 */
#include "Kit/HSegmented.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace Orvane {

HSegmented::HSegmented(QList<Option> options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_pill(this, -1)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    Theme::repaintOnChange(this);
}

int HSegmented::indexOf(const QVariant &value) const
{
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options[i].value == value)
            return i;
    // select() reads -1 as "no pill", so an unknown value needs no special case in setSelection().
    return -1;
}

void HSegmented::setSelection(const QVariant &value)
{
    // Runs before the equality test: an option whose value is an invalid QVariant equals the
    // initial selection, yet its pill still has to be placed.
    select(indexOf(value), Motion::none());
    if (m_selection == value)
        return;
    m_selection = value;
    emit selectionChanged(value);
}

void HSegmented::select(int index, const Motion &motion)
{
    // With no pill yet there is nothing to slide from.
    if (index < 0 || m_pill.value() < 0)
        m_pill.jumpTo(index);
    else
        m_pill.animateTo(index, motion);
    update();
}

// The index must be within m_options. mousePressEvent() takes it from the rectangles, one per
// option, and keyPressEvent() clamps it.
void HSegmented::choose(int index)
{
    const QVariant value = m_options[index].value;
    select(index, HSegmentedStyle::selectMotion());
    // The value is stored before either signal, so a slot that reads selection() sees the new
    // choice. Choosing the selected segment again emits only activated().
    if (m_selection != value) {
        m_selection = value;
        emit selectionChanged(value);
    }
    emit activated(value);
}

void HSegmented::setControlSize(ControlSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    // The size policy is fixed, so a layout follows the new size only once it is told to ask for
    // the hint again.
    updateGeometry();
    update();
}

QFont HSegmented::titleFont(bool selected) const
{
    return Fonts::system(ControlMetrics::of(m_size).fontSize, selected ? QFont::DemiBold : QFont::Normal);
}

QList<QRectF> HSegmented::segmentRects() const
{
    const ControlMetrics metrics = ControlMetrics::of(m_size);
    const QFontMetricsF regular(titleFont(false));
    const QFontMetricsF bold(titleFont(true));
    const qreal padding = metrics.padding - HSegmentedStyle::paddingReduction;
    const qreal height = metrics.height - HSegmentedStyle::heightReduction;
    QList<QRectF> rects;
    qreal x = HSegmentedStyle::trackPadding;
    for (const Option &option : m_options) {
        // Each segment is as wide as its bold title, so choosing one never shifts the others.
        const qreal text = std::max(regular.horizontalAdvance(option.title), bold.horizontalAdvance(option.title));
        // Rounded up so that a title is never clipped. Segments 40 and 50 wide start at 3 and 45
        // (3 + 40 + 2); the last ends at 95, and sizeHint() adds the right-hand padding for 98.
        const qreal width = std::ceil(text + 2 * padding);
        rects.append(QRectF(x, HSegmentedStyle::trackPadding, width, height));
        x += width + HSegmentedStyle::spacing;
    }
    return rects;
}

QRectF HSegmented::pillRect() const
{
    const qreal at = m_pill.value();
    const QList<QRectF> rects = segmentRects();
    if (at < 0 || rects.isEmpty())
        return {};
    // Position 1.25 lies a quarter of the way from segment 1 to segment 2. Past the last segment
    // low and high are equal, so a value of 2.1 among three segments keeps the pill on segment 2.
    const int low = std::clamp(int(std::floor(at)), 0, int(rects.size()) - 1);
    const int high = std::clamp(low + 1, 0, int(rects.size()) - 1);
    const qreal t = at - low;
    const QRectF &a = rects[low];
    const QRectF &b = rects[high];
    const qreal left = a.left() + (b.left() - a.left()) * t;
    const qreal width = a.width() + (b.width() - a.width()) * t;
    return QRectF(left, a.top(), width, a.height());
}

QSize HSegmented::sizeHint() const
{
    const ControlMetrics metrics = ControlMetrics::of(m_size);
    const QList<QRectF> rects = segmentRects();
    const qreal width = rects.isEmpty() ? 0 : rects.last().right();
    return QSize(int(std::ceil(width)) + HSegmentedStyle::trackPadding,
                 metrics.height - HSegmentedStyle::heightReduction + 2 * HSegmentedStyle::trackPadding);
}

void HSegmented::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF(0, 0), QSizeF(sizeHint()));
    painter.fillPath(Painting::capsule(track), theme.color(Theme::track));

    const QRectF pill = pillRect();
    if (!pill.isEmpty()) {
        Painting::shadow(painter, pill, pill.height() / 2,
                         theme.color(Tint{Theme::black, HSegmentedStyle::pillShadowOpacity}),
                         HSegmentedStyle::pillShadowRadius, QPointF(0, HSegmentedStyle::pillShadowOffset));
        painter.fillPath(Painting::capsule(pill), theme.color(Theme::raised));
    }

    const QList<QRectF> rects = segmentRects();
    const int selected = indexOf(m_selection);
    for (int i = 0; i < rects.size(); ++i) {
        // Follows the stored selection, not the pill, so the title changes weight and colour at
        // once while the pill is still sliding.
        const bool on = i == selected;
        painter.setFont(titleFont(on));
        painter.setPen(theme.color(on ? Theme::foreground : Theme::secondary));
        painter.drawText(rects[i], Qt::AlignCenter | Qt::TextSingleLine, m_options[i].title);
    }
    if (Painting::showsFocus(*this))
        Painting::focusRing(painter, track, track.height() / 2, theme.color(Theme::accent));
}

void HSegmented::mousePressEvent(QMouseEvent *event)
{
    const QList<QRectF> rects = segmentRects();
    for (int i = 0; i < rects.size(); ++i) {
        // Tests the capsule, not its rectangle: a press in a cut-off corner or in the gap between
        // segments goes to the base class, which ignores it.
        if (Painting::capsule(rects[i]).contains(event->position())) {
            choose(i);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void HSegmented::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || m_options.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int current = indexOf(m_selection);
    // Without a selection either arrow picks segment 0. At the last of three, Right gives 3, is
    // clamped to 2 and chooses that segment again.
    const int next = std::clamp(current < 0 ? 0 : current + step, 0, int(m_options.size()) - 1);
    choose(next);
}

} // namespace Orvane
