/*
 * Draws a menu row by hand and ties it to the shared menu model. The pointer entering writes the
 * row's index into the model, the model's signal repaints the row, and painting asks the model
 * whether that index is the highlighted one. One title rectangle, worked out from the width, icon
 * and check mark, serves both the cutting and the drawing of the title, so the two agree.
 */
#include "Kit/MenuRow.h"

#include "Kit/Fonts.h"
#include "Kit/HOptionIcon.h"
#include "Kit/MenuList.h"
#include "Kit/MenuModel.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Orvane {

namespace {

QFont rowFont()
{
    return Fonts::system(Theme::metrics().font.body);
}

} // namespace

MenuRow::MenuRow(const HOption &option, int index, bool chosen, MenuModel *model, QWidget *parent)
    : QAbstractButton(parent), m_option(option), m_index(index), m_chosen(chosen), m_model(model)
{
    // Clicking a row leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(option.title);
    setAccessibleName(option.title);
    if (chosen)
        setAccessibleDescription(QStringLiteral("Selected"));
    if (option.icon)
        m_icon = new HOptionIcon(*option.icon, iconSize, this);
    // The signal carries just the new index, so a row repaints on any change: the one that lost
    // the highlight has to clear its fill too.
    connect(model, &MenuModel::highlightChanged, this, [this] { update(); });
    Theme::repaintOnChange(this);
}

bool MenuRow::isHighlighted() const
{
    return m_model->highlight() == m_index;
}

QSize MenuRow::sizeHint() const
{
    return QSize(200, rowHeight);
}

void MenuRow::resizeEvent(QResizeEvent *event)
{
    if (m_icon) {
        // The icon is in no layout and is placed by hand: one 16 high gets a top of (30 - 16) / 2
        // = 7.
        const QSize size = m_icon->sizeHint();
        m_icon->setGeometry(padding, (rowHeight - size.height()) / 2, size.width(), size.height());
    }
    QAbstractButton::resizeEvent(event);
}

void MenuRow::enterEvent(QEnterEvent *event)
{
    m_model->setHighlight(m_index);
    QAbstractButton::enterEvent(event);
}

QRectF MenuRow::titleRect() const
{
    qreal left = padding;
    if (m_icon)
        left += m_icon->sizeHint().width() + spacing;
    // The row's spacing, a flexible space of at least 8, then the spacing and the check mark.
    qreal right = width() - padding - spacing - minimumGap;
    // In a row 200 wide without an icon the title runs from 10 to 174; the check mark takes 8 + 11
    // more and ends it at 155. A row too narrow for this gets a width of 0, not a negative one.
    if (m_chosen)
        right -= spacing + checkExtent;
    return QRectF(left, 0, std::max<qreal>(0, right - left), rowHeight);
}

QString MenuRow::shownTitle() const
{
    return QFontMetricsF(rowFont()).elidedText(m_option.title, Qt::ElideRight, titleRect().width());
}

void MenuRow::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rows that scroll under the list's rounded corners are cut by its shape.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *list = qobject_cast<MenuList *>(up)) {
            // The painter works in row coordinates, so the list's shape moves back by the row's
            // position: for a row at (4, 34) in the list, by (-4, -34).
            painter.setClipPath(list->innerShape().translated(-QPointF(mapTo(list, QPoint(0, 0)))));
            break;
        }
    }
    if (isHighlighted())
        painter.fillPath(Painting::continuousRect(rect(), cornerRadius), theme.color(Theme::surfaceSecondary));
    painter.setFont(rowFont());
    painter.setPen(theme.color(Theme::foreground));
    painter.drawText(titleRect(), Qt::AlignVCenter | Qt::AlignLeft, shownTitle());
    if (m_chosen) {
        const QRectF check(width() - padding - checkExtent, 0, checkExtent, rowHeight);
        Icons::paint(painter, Icon::Checkmark, check, checkExtent, theme.color(Theme::accent),
                     Icons::Weight::Semibold);
    }
    // The divider stands in the full list only; a search shows the matches as one group.
    if (m_option.dividerAfter && (!m_model || m_model->query().trimmed().isEmpty())) {
        // Without antialiasing the line fills exactly the row's last line of pixels.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(theme.color(Theme::border), 1));
        painter.drawLine(QPoint(padding, height() - 1), QPoint(width() - padding, height() - 1));
    }
}

} // namespace Orvane
