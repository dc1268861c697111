#include "Kit/Panel.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>

namespace Orvane {

Panel::Panel(std::optional<QString> title, QWidget *trailing, bool fillHeight, QWidget *content,
             QWidget *parent)
    : QWidget(parent), m_fillHeight(fillHeight), m_trailing(trailing), m_content(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    if (title || trailing) {
        auto *heading = new QHBoxLayout;
        heading->setContentsMargins(0, 0, 0, 0);
        if (title) {
            m_title = new ThemedLabel(*title, Fonts::system(titleSize, QFont::DemiBold), Theme::foreground);
            heading->addWidget(m_title, 0, Qt::AlignVCenter);
        }
        heading->addStretch(1);
        if (trailing)
            heading->addWidget(trailing, 0, Qt::AlignVCenter);
        column->addLayout(heading);
    }
    if (content)
        column->addWidget(content);
    if (fillHeight)
        column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, fillHeight ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    Theme::repaintOnChange(this);
}

QSize Panel::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // Without `fillHeight` a layout never makes the panel taller than this hint, so text that
    // wraps to more lines at the panel's real width would be cut off: the hint's height is the
    // one that width needs.
    if (!m_fillHeight && width() > 0 && hasHeightForWidth())
        hint.setHeight(heightForWidth(width()));
    return hint;
}

void Panel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_fillHeight && event->size().width() != event->oldSize().width() && hasHeightForWidth())
        updateGeometry();
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::continuousRect(rect(), cornerRadius), Theme::shared().color(Theme::surface));
}

} // namespace Orvane
