/*
 * Draws one gap keyword as a button and passes its click to the phone, which holds the selection.
 * The row stores no selected state: a click calls pick() on the phone, and the tint and the
 * accessible description follow when GapKeywordList calls refresh() on the phone's
 * selectionChanged. The phone must outlive the row, which reads its gaps and colours on every
 * paint.
 */
#include "StoryArt/GapKeywordRow.h"

#include "Kit/Painting.h"
#include "Kit/Theme.h"
#include "StoryArt/ArtPaint.h"
#include "StoryArt/GapsStage.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace Orvane {

GapKeywordRow::GapKeywordRow(GapsPhone *phone, int index, QWidget *parent)
    : QAbstractButton(parent), m_phone(phone), m_index(index)
{
    // at() throws on an index outside the phone's gaps.
    const GapStory::Gap &gap = phone->gaps().at(std::size_t(index));
    setText(gap.keyword);
    setAccessibleName(gap.keyword + QStringLiteral(", ") + GapsStage::rivals(gap.competitorsRanking));
    // Tab reaches the row; a mouse click does not focus it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    Theme::repaintOnChange(this);
    connect(this, &QAbstractButton::clicked, this, [this] { m_phone->pick(m_index); });
    refresh();
}

bool GapKeywordRow::isSelected() const { return m_phone->selected() == m_index; }

void GapKeywordRow::refresh()
{
    setAccessibleDescription(isSelected() ? QStringLiteral("Selected") : QString());
    update();
}

QSize GapKeywordRow::sizeHint() const { return QSize(360, int(GapKeywordList::rowHeight)); }

void GapKeywordRow::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own; Return picks as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked, so the key takes the same path to pick() as the mouse.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GapKeywordRow::focusInEvent(QFocusEvent *event)
{
    // Set before the base handler, which schedules the repaint. Focus gained another way, such as
    // by window activation, shows no ring.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void GapKeywordRow::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void GapKeywordRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isSelected();
    const QRectF row = rect();
    if (on) {
        QColor fill = m_phone->color(Theme::accent);
        fill.setAlphaF(0.14f);
        painter.fillPath(Painting::continuousRect(row, 10), fill);
    }
    // Inset by 1, a pen 2 wide stays inside the widget.
    if (m_keyboardFocus && hasFocus())
        painter.strokePath(Painting::continuousRect(row.adjusted(1, 1, -1, -1), 9),
                           QPen(m_phone->color(Theme::accent), 2));
    const GapStory::Gap &gap = m_phone->gaps().at(std::size_t(m_index));
    const QColor ink = m_phone->color(on ? Theme::foreground : Theme::secondary);
    ArtPaint::magnifier(painter, QRectF(row.left() + 12, row.center().y() - 6, 12, 12), ink);
    const QFont countFont = ArtPaint::font(11);
    const QString count = GapsStage::rivals(gap.competitorsRanking);
    const qreal cw = ArtPaint::textWidth(countFont, count);
    ArtPaint::line(painter, QRectF(row.right() - 12 - cw, row.top(), cw + 1, row.height()), count, countFont,
                   m_phone->color(Theme::muted));
    // The keyword gets what the count leaves, less a gap of 8. In a row 360 wide with a count 40
    // wide it runs from 34 to 300.
    const qreal kx = row.left() + 12 + 12 + 10;
    ArtPaint::line(painter, QRectF(kx, row.top(), row.right() - 12 - cw - 8 - kx, row.height()), gap.keyword,
                   ArtPaint::font(15, on ? QFont::DemiBold : QFont::Normal), ink);
}

} // namespace Orvane
