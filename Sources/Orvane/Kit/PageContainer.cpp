/*
 * Insets one content widget by the same margin on all sides and paints the theme's background
 * behind it. The layout makes the content a child of the page, which then deletes it. A null
 * content leaves an empty page.
 */
#include "Kit/PageContainer.h"

#include "Kit/Theme.h"

#include <QBoxLayout>
#include <QPainter>

namespace Orvane {

PageContainer::PageContainer(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    // No alignment: an alignment would keep even expanding content at its size hint.
    if (content)
        layout->addWidget(content, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Theme::repaintOnChange(this);
}

void PageContainer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

PageContainer *pageContainer(QWidget *content, QWidget *parent)
{
    return new PageContainer(content, parent);
}

} // namespace Orvane
