/*
 * Draws a signed movement as text with an optional arrow in front. content() turns the value into
 * text, colour, arrow and accessible label, and the font choice, size hint and painting each
 * derive it afresh from m_change, so no derived state can go stale. The accessible name is the
 * exception: it is pushed to the widget, and has to be set again with each new value.
 */
#include "Kit/RankChange.h"

#include "Kit/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

RankChange::Content RankChange::content(std::optional<std::int64_t> change)
{
    if (!change)
        return {QStringLiteral("—"), Theme::muted, std::nullopt, QStringLiteral("—")};
    if (*change == 0)
        return {QStringLiteral("0"), Theme::muted, std::nullopt, QStringLiteral("0")};
    // The magnitude as unsigned, so the most negative change has one too.
    const std::uint64_t places = *change > 0 ? std::uint64_t(*change) : 0 - std::uint64_t(*change);
    const QString number = QString::number(places);
    if (*change > 0)
        return {number, Theme::success, Icon::ArrowUp, QStringLiteral("up ") + number};
    return {number, Theme::danger, Icon::ArrowDown, QStringLiteral("down ") + number};
}

RankChange::RankChange(std::optional<std::int64_t> change, QWidget *parent) : QWidget(parent), m_change(change)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(content(change).accessibleLabel);
    Theme::repaintOnChange(this);
}

void RankChange::setChange(std::optional<std::int64_t> change)
{
    // Two empty values compare equal as well, so setting "unknown" twice costs no relayout.
    if (m_change == change)
        return;
    m_change = change;
    setAccessibleName(content(change).accessibleLabel);
    // The width follows the text and the size policy is fixed, so the layout must be told to ask
    // for the hint again.
    updateGeometry();
    update();
}

// Measuring and painting both take their font from here; if they differed, the text could outgrow
// the width reserved for it.
QFont RankChange::textFont() const
{
    // A movement is set at 12 points; the plain marks take the surrounding text's font.
    return content(m_change).arrow ? Fonts::system(movementSize) : font();
}

QSize RankChange::sizeHint() const
{
    const Content shown = content(m_change);
    const QFontMetricsF metrics(textFont());
    qreal width = metrics.horizontalAdvance(shown.text);
    if (shown.arrow)
        width += movementSize + arrowSpacing;
    // Rounded up so the last digit is not cut: text 13.2 wide with an arrow needs 13.2 + 12 + 4 =
    // 29.2, giving 30.
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height())));
}

void RankChange::paintEvent(QPaintEvent *)
{
    const Content shown = content(m_change);
    const QColor color = Theme::shared().color(shown.color);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    if (shown.arrow) {
        Icons::paint(painter, *shown.arrow, QRectF(0, 0, movementSize, height()), movementSize, color);
        x = movementSize + arrowSpacing;
    }
    painter.setFont(textFont());
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, shown.text);
}

} // namespace Orvane
