/*
 * Paints a short text inside a filled, outlined capsule that is just large enough for it.
 * sizeHint() measures the text and paintEvent() draws at that same size, so both have to take
 * their font from tagFont().
 */
#include "Kit/SourceTag.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 2;

QFont tagFont()
{
    return Fonts::system(Theme::metrics().font.badge, QFont::Medium);
}

} // namespace

SourceTag::SourceTag(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    Theme::repaintOnChange(this);
}

QSize SourceTag::sizeHint() const
{
    const QFontMetricsF metrics(tagFont());
    // Rounded up so that a fractional width is not cut: an advance of 40.2 gives 41 + 12 = 53
    // pixels.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * horizontalPadding,
                 int(std::ceil(metrics.height())) + 2 * verticalPadding);
}

void SourceTag::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = sizeHint();
    // In a taller widget the tag keeps its own height and is centred: 18 pixels within 30 start at
    // 6.
    const QRectF tag(0, (height() - size.height()) / 2.0, size.width(), size.height());
    painter.fillPath(Painting::capsule(tag), theme.color(Theme::surfaceSecondary));
    // The half-pixel inset keeps the whole 1-pixel outline inside the tag.
    painter.strokePath(Painting::capsule(tag.adjusted(0.5, 0.5, -0.5, -0.5)), QPen(theme.color(Theme::border), 1));
    painter.setFont(tagFont());
    painter.setPen(theme.color(Theme::secondary));
    painter.drawText(tag, Qt::AlignCenter, m_text);
}

} // namespace Orvane
