#include "Kit/StackingRow.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace Orvane {

StackingRow::StackingRow(QWidget *leading, QWidget *trailing, int leadingLeast, int spacing, QWidget *parent)
    : QWidget(parent), m_leading(leading), m_trailing(trailing), m_leadingLeast(leadingLeast)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    // The row's least size is its own (below), not the side-by-side one the layout would set.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_layout->addWidget(m_leading, 1);
    m_layout->addWidget(m_trailing, 0, m_beside);
    // Narrower than both side by side is fine: the parts stack then.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StackingRow::setTrailingAlignment(Qt::Alignment beside)
{
    m_beside = beside;
    if (!m_stacked)
        m_layout->setAlignment(m_trailing, m_beside);
}

QSize StackingRow::minimumSizeHint() const
{
    const int width = std::max(m_leading->minimumSizeHint().width(), m_trailing->minimumSizeHint().width());
    return {width, m_layout->minimumSize().height()};
}

bool StackingRow::event(QEvent *event)
{
    // A part whose preferred width changed (a button shown, a step made current) may no longer
    // fit beside the other.
    if (event->type() == QEvent::LayoutRequest)
        arrange(width());
    return QWidget::event(event);
}

void StackingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void StackingRow::arrange(int width)
{
    // Measured on the parts alone, which stacking does not change, so a stacked row that is
    // laid out again at the same width stays stacked.
    const int leading = std::max(m_leadingLeast, m_leading->minimumSizeHint().width());
    const int sideBySide = leading + m_layout->spacing() + m_trailing->sizeHint().width();
    const bool stacked = width < sideBySide;
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    m_layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setStretchFactor(m_leading, stacked ? 0 : 1);
    m_layout->setAlignment(m_trailing, stacked ? Qt::AlignLeft : m_beside);
}

} // namespace Orvane
