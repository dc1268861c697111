/*
 * Draws a filter chip as a button and measures it for layouts. setChip is the one way in for new
 * content: it replaces the chip, drops the cached size and asks for layout and repaint. sizeHint
 * and paintEvent walk through the same paddings and widths separately, so a change to one must be
 * made in the other or the text no longer fits the capsule.
 */
#include "Tracking/TrackingChipView.h"

#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace Orvane {

namespace {

QFont titleFont()
{
    return Fonts::system(Theme::metrics().font.footnote, QFont::Medium);
}
QFont countFont()
{
    return Fonts::system(Theme::metrics().font.caption, QFont::DemiBold);
}
constexpr int symbolExtent = 10;
constexpr int countPaddingX = 6;
constexpr int countPaddingY = 1;

} // namespace

TrackingChipView::TrackingChipView(TrackingChip chip, QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
    // Checkable so assistive tools hear which chip is selected; the chip's own state decides it,
    // not the click's toggle.
    setCheckable(true);
    // A click has already toggled the checked state when this runs. The selection is read again
    // after the action, which may have given the view a new chip.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_chip.action)
            m_chip.action();
        setChecked(m_chip.selected);
    });
    setChip(std::move(chip));
}

void TrackingChipView::setChip(TrackingChip chip)
{
    m_chip = std::move(chip);
    // The cached size is keyed by fonts alone, so a new title, count or symbol must drop it here.
    m_hint.reset();
    setText(m_chip.title);
    setAccessibleName(m_chip.accessibilityLabel());
    setChecked(m_chip.selected);
    updateGeometry();
    update();
}

QSize TrackingChipView::sizeHint() const
{
    std::pair<QFont, QFont> fonts{titleFont(), countFont()};
    if (m_hint && m_hint->first == fonts)
        return m_hint->second;
    // With a title 50 wide and a count 12 wide this is 22 + 50 + 6 + 12 + 12 = 102, and 118 with a
    // symbol.
    int width = 2 * horizontalPadding + QFontMetrics(titleFont()).horizontalAdvance(m_chip.title) + spacing +
                QFontMetrics(countFont()).horizontalAdvance(m_chip.countText()) + 2 * countPaddingX;
    if (m_chip.icon)
        width += symbolExtent + spacing;
    m_hint.emplace(std::move(fonts), QSize(width, chipHeight));
    return m_hint->second;
}

void TrackingChipView::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    const TrackingChip::Look look = m_chip.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the chip's fixed height when a layout makes the widget taller.
    const QRectF box = QRectF(0, (QWidget::height() - chipHeight) / 2.0, width(), chipHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.color(look.fill));
    painter.drawPath(Painting::capsule(box));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme.color(look.outline), 1));
    // Half a pixel inwards, so the one-pixel stroke lies inside the box and isn't cut off at the
    // widget's edge.
    painter.drawPath(Painting::capsule(box.adjusted(0.5, 0.5, -0.5, -0.5)));
    if (Painting::showsFocus(*this))
        Painting::focusRing(painter, box, box.height() / 2, theme.color(Theme::accent));

    qreal x = box.left() + horizontalPadding;
    if (m_chip.icon) {
        if (const std::optional<Icon> icon = Icons::fromSymbolName(m_chip.icon->name))
            Icons::paint(painter, *icon, QRectF(x, box.top(), symbolExtent, box.height()), symbolExtent,
                         theme.color(look.symbol), Icons::Weight::Semibold);
        // Moves on even when the name gives no icon, since sizeHint has reserved the room.
        x += symbolExtent + spacing;
    }
    const QFontMetrics title(titleFont());
    painter.setFont(titleFont());
    painter.setPen(theme.color(look.text));
    // The extra pixel belongs to the text's rectangle only; the step below uses the bare width, as
    // sizeHint does.
    painter.drawText(QRectF(x, box.top(), title.horizontalAdvance(m_chip.title) + 1, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_chip.title);
    x += title.horizontalAdvance(m_chip.title) + spacing;

    const QFontMetrics count(countFont());
    const QRectF capsule(x, box.center().y() - count.height() / 2.0 - countPaddingY,
                         count.horizontalAdvance(m_chip.countText()) + 2 * countPaddingX,
                         count.height() + 2 * countPaddingY);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.color(look.countFill));
    painter.drawPath(Painting::capsule(capsule));
    painter.setFont(countFont());
    painter.setPen(theme.color(look.text));
    painter.drawText(capsule, Qt::AlignCenter, m_chip.countText());
}

} // namespace Orvane
