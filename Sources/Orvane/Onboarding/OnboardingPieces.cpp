/*
 * Gives the first-run screens their shared building blocks: a way to claim the keyboard, a scroll
 * area that centres its content, and a rounded panel. The scroll area nests the content in a row
 * inside a column, with stretches on each side of it. The panel paints itself from the shared
 * theme and registers to be repainted when that changes.
 */
#include "Onboarding/OnboardingPieces.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/ThemedLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

void takeScreenFocus(QWidget *screen)
{
    const QWidget *focused = screen->window()->focusWidget();
    if (focused && (focused == screen || screen->isAncestorOf(focused)))
        return;
    screen->setFocus(Qt::OtherFocusReason);
}

CenteredScroll::CenteredScroll(QWidget *content, std::optional<int> maximumWidth, QWidget *parent)
    : QScrollArea(parent), m_content(content)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // The body is at least as tall as the view, so its stretches centre short content.
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    if (maximumWidth)
        content->setMaximumWidth(*maximumWidth);
    // A share of 100 against 1 for each side stretch lets the content reach its limit before the
    // sides gain real room: in a row 1020 wide with a limit of 680, each side ends up with 170.
    row->addWidget(content, maximumWidth ? 100 : 1);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    setWidget(body);
}

RoundedBox::RoundedBox(qreal radius, bool shadow, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_shadow(shadow)
{
    Theme::repaintOnChange(this);
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    // The half-pixel inset centres the 1-pixel border on whole pixels, so it stays sharp and is
    // not cut off at the widget's edge.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_shadow) {
        // Room for the shadow under the box inside the widget.
        box = box.marginsRemoved(QMarginsF(shadowRoom));
        Painting::shadow(painter, box, m_radius, Painting::faded(QColor(Qt::black), 0.1), 24,
                         QPointF(0, 10));
    }
    const QPainterPath shape = Painting::continuousRect(box, m_radius);
    painter.fillPath(shape, theme.color(Theme::surface));
    painter.setPen(QPen(theme.color(Theme::border), 1));
    painter.drawPath(shape);
}

} // namespace Orvane
