/*
 * Keeps the face, the size and the floating menu of a choice control in step with one list of
 * options and one selection. Changes of options, selection or control size are stored first and
 * then spread by refresh(), which feeds the menu and rebuilds the icon and the geometry. A click
 * toggles setOpen(); a pick comes back from the menu through setSelection(). paintEvent() reads
 * one eased open amount, so shadow, fill, border and chevron move between the closed and the open
 * look together.
 */
#include "Kit/HDropdown.h"

#include "Kit/FloatingMenuAnchor.h"
#include "Kit/Fonts.h"
#include "Kit/HOptionIcon.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace Orvane {

// The menu gets the frame as a callback instead of a rectangle, so it reads the current one
// whenever it asks. The closing refresh() gives the menu its first options and the control its
// first text, name and height.
HDropdown::HDropdown(const QString &label, QList<HOption> options, const QString &placeholder,
                     std::optional<int> width, std::optional<bool> searchable, bool expands, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_options(std::move(options)), m_placeholder(placeholder),
      m_width(width), m_searchable(searchable), m_expands(expands), m_openLook(this),
      m_menu(new FloatingMenuAnchor(this, [this] { return frameRect(); }))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(QStringLiteral("Opens a list"));
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
    connect(m_menu, &FloatingMenuAnchor::picked, this, [this](const QVariant &value) {
        // Stored before `activated` goes out, so a listener that reads selection() finds the new
        // value. Picking the option already chosen emits `activated` but no `selectionChanged`.
        setSelection(value);
        emit activated(value);
    });
    connect(m_menu, &FloatingMenuAnchor::dismissed, this, [this] { setOpen(false); });
    Theme::repaintOnChange(this);
    refresh();
}

void HDropdown::setOptions(QList<HOption> options)
{
    // The selection stays even if the new list lacks it; current() is then empty and the
    // placeholder shows.
    m_options = std::move(options);
    refresh();
}

void HDropdown::setSelection(const QVariant &value)
{
    if (m_selection == value)
        return;
    m_selection = value;
    refresh();
    // Sent for changes from the caller as well as for picks, and after refresh(), so listeners
    // find the face already updated.
    emit selectionChanged(value);
}

std::optional<HOption> HDropdown::current() const
{
    const int index = HOption::indexOf(m_options, m_selection);
    return index >= 0 ? std::optional<HOption>(m_options[index]) : std::nullopt;
}

QString HDropdown::shownTitle() const
{
    const std::optional<HOption> option = current();
    return option ? option->title : m_placeholder;
}

bool HDropdown::isSearchable() const
{
    // Without a choice by the caller, 12 options give a plain menu and 13 a searchable one.
    return m_searchable.value_or(m_options.size() > HDropdownStyle::searchableAbove);
}

void HDropdown::setControlSize(ControlSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    refresh();
}

void HDropdown::setOpen(bool open)
{
    // Only opening is refused while disabled. Closing has to work, because changeEvent() calls
    // setOpen(false) when the control is already disabled.
    if (open && !isEnabled())
        return;
    // Only a change of the flag starts the animation, while the menu is asked on each call. A
    // repeated setOpen(true) therefore tries to show the menu again without touching the look.
    if (m_open != open) {
        m_open = open;
        m_openLook.animateTo(open ? 1 : 0, Motion::easeOut(HDropdownStyle::openSeconds));
    }
    // Opening may find no window to open in; the open flag keeps its value then.
    if (m_open)
        m_menu->show();
    else
        m_menu->close();
}

// Works from the members alone, so callers store the new value before calling it. The icon is
// rebuilt ahead of the geometry because sizeHint() and titleRect() count its width.
void HDropdown::refresh()
{
    m_menu->setOptions(m_options);
    m_menu->setSelection(m_selection);
    m_menu->setSearchable(isSearchable());

    const std::optional<HOption> option = current();
    // The pointer is cleared along with the widget, since the new choice may have no icon and
    // layoutIcon(), sizeHint() and titleRect() test it.
    delete m_icon;
    m_icon = nullptr;
    if (option && option->icon) {
        m_icon = new HOptionIcon(*option->icon, metrics().fontSize + 3, this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_icon->show();
        // A new icon carries no effect yet, so a disabled control has to dim it again.
        dimIcon();
    }
    const QString title = shownTitle();
    setText(title);
    setAccessibleName(m_label.isEmpty() ? title : m_label + QStringLiteral(": ") + title);

    // The same sum as in sizeHint(); the two must change together.
    const int height = metrics().height + 2 + 2 * ControlMetrics::glowOutset;
    if (m_width) {
        setFixedWidth(*m_width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else if (m_expands) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    setFixedHeight(height);
    // Without a set width, layouts take the width from sizeHint(), which changes with the title
    // and the icon, so they must be told to ask again.
    updateGeometry();
    layoutIcon();
    update();
}

QFont HDropdown::faceFont() const
{
    return Fonts::system(metrics().fontSize);
}

qreal HDropdown::labelWidth() const
{
    return m_label.isEmpty() ? 0 : QFontMetricsF(faceFont()).horizontalAdvance(m_label);
}

QRect HDropdown::frameRect() const
{
    return rect().marginsRemoved(ControlMetrics::glowMargins());
}

// The title gets what remains between label and icon on the left and the chevron on the right.
// When those parts need more than the frame has, the width stops at 0 instead of turning negative.
QRectF HDropdown::titleRect() const
{
    const QRectF frame = frameRect();
    qreal left = frame.left() + HDropdownStyle::padding;
    if (!m_label.isEmpty())
        left += labelWidth() + HDropdownStyle::spacing;
    if (m_icon)
        left += m_icon->sizeHint().width() + HDropdownStyle::spacing;
    const qreal right = frame.right() + 1 - HDropdownStyle::padding - chevronExtent() - 2 * HDropdownStyle::spacing
                        - HDropdownStyle::minimumGap;
    return QRectF(left, frame.top(), std::max<qreal>(0, right - left), frame.height());
}

QString HDropdown::elidedTitle() const
{
    // Only the drawn text is cut; the button text and the accessible name keep the full title.
    return QFontMetricsF(faceFont()).elidedText(shownTitle(), Qt::ElideRight, titleRect().width());
}

QSize HDropdown::sizeHint() const
{
    // Adds up the parts that titleRect() takes away. A title of 60 with a chevron of 10 and
    // neither label nor icon needs 22 + 60 + 14 + 4 + 10 = 110.
    const QFontMetricsF fm(faceFont());
    qreal width = 2 * HDropdownStyle::padding + fm.horizontalAdvance(shownTitle()) + 2 * HDropdownStyle::spacing
                  + HDropdownStyle::minimumGap + chevronExtent();
    if (!m_label.isEmpty())
        width += labelWidth() + HDropdownStyle::spacing;
    if (m_icon)
        width += m_icon->sizeHint().width() + HDropdownStyle::spacing;
    const int height = metrics().height + 2 + 2 * ControlMetrics::glowOutset;
    return QSize(m_width ? *m_width : int(std::ceil(width)), height);
}

QSize HDropdown::minimumSizeHint() const
{
    // An expanding control may shrink until padding and chevron are all that is left, since its
    // title can be elided.
    if (m_expands)
        return QSize(2 * HDropdownStyle::padding + chevronExtent(), sizeHint().height());
    return sizeHint();
}

void HDropdown::layoutIcon()
{
    if (!m_icon)
        return;
    const QRect frame = frameRect();
    // This offset must match the one in titleRect(), which starts the title after the icon's width
    // and one spacing.
    qreal left = frame.left() + HDropdownStyle::padding;
    if (!m_label.isEmpty())
        left += labelWidth() + HDropdownStyle::spacing;
    const QSize size = m_icon->sizeHint();
    m_icon->setGeometry(int(std::round(left)), frame.top() + (frame.height() - size.height()) / 2, size.width(),
                        size.height());
}

void HDropdown::resizeEvent(QResizeEvent *event)
{
    // No layout manages the icon, so it is placed by hand after each resize.
    layoutIcon();
    QAbstractButton::resizeEvent(event);
}

void HDropdown::hideEvent(QHideEvent *event)
{
    // A control that leaves the screen takes its menu with it.
    if (m_open) {
        // The flag is cleared first, so if closing the menu reports a dismissal, setOpen(false)
        // sees no change and starts no animation. The look jumps to 0 so that the control is
        // closed at once when it is shown again.
        m_open = false;
        m_menu->close();
        m_openLook.jumpTo(0);
    }
    QAbstractButton::hideEvent(event);
}

bool HDropdown::hitButton(const QPoint &pos) const
{
    // The glow margin is part of the widget but takes no clicks.
    return frameRect().contains(pos);
}

void HDropdown::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HDropdown::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HDropdown::dimIcon()
{
    // The icon is a child widget, which the face's opacity does not reach.
    if (m_icon) {
        if (isEnabled()) {
            m_icon->setGraphicsEffect(nullptr);
        } else {
            // The icon takes ownership of the effect, and setting another one or null deletes the
            // one before, so repeated calls leave none behind.
            auto *effect = new QGraphicsOpacityEffect(m_icon);
            effect->setOpacity(HDropdownStyle::disabledOpacity);
            m_icon->setGraphicsEffect(effect);
        }
    }
}

void HDropdown::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        dimIcon();
        if (!isEnabled()) {
            // Dropped here so that the disabled face goes back to its resting fill.
            m_hover = false;
            setOpen(false);
        }
    }
    QAbstractButton::changeEvent(event);
}

void HDropdown::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    const qreal open = m_openLook.value();
    const QRectF frame = frameRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : HDropdownStyle::disabledOpacity);

    // The resting contact shadow gives way to the accent glow as the menu opens.
    if (open < 1) {
        painter.save();
        // setOpacity() replaces the painter's value, so the current one is multiplied in to keep a
        // disabled control dimmed: half way open, 0.45 becomes 0.225.
        painter.setOpacity(painter.opacity() * (1 - open));
        Painting::shadow(painter, frame, ControlMetrics::cornerRadius,
                         theme.color(Tint{Theme::black, HDropdownStyle::contactOpacity}), 1, QPointF(0, 1));
        painter.restore();
    }
    if (open > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * open);
        Painting::shadow(painter, frame, ControlMetrics::cornerRadius,
                         theme.color(Tint{Theme::accent, HDropdownStyle::glowOpacity}), HDropdownStyle::glowRadius);
        painter.restore();
    }

    const QColor rest = theme.color(m_hover ? Theme::surfaceSecondary : Theme::surface);
    painter.fillPath(Painting::controlShape(frame), Painting::mix(rest, theme.color(Theme::surfaceSecondary), open));
    // Half way open the border is 1.25 wide and its path is inset by 0.625, which keeps the outer
    // edge of the stroke on the frame. The corner radius shrinks by the same inset so that the
    // curves stay parallel.
    const qreal borderWidth = 1 + (HDropdownStyle::openBorderWidth - 1) * open;
    const QColor border = Painting::mix(theme.color(Theme::controlBorder), theme.color(Theme::accent), open);
    const QRectF inner = frame.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.strokePath(Painting::continuousRect(inner, ControlMetrics::cornerRadius - borderWidth / 2),
                       QPen(border, borderWidth));

    painter.setFont(faceFont());
    if (!m_label.isEmpty()) {
        painter.setPen(theme.color(Theme::secondary));
        painter.drawText(QRectF(frame.left() + HDropdownStyle::padding, frame.top(), labelWidth() + 1, frame.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }
    painter.setPen(theme.color(current() ? Theme::foreground : Theme::muted));
    painter.drawText(titleRect(), Qt::AlignVCenter | Qt::AlignLeft, elidedTitle());

    const int extent = chevronExtent();
    const QRectF chevron(frame.right() + 1 - HDropdownStyle::padding - extent, frame.center().y() - extent / 2.0,
                         extent, extent);
    painter.save();
    // Moving the origin to the chevron's centre and back makes it turn in place, by 180 degrees
    // when fully open.
    painter.translate(chevron.center());
    painter.rotate(180 * open);
    painter.translate(-chevron.center());
    Icons::paint(painter, Icon::ChevronDown, chevron, extent, theme.color(Theme::secondary), Icons::Weight::Semibold);
    painter.restore();
    // Once fully open, the accent border and glow already mark the control, so the ring is left
    // out.
    if (Painting::showsFocus(*this) && open < 1)
        Painting::focusRing(painter, frame, ControlMetrics::cornerRadius, theme.color(Theme::accent));
}

} // namespace Orvane
