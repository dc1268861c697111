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
    m_layout->addWidget(m_trailing);
    place();
}

void StackingRow::setTrailingAlignment(Qt::Alignment beside)
{
    m_beside = beside;
    place();
}

void StackingRow::setTrailingStretch(bool stretch)
{
    m_stretch = stretch;
    place();
}

void StackingRow::setTrailingWidth(std::optional<int> width)
{
    m_trailingWidth = width;
    arrange(this->width());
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
    // Measured on the parts as they are beside each other, so a stacked row that is laid out
    // again at the same width stays stacked.
    const int leading = std::max(m_leadingLeast, m_leading->minimumSizeHint().width());
    const int trailing = m_trailingWidth.value_or(m_trailing->sizeHint().width());
    const bool stacked = width < leading + m_layout->spacing() + trailing;
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    place();
    emit stackedChanged(stacked);
}

void StackingRow::place()
{
    m_layout->setDirection(m_stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setStretchFactor(m_leading, m_stacked ? 0 : 1);
    m_layout->setStretchFactor(m_trailing, m_stretch && !m_stacked ? 1 : 0);
    if (m_stretch)
        m_layout->setAlignment(m_trailing, {});
    else
        m_layout->setAlignment(m_trailing, m_stacked ? Qt::AlignLeft : m_beside);
}

} // namespace Orvane
