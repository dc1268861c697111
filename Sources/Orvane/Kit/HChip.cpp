/*
 * Draws and measures a pill-shaped toggle whose look follows two animated amounts, one for
 * selection and one for hover. Enter and leave events and setSelected() only set the targets of
 * those amounts; paintEvent() reads where they stand and mixes its colours from them. sizeHint()
 * and paintEvent() must go on using the same font and spacing, or the text no longer fits the
 * pill.
 */
#include "Kit/HChip.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

QFont chipFont()
{
    return Fonts::system(HChipStyle::fontSize, QFont::Medium);
}

} // namespace

HChip::HChip(const QString &title, const QString &icon, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_selection(this), m_hover(this)
{
    setText(title);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void HChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // A chip not on screen yet shows its state at once: nobody would see the change play.
    if (isVisible())
        m_selection.animateTo(selected ? 1 : 0, Motion::easeOut(HChipStyle::selectSeconds));
    else
        m_selection.jumpTo(selected ? 1 : 0);
    // The button is not made checkable, so its state reaches assistive tools through the
    // description.
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
}

QSize HChip::sizeHint() const
{
    const QFontMetricsF fm(chipFont());
    qreal width = fm.horizontalAdvance(text());
    if (!m_icon.isEmpty())
        width += fm.horizontalAdvance(m_icon) + HChipStyle::spacing;
    // Rounded up so that no fraction of the text is lost: 40.2 of text gives 41 + 22 = 63.
    return QSize(int(std::ceil(width)) + 2 * HChipStyle::padding, HChipStyle::height);
}

bool HChip::hitButton(const QPoint &pos) const
{
    // The corners outside the rounded ends belong to the widget's rectangle but take no clicks.
    return Painting::capsule(rect()).contains(pos);
}

void HChip::enterEvent(QEnterEvent *event)
{
    m_hover.animateTo(1, Motion::easeOut(HChipStyle::hoverSeconds));
    QAbstractButton::enterEvent(event);
}

void HChip::leaveEvent(QEvent *event)
{
    m_hover.animateTo(0, Motion::easeOut(HChipStyle::hoverSeconds));
    QAbstractButton::leaveEvent(event);
}

void HChip::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    const qreal selected = m_selection.value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(HChipStyle::disabledOpacity);
    const QRectF box = rect();

    // Hover tints only the resting fill, so its effect fades out as the chip becomes selected.
    const QColor rest = Painting::mix(theme.color(Theme::surface), theme.color(Theme::surfaceSecondary),
                                      m_hover.value());
    painter.fillPath(Painting::capsule(box), Painting::mix(rest, theme.color(Theme::foreground), selected));
    if (selected < 1) {
        // A stroke is centred on its path; the half-pixel inset keeps the 1-wide border inside the
        // widget.
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.strokePath(Painting::capsule(inner),
                           QPen(Painting::faded(theme.color(Theme::controlBorder), 1 - selected), 1));
    }

    const QFont font = chipFont();
    const QFontMetricsF fm(font);
    const qreal titleWidth = fm.horizontalAdvance(text());
    const qreal iconWidth = m_icon.isEmpty() ? 0 : fm.horizontalAdvance(m_icon) + HChipStyle::spacing;
    // Icon, gap and title are centred as one group: in a box 100 wide, a title of 40 and an icon
    // part of 20 start at 50 - 30 = 20, and the title at 40.
    qreal x = box.center().x() - (titleWidth + iconWidth) / 2;
    painter.setFont(font);
    painter.setPen(Painting::mix(theme.color(Theme::foreground), theme.color(Theme::background), selected));
    if (!m_icon.isEmpty()) {
        painter.drawText(QRectF(x, 0, iconWidth, box.height()), Qt::AlignVCenter | Qt::AlignLeft, m_icon);
        x += iconWidth;
    }
    painter.drawText(QRectF(x, 0, titleWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (Painting::showsFocus(*this))
        Painting::focusRing(painter, box, box.height() / 2, theme.color(Theme::accent));
}

} // namespace Orvane
