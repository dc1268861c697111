/*
 * Shows an option's small icon as a symbol, a short text or an app's artwork. The first two are
 * painted here, while artwork is a child widget made in the constructor, so paintEvent() has
 * nothing to draw for it. drawnExtent() turns the nominal size into the one used for each kind.
 */
#include "Kit/HOptionIcon.h"

#include "Kit/AppIcon.h"
#include "Kit/Fonts.h"
#include "Kit/Theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

HOptionIcon::HOptionIcon(const HOption::Icon &icon, int size, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks fall through to the control underneath, so the icon leaves no dead spot on it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::repaintOnChange(this);
    if (icon.kind == HOption::Icon::Kind::App) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto *app = new AppIcon(icon.artwork(), QString(), drawnExtent(), this);
        app->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(app);
    }
}

int HOptionIcon::drawnExtent() const
{
    // For a size of 16, a symbol is drawn at 13, a text at 14 and artwork at 18.
    switch (m_icon.kind) {
    case HOption::Icon::Kind::Symbol:
        return m_size - 3;
    case HOption::Icon::Kind::Text:
        return m_size - 2;
    case HOption::Icon::Kind::App:
        return m_size + 2;
    }
    return m_size;
}

QFont HOptionIcon::textFont() const
{
    return Fonts::system(drawnExtent());
}

QSize HOptionIcon::sizeHint() const
{
    switch (m_icon.kind) {
    case HOption::Icon::Kind::Symbol:
        // A symbol reserves the full size though it is drawn 3 smaller, which leaves some room
        // around it.
        return QSize(m_size, m_size);
    case HOption::Icon::Kind::Text:
        return Fonts::textSize(textFont(), m_icon.text);
    case HOption::Icon::Kind::App:
        return QSize(drawnExtent(), drawnExtent());
    }
    return QSize(m_size, m_size);
}

void HOptionIcon::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_icon.kind == HOption::Icon::Kind::Symbol) {
        Icons::paint(painter, m_icon.symbol, rect(), drawnExtent(), theme.color(Theme::secondary));
    } else if (m_icon.kind == HOption::Icon::Kind::Text) {
        painter.setFont(textFont());
        painter.setPen(theme.color(Theme::foreground));
        painter.drawText(rect(), Qt::AlignCenter, m_icon.text);
    }
}

} // namespace Orvane
