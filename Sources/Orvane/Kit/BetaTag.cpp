/*
 * Draws a short text in a tinted capsule of fixed size. The size, the baseline and the painting
 * all measure with the same font and padding, so they must change together.
 */
#include "Kit/BetaTag.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

QFont tagFont()
{
    return Fonts::system(BetaTag::fontSize, QFont::DemiBold);
}

} // namespace

BetaTag::BetaTag(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("This feature has not yet been verified with a live account. Review results before "
                              "relying on them."));
    setAccessibleName(text);
    Theme::repaintOnChange(this);
}

int BetaTag::baseline() const
{
    // Painting uses this same value, so a title row that aligns to it matches the drawn text. An
    // ascent of 9.6 rounds to 10, giving 12 with the padding.
    return verticalPadding + int(std::lround(QFontMetricsF(tagFont()).ascent()));
}

QSize BetaTag::sizeHint() const
{
    const QFontMetricsF metrics(tagFont());
    // Rounded up, so a fractional text width is not cut off: 24.2 becomes 25, plus 12 of padding
    // makes 37.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * horizontalPadding,
                 int(std::ceil(metrics.height())) + 2 * verticalPadding);
}

void BetaTag::paintEvent(QPaintEvent *)
{
    const QColor warning = Theme::shared().color(Theme::warning);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::capsule(rect()), Painting::faded(warning, 0.12));
    painter.setFont(tagFont());
    painter.setPen(warning);
    painter.drawText(QPointF(horizontalPadding, baseline()), m_text);
}

} // namespace Orvane
