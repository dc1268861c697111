/*
 * Dims its whole area except for a cut-out and places a card with texts and buttons next to it.
 * setStop(), setHighlight() and a resize all lead to place(), which measures the bubble, takes
 * what is on screen as the start, gets the target from hole() and origin(), and then either runs
 * the animation or jumps to its end. showFrame() sets the drawn cut-out and moves the bubble for
 * both, and painting reads only that drawn cut-out. The buttons just call the given actions;
 * changing the stop is left to their owner.
 */
#include "Shell/TourOverlay.h"

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace Orvane {

namespace {

// The bubble's card: surface fill and a hairline border on rounded corners.
class BubbleCard final : public QWidget {
public:
    explicit BubbleCard(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen is centred on the outline, so the half-pixel inset keeps the whole
        // border inside the widget.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::shared().color(Theme::border), 1));
        painter.setBrush(Theme::shared().color(Theme::surface));
        painter.drawRoundedRect(shape, Theme::metrics().radius.panel, Theme::metrics().radius.panel);
    }
};

QRectF lerp(const QRectF &from, const QRectF &to, qreal t)
{
    return QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                  from.width() + (to.width() - from.width()) * t,
                  from.height() + (to.height() - from.height()) * t);
}

} // namespace

std::optional<QRectF> TourOverlay::hole(std::optional<QRectF> highlight, QSizeF size)
{
    if (!highlight)
        return std::nullopt;
    // In an 800 x 600 overlay, a highlight at (0, 100) of 200 x 30 grows to (-6, 94) with 212 x
    // 42. Cutting it to the area from 2 to 798 across leaves (2, 94) with 204 x 42. A highlight
    // wholly outside leaves nothing, and the overlay is then dimmed throughout.
    const QRectF grown = highlight->adjusted(-grow, -grow, grow, grow);
    const QRectF inside = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    const QRectF kept = grown.intersected(inside);
    if (kept.isEmpty())
        return std::nullopt;
    return kept;
}

QPointF TourOverlay::origin(std::optional<QRectF> hole, QRectF bounds, QSizeF bubble)
{
    const qreal w = bubble.width();
    const qreal h = bubble.height();
    // The upper limit is applied last, so it wins in a window too small for both.
    const auto clampX = [&](qreal v) { return std::min(std::max(v, margin), bounds.width() - w - margin); };
    const auto clampY = [&](qreal v) { return std::min(std::max(v, margin), bounds.height() - h - margin); };
    // The bottom edge itself is passed through the clamp, which lifts the bubble above it. For an
    // 800 x 600 window and a 320 x 150 bubble the corner is (240, 438).
    if (!hole)
        return {clampX(bounds.center().x() - w / 2),
                std::min(std::max(bounds.bottom(), margin), bounds.height() - h - margin)};
    const QRectF r = *hole;
    // Room means the bubble plus a margin on both of its sides: a height of 150 needs 174 free.
    // With the hole ending at 136 in a height of 600, 464 are free and the bubble goes to y 148.
    // The tested axis needs no clamp, the other one does. The tests and clamps count from zero, so
    // the bounds must start at (0, 0), as place() passes them.
    if (bounds.bottom() - r.bottom() >= h + 2 * margin)
        return {clampX(r.left()), r.bottom() + margin};
    if (bounds.right() - r.right() >= w + 2 * margin)
        return {r.right() + margin, clampY(r.top())};
    if (r.top() >= h + 2 * margin)
        return {clampX(r.left()), r.top() - h - margin};
    if (r.left() >= w + 2 * margin)
        return {r.left() - w - margin, clampY(r.top())};
    // Reached when the hole nearly fills the window. A hole from (2, 2) to (798, 598) puts a 320 x
    // 150 bubble at (466, 436).
    return {clampX(r.right() - w - margin), clampY(r.bottom() - h - margin)};
}

TourOverlay::TourOverlay(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("tourOverlay"));
    Theme::repaintOnChange(this);

    m_bubble = new BubbleCard(this);
    m_bubble->setObjectName(QStringLiteral("tourBubble"));
    // With the width fixed, only the height varies with the texts, which bubbleSize() relies on.
    m_bubble->setFixedWidth(int(bubbleWidth));
    auto *shadow = new QGraphicsDropShadowEffect(m_bubble);
    QColor shade = Theme::shared().color(Theme::black);
    shade.setAlphaF(0.35);
    shadow->setColor(shade);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 6);
    m_bubble->setGraphicsEffect(shadow);

    const auto &spacing = Theme::metrics().spacing;
    auto *stack = new QVBoxLayout(m_bubble);
    stack->setContentsMargins(spacing.xl, spacing.xl, spacing.xl, spacing.xl);
    stack->setSpacing(spacing.m);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(spacing.m);
    m_title = new ThemedLabel({}, textFont(TextRole::callout, QFont::DemiBold), Theme::foreground, m_bubble);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_counter = new ThemedLabel({}, textFont(TextRole::caption), Theme::muted, m_bubble);
    m_counter->setObjectName(QStringLiteral("counter"));
    heading->addWidget(m_title, 1);
    heading->addWidget(m_counter, 0, Qt::AlignTop | Qt::AlignRight);
    stack->addLayout(heading);

    m_text = new ThemedLabel({}, textFont(TextRole::footnote), Theme::secondary, m_bubble);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setWordWrap(true);
    stack->addWidget(m_text);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(spacing.m);
    m_end = new HButton(QStringLiteral("End tour"), HButton::Kind::Ghost, m_bubble);
    m_back = new HButton(QStringLiteral("Back"), HButton::Kind::Secondary, m_bubble);
    m_next = new HButton(QStringLiteral("Next"), HButton::Kind::Primary, m_bubble);
    for (HButton *button : {m_end, m_back, m_next})
        button->setControlSize(ControlSize::Small);
    m_end->setObjectName(QStringLiteral("end"));
    m_back->setObjectName(QStringLiteral("back"));
    m_next->setObjectName(QStringLiteral("next"));
    buttons->addWidget(m_end);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    stack->addLayout(buttons);
    // Calling an empty std::function throws, so the checks let an owner leave an action out.
    connect(m_end, &QAbstractButton::clicked, this, [this] { if (m_actions.end) m_actions.end(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { if (m_actions.back) m_actions.back(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { if (m_actions.next) m_actions.next(); });

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The animation yields only a progress from 0 to 1; the actual start and target are kept in
    // members, so one animation serves both the cut-out and the bubble.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showFrame(value.toReal()); });
}

// Defined here because ThemedLabel is only forward-declared in the header, and the conversion to
// QLabel needs the full type.
QLabel *TourOverlay::titleLabel() const { return m_title; }
QLabel *TourOverlay::counterLabel() const { return m_counter; }
QLabel *TourOverlay::textLabel() const { return m_text; }

bool TourOverlay::moving() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void TourOverlay::setStop(const TourStop &stop, int index, int count)
{
    // The index counts from zero: index 2 of 5 reads "3 of 5". On the last stop "Done" still calls
    // the next action, so the owner has to take that call as the end of the tour. A tour with a
    // single stop shows "Done" alone.
    const bool last = index == count - 1;
    m_title->setText(stop.title);
    m_counter->setText(QStringLiteral("%1 of %2").arg(index + 1).arg(count));
    m_text->setText(stop.text);
    m_end->setVisible(!last);
    m_back->setVisible(index > 0);
    m_next->setText(last ? QStringLiteral("Done") : QStringLiteral("Next"));
    // The bubble's height follows its texts, so the placement is worked out again.
    place(false);
}

void TourOverlay::setHighlight(std::optional<QRectF> highlight)
{
    // Setting the same rectangle again leaves a running slide undisturbed instead of restarting
    // it.
    if (highlight == m_highlight)
        return;
    m_highlight = highlight;
    place(true);
}

QSizeF TourOverlay::bubbleSize() const
{
    // Word-wrapped labels make the height depend on the width, so the layout is asked for the
    // height at the bubble's real width.
    const int height = m_bubble->layout()->hasHeightForWidth()
                           ? m_bubble->layout()->totalHeightForWidth(int(bubbleWidth))
                           : m_bubble->sizeHint().height();
    return {bubbleWidth, qreal(height)};
}

void TourOverlay::place(bool animated)
{
    const QSizeF bubble = bubbleSize();
    m_bubble->resize(int(bubble.width()), int(bubble.height()));
    // Starts from what is drawn now, not from the previous target, so a slide interrupted halfway
    // goes on without a jump. Start and target must both be stored before the animation starts,
    // since showFrame() reads them.
    m_fromHole = m_shownHole;
    m_fromOrigin = m_bubble->pos();
    m_toHole = hole(m_highlight, size());
    m_toOrigin = origin(m_toHole, QRectF(QPointF(0, 0), size()), bubble);
    m_animation->stop();
    if (animated && isVisible() && !Theme::shared().reduceMotion()) {
        m_animation->start();
    } else {
        showFrame(1.0);
    }
}

void TourOverlay::showFrame(qreal progress)
{
    // A cut-out that appears or goes away does so at once; one that moves slides.
    if (m_fromHole && m_toHole)
        m_shownHole = lerp(*m_fromHole, *m_toHole, progress);
    else
        m_shownHole = m_toHole;
    const QPointF at = m_fromOrigin + (m_toOrigin - m_fromOrigin) * progress;
    m_bubble->move(at.toPoint());
    update();
}

void TourOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    // With the odd-even rule the area inside both shapes counts as outside, which leaves the
    // cut-out undimmed; a winding fill would cover it.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(rect());
    if (m_shownHole)
        dim.addRoundedRect(*m_shownHole, corner, corner);
    QColor shade = Theme::shared().color(Theme::black);
    shade.setAlphaF(0.45);
    painter.fillPath(dim, shade);
    if (m_shownHole) {
        // Stroked inside the cut-out's border.
        painter.setPen(QPen(Theme::shared().color(Theme::accent), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path: moving the path in by 1 puts the ring's outer
        // edge on the cut-out's edge, and a radius of 11 keeps its corners parallel to the outer
        // 12.
        painter.drawRoundedRect(m_shownHole->adjusted(1, 1, -1, -1), corner - 1, corner - 1);
    }
}

void TourOverlay::resizeEvent(QResizeEvent *)
{
    // Both the cut-out and the bubble's limits depend on the size. It jumps, so the bubble doesn't
    // trail behind while the window is dragged.
    place(false);
}

// The dimmed area and the cut-out take every click and do nothing with it.
void TourOverlay::mousePressEvent(QMouseEvent *event) { event->accept(); }
void TourOverlay::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void TourOverlay::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
// An accepted wheel event isn't passed on to the parent widget, so nothing there scrolls.
void TourOverlay::wheelEvent(QWheelEvent *event) { event->accept(); }

} // namespace Orvane
