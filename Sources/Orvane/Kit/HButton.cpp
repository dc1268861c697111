/*
 * Draws a push button from a per-kind style table and a per-size metrics record, both looked up
 * again whenever it is measured or painted. Pointer, press and focus events only move animated
 * values or set flags, and paintEvent() turns those into colours, scale and outlines. Two separate
 * flags, one set through setLoading() and one through setBusy(), combine into a single loading
 * state that starts or stops the spinner and blocks hover and mouse hits. Size and painting share
 * the same font, symbol extent and frame, so changes to one have to be matched in the other.
 */
#include "Kit/HButton.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace Orvane {

// The kind is used as an index, so the rows must stand in the order of the Kind enum; a new kind
// needs its row at the same position. The table is static, so the returned reference stays valid.
const HButtonStyle &HButtonStyle::of(Kind kind)
{
    using B = Border;
    static const HButtonStyle styles[] = {
        {Kind::Primary, QFont::DemiBold, Theme::white, 1.0, false, ControlMetrics::cornerRadius,
         std::pair{Theme::primaryTop, Theme::primaryBottom}, Tint::clear(), Tint::clear(), B::Sheen,
         Theme::white, Theme::primaryBottom, false},
        {Kind::Success, QFont::DemiBold, Theme::white, 1.0, false, ControlMetrics::cornerRadius,
         std::pair{Theme::successTop, Theme::successBottom}, Tint::clear(), Tint::clear(), B::Sheen,
         Theme::white, Theme::successBottom, false},
        {Kind::Secondary, QFont::Medium, Theme::foreground, 1.0, false, ControlMetrics::cornerRadius,
         std::nullopt, Tint{Theme::surface}, Tint{Theme::surfaceSecondary}, B::Line,
         Theme::controlBorder, std::nullopt, true},
        {Kind::Ghost, QFont::Medium, Theme::accent, 0.6, false, ControlMetrics::cornerRadius,
         std::nullopt, Tint::clear(), Tint{Theme::accentSubtle}, B::None, Theme::controlBorder,
         std::nullopt, false},
        {Kind::Danger, QFont::Medium, Theme::danger, 1.0, false, ControlMetrics::cornerRadius,
         std::nullopt, Tint::clear(), Tint{Theme::danger, 0.1}, B::None, Theme::controlBorder,
         std::nullopt, false},
        {Kind::Icon, QFont::Medium, Theme::secondary, 0.0, true, 7, std::nullopt, Tint::clear(),
         Tint{Theme::surfaceSecondary}, B::None, Theme::controlBorder, std::nullopt, false},
    };
    return styles[int(kind)];
}

namespace {

// A symbol alone is drawn slightly larger: at a font size of 13 it takes 16, beside a title 14.
int symbolExtent(const ControlMetrics &metrics, bool alone)
{
    return metrics.fontSize + (alone ? 3 : 1);
}

} // namespace

HButton::HButton(const QString &title, Kind kind, QWidget *parent)
    : QAbstractButton(parent),
      m_kind(kind),
      m_hover(this),
      m_press(this),
      m_spinner(new QVariantAnimation(this))
{
    setText(title);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
    // The base class emits pressed and released for the mouse and for the keyboard, so both get
    // the same shrink.
    connect(this, &QAbstractButton::pressed, this, [this] {
        m_press.animateTo(1, Motion::easeOut(HButtonStyle::pressSeconds));
    });
    connect(this, &QAbstractButton::released, this, [this] {
        m_press.animateTo(0, Motion::easeOut(HButtonStyle::pressSeconds));
    });
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(1.0);
    m_spinner->setDuration(HButtonStyle::spinnerPeriodMs);
    // Loops until stopped; loadingChanged() is what starts and stops it.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

HButton::HButton(Icon symbol, Kind kind, QWidget *parent) : HButton(QString(), kind, parent)
{
    m_symbol = symbol;
}

// The kind decides font weight, padding and squareness, so the size hint can change along with the
// look.
void HButton::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    updateGeometry();
    update();
}

void HButton::setControlSize(ControlSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

void HButton::setSymbol(std::optional<Icon> symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

// Colour does not affect the size, so a repaint is enough.
void HButton::setLabelColor(std::optional<ColorPair> color)
{
    if (m_labelColor == color)
        return;
    m_labelColor = color;
    update();
}

// Compares the combined state before and after. If the button is already busy, turning loading on
// changes nothing visible, so the spinner is not restarted; it stops only when both flags are off.
void HButton::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    const bool before = showsLoading();
    m_loading = loading;
    if (before != showsLoading())
        loadingChanged();
}

void HButton::setBusy(bool running)
{
    if (m_busy == running)
        return;
    const bool before = showsLoading();
    m_busy = running;
    if (before != showsLoading())
        loadingChanged();
}

void HButton::loadingChanged()
{
    if (showsLoading()) {
        setHover(false);
        setDown(false);
        // setDown(false) does not emit released, so the press animation has to be reset here or
        // the button would stay shrunk.
        m_press.jumpTo(0);
        m_spinner->start();
    } else {
        m_spinner->stop();
    }
    update();
}

QFont HButton::labelFont() const
{
    return Fonts::system(ControlMetrics::of(m_size).fontSize, style().weight);
}

// The area that is filled, outlined and hit-tested. The rest of the widget is room for the glow,
// which a widget cannot paint outside its own bounds.
QRect HButton::frameRect() const
{
    return rect().marginsRemoved(ControlMetrics::glowMargins());
}

// The loading state plays no part here, which is why the width holds while the spinner shows. With
// a text of 40, a symbol extent of 14 and a spacing of 6, the content is 60 before padding.
QSize HButton::sizeHint() const
{
    const ControlMetrics metrics = ControlMetrics::of(m_size);
    const HButtonStyle &s = style();
    const bool alone = text().isEmpty();
    qreal content = 0;
    if (!alone)
        content += QFontMetricsF(labelFont()).horizontalAdvance(text());
    if (m_symbol)
        content += symbolExtent(metrics, alone) + (alone ? 0 : HButtonStyle::symbolSpacing);
    const int height = s.square ? metrics.height : metrics.height + 2;
    int width = int(std::ceil(content + 2 * metrics.padding * s.paddingScale));
    // Square kinds are at least as wide as high, but wider content still widens them.
    if (s.square)
        width = std::max(width, metrics.height);
    // The outset is added above and below, so that frameRect() gets the intended height back after
    // removing the margins.
    return QSize(width, height + 2 * ControlMetrics::glowOutset);
}

// The base class asks this for mouse presses, so a press in the glow margins or during loading
// does nothing.
bool HButton::hitButton(const QPoint &pos) const
{
    return !showsLoading() && frameRect().contains(pos);
}

void HButton::setHover(bool hover)
{
    m_hover.animateTo(hover ? 1 : 0, Motion::easeOut(HButtonStyle::hoverSeconds));
}

void HButton::enterEvent(QEnterEvent *event)
{
    if (isEnabled() && !showsLoading())
        setHover(true);
    QAbstractButton::enterEvent(event);
}

void HButton::leaveEvent(QEvent *event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void HButton::changeEvent(QEvent *event)
{
    // Jumps rather than fades, so a disabled button shows no leftover hover colour.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hover.jumpTo(0);
    QAbstractButton::changeEvent(event);
}

void HButton::focusInEvent(QFocusEvent *event)
{
    // Only focus reached by Tab or Shift+Tab draws the ring; focus given by code or by a window
    // activation does not.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void HButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void HButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    const HButtonStyle &s = style();
    const ControlMetrics metrics = ControlMetrics::of(m_size);
    const bool loading = showsLoading();
    const bool enabled = isEnabled();
    const qreal hover = m_hover.value();
    const QRectF frame = frameRect();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Loading wins over disabled: a button that is both is drawn at 0.8, not 0.45.
    painter.setOpacity(loading ? HButtonStyle::loadingOpacity
                               : enabled ? 1.0 : HButtonStyle::disabledOpacity);
    // Half way through a press the scale is 1 - 0.03 * 0.5 = 0.985. The translations around it
    // keep the centre fixed; without them the button would shrink towards the widget's corner.
    const qreal scale = 1.0 - (1.0 - HButtonStyle::pressedScale) * m_press.value();
    if (scale != 1.0) {
        painter.translate(frame.center());
        painter.scale(scale, scale);
        painter.translate(-frame.center());
    }

    const QPainterPath shape = Painting::continuousRect(frame, s.cornerRadius);
    // Drawn before the fill, so the body covers the inner part of the glow.
    if (s.glow && enabled) {
        const qreal opacity = HButtonStyle::glowOpacity
                              + (HButtonStyle::glowHoverOpacity - HButtonStyle::glowOpacity) * hover;
        // Whole half-points keep the cache of blurred masks small while the radius animates.
        const qreal radius = std::round(2 * (HButtonStyle::glowRadius
                                             + (HButtonStyle::glowHoverRadius - HButtonStyle::glowRadius) * hover))
                             / 2;
        painter.save();
        // Multiplied, because setOpacity() replaces the current value: a loading button at rest
        // gets 0.8 * 0.35 = 0.28.
        painter.setOpacity(painter.opacity() * opacity);
        Painting::shadow(painter, frame, s.cornerRadius, theme.color(*s.glow), radius,
                         QPointF(0, HButtonStyle::glowOffset));
        painter.restore();
    }
    if (s.contactShadow && enabled)
        Painting::shadow(painter, frame, s.cornerRadius,
                         theme.color(Tint{Theme::black, HButtonStyle::contactOpacity}), 1, QPointF(0, 1));

    if (s.gradient) {
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        const qreal brighten = HButtonStyle::hoverBrightness * hover;
        gradient.setColorAt(0, Painting::brightened(theme.color(s.gradient->first), brighten));
        gradient.setColorAt(1, Painting::brightened(theme.color(s.gradient->second), brighten));
        painter.fillPath(shape, gradient);
    } else {
        // A clear fill fades in as the hover colour itself, never through black.
        QColor rest = theme.color(s.fill);
        if (s.fill.opacity == 0)
            rest = Painting::faded(theme.color(s.hoverFill), 0);
        const QColor fill = Painting::mix(rest, theme.color(s.hoverFill), hover);
        if (fill.alpha() > 0)
            painter.fillPath(shape, fill);
    }

    // A pen of width 1 is centred on its path, so the half-point inset keeps the stroke inside the
    // frame; the radius shrinks by the same amount to keep the corners parallel.
    const QRectF inner = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath innerShape = Painting::continuousRect(inner, s.cornerRadius - 0.5);
    if (s.border == HButtonStyle::Border::Sheen) {
        QLinearGradient sheen(frame.topLeft(), frame.bottomLeft());
        sheen.setColorAt(0, theme.color(Tint{Theme::white, HButtonStyle::sheenTop}));
        sheen.setColorAt(1, theme.color(Tint{Theme::white, HButtonStyle::sheenBottom}));
        painter.strokePath(innerShape, QPen(QBrush(sheen), 1));
    } else if (s.border == HButtonStyle::Border::Line) {
        painter.strokePath(innerShape, QPen(theme.color(s.borderColor), 1));
    }
    // The same idea with a pen of 2: inset by 1, the ring covers the outer two points of the frame
    // and is never cut off by the widget's edge.
    if (m_keyboardFocus && hasFocus())
        painter.strokePath(Painting::continuousRect(frame.adjusted(1, 1, -1, -1), s.cornerRadius - 1),
                           QPen(theme.color(Theme::accent), 2));

    const QColor labelColor = theme.color(m_labelColor.value_or(s.label));
    if (loading) {
        Painting::spinner(painter, frame.center(), HButtonStyle::spinnerExtent, labelColor,
                          m_spinner->currentValue().toReal());
        return; // the label keeps its place but is not drawn
    }

    const bool alone = text().isEmpty();
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const qreal textWidth = alone ? 0 : fm.horizontalAdvance(text());
    const int extent = m_symbol ? symbolExtent(metrics, alone) : 0;
    const qreal gap = (m_symbol && !alone) ? HButtonStyle::symbolSpacing : 0;
    const qreal contentWidth = textWidth + extent + gap;
    // Symbol, gap and text are centred as one block: a width of 60 starts 30 left of the centre.
    qreal x = frame.center().x() - contentWidth / 2;
    if (m_symbol) {
        Icons::paint(painter, *m_symbol, QRectF(x, frame.top(), extent, frame.height()), extent,
                     labelColor, Icons::Weight::Medium);
        x += extent + gap;
    }
    if (!alone) {
        painter.setFont(font);
        painter.setPen(labelColor);
        const QRectF textRect(x, frame.top(), textWidth + 1, frame.height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fm.elidedText(text(), Qt::ElideRight, frame.width()));
    }
}

} // namespace Orvane
