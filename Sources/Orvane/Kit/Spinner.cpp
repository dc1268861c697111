/*
 * Turns a progress mark by running an endless animation from 0 to 1 and repainting on each new
 * value. Show and hide events start and stop that animation, so a hidden spinner asks for no
 * repaints.
 */
#include "Kit/Spinner.h"

#include "Kit/HButton.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace Orvane {

Spinner::Spinner(QWidget *parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
{
    // Here `extent` is the class constant, which m_extent also starts from; in setExtent() the
    // parameter hides it.
    setFixedSize(extent, extent);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(1.0);
    m_turn->setDuration(HButtonStyle::spinnerPeriodMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    Theme::repaintOnChange(this);
    setAccessibleName(QStringLiteral("Loading"));
}

void Spinner::setExtent(int extent)
{
    m_extent = extent;
    setFixedSize(extent, extent);
    update();
}

bool Spinner::isSpinning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starting from the stopped state begins again at 0, not where the last turn ended.
    m_turn->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Painting::spinner(painter, QRectF(rect()).center(), m_extent, Theme::shared().color(Theme::secondary),
                      m_turn->currentValue().toReal());
}

} // namespace Orvane
