/*
 * Draws a statistics row entirely with QPainter, without child widgets. The constructor fixes the
 * row's values, and after that only the hover flag changes, set by the enter and leave handlers,
 * which ask for a repaint. paintEvent places the label from the left and the two numbers from the
 * right, and the bar gets what remains. A left click released inside the row runs the action
 * through click().
 */
#include "Reviews/StatRow.h"

#include "Kit/Fonts.h"
#include "Kit/TextLabel.h"
#include "Reviews/ReviewExplorer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Orvane {

namespace {
constexpr int labelWidth = 120;
constexpr int numberWidth = 36;
constexpr int gap = 12;
constexpr int barHeight = 6;
} // namespace

StatRow::StatRow(QString label, int count, double share, ColorPair color, int height, std::function<void()> action,
                 QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_count(count), m_share(share), m_color(color), m_height(height),
      m_action(std::move(action))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reads m_label, not the parameter, whose text was moved into the member above.
    setAccessibleName(m_label);
    if (m_action) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Show reviews about ") + m_label.toLower());
        setAttribute(Qt::WA_Hover);
    }
    // Colours are looked up during painting, so a theme change needs no more than a repaint.
    Theme::repaintOnChange(this);
}

qreal StatRow::fillWidth(double share, qreal track)
{
    if (share <= 0)
        return 0;
    // On a track of 200, a share of 0.01 gives 2 and is raised to 6, the bar's height, so both
    // round ends fit. A share of 0.5 gives 100, and one above 1 stops at 200.
    return std::clamp(share * track, qreal(barHeight), track);
}

void StatRow::click()
{
    if (m_action)
        m_action();
}

QSize StatRow::sizeHint() const
{
    // Adds up to 348: the label's 120, three gaps of 12, two number columns of 36 and 120 for the
    // bar.
    return {labelWidth + 3 * gap + 2 * numberWidth + 120, m_height};
}

void StatRow::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover && m_action) {
        // The highlight reaches past the row's edges, as the row keeps its own layout.
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(Theme::surfaceSecondary));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), Theme::metrics().radius.control,
                                Theme::metrics().radius.control);
    }
    const int inset = m_action ? 6 : 0;
    const QRect area = rect().adjusted(inset, 0, -inset, 0);
    QFont font = textFont(TextRole::footnote);
    painter.setFont(font);
    painter.setPen(theme.color(m_hover && m_action ? Theme::accent : Theme::secondary));
    const QRect labelRect(area.left(), area.top(), labelWidth, area.height());
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_label, Qt::ElideRight, labelWidth));

    // QRect::right() is the last pixel inside, hence the + 1. In a row 400 wide without an action,
    // the percentage starts at 364, the count at 316 and the track at 132, which leaves a track of
    // 172.
    const int percentLeft = area.right() - numberWidth + 1;
    const int countLeft = percentLeft - gap - numberWidth;
    const qreal trackLeft = labelRect.right() + 1 + gap;
    const qreal trackWidth = std::max<qreal>(0, countLeft - gap - trackLeft);
    // center() works in whole pixels, so half a pixel is added: in a row 27 high it gives 13, and
    // the bar runs from 10.5 to 16.5.
    const QRectF track(trackLeft, area.center().y() - barHeight / 2.0 + 0.5, trackWidth, barHeight);
    painter.setPen(Qt::NoPen);
    // The hover highlight uses this same colour, so the track is darkened a little to stay visible
    // on it. A factor of 100 leaves the colour as it is.
    painter.setBrush(theme.color(Theme::surfaceSecondary).darker(m_hover ? 108 : 100));
    painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    const qreal fill = fillWidth(m_share, trackWidth);
    if (fill > 0) {
        painter.setBrush(theme.color(m_color));
        painter.drawRoundedRect(QRectF(track.left(), track.top(), fill, barHeight), barHeight / 2.0, barHeight / 2.0);
    }

    QFont count = textFont(TextRole::footnote, QFont::Medium);
    painter.setFont(count);
    painter.setPen(theme.color(Theme::foreground));
    painter.drawText(QRect(countLeft, area.top(), numberWidth, area.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(m_count));
    painter.setFont(font);
    painter.setPen(theme.color(Theme::muted));
    painter.drawText(QRect(percentLeft, area.top(), numberWidth, area.height()), Qt::AlignRight | Qt::AlignVCenter,
                     ReviewExplorer::percentText(m_share));
}

void StatRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hover = true;
    update();
}

void StatRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    update();
}

void StatRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row before release doesn't count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    QWidget::mouseReleaseEvent(event);
}

} // namespace Orvane
