/*
 * Paints two small fixed-size marks: a symbol for the level of a finding, and a ring with a number
 * for a score. Both get their value once in the constructor and pick symbol or colour through a
 * static function while painting, so a theme change needs only a repaint.
 */
#include "Listing/LintLevelBadge.h"

#include "Kit/Fonts.h"

#include <QPainter>

#include <algorithm>

namespace Orvane {

// Tip leaves the switch and takes the last return, which also serves as the fallback.
LintLevelBadge::Look LintLevelBadge::look(ListingLint::Level level)
{
    switch (level) {
    case ListingLint::Level::Error:
        return {Icon::XmarkOctagonFill, Theme::danger};
    case ListingLint::Level::Warning:
        return {Icon::ExclamationmarkTriangleFill, Theme::warning};
    case ListingLint::Level::Tip:
        break;
    }
    return {Icon::LightbulbFill, Theme::accent};
}

LintLevelBadge::LintLevelBadge(ListingLint::Level level, QWidget *parent)
    : QWidget(parent), m_level(level)
{
    setFixedSize(width, width);
    setAccessibleName(ListingLint::rawValue(level));
    Theme::repaintOnChange(this);
}

void LintLevelBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look shown = look(m_level);
    Icons::paint(painter, shown.symbol, QRectF(rect()), extent, Theme::shared().color(shown.color),
                 Icons::Weight::Semibold);
}

// Both bounds belong to the better colour: 85 is success, 84 and 65 are warning, and 64 is danger.
ColorPair LintScoreRing::color(std::int64_t score)
{
    if (score >= 85)
        return Theme::success;
    if (score >= 65)
        return Theme::warning;
    return Theme::danger;
}

LintScoreRing::LintScoreRing(std::int64_t score, int size, QWidget *parent)
    : QWidget(parent), m_score(score), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Listing health ") + QString::number(score) +
                      QStringLiteral(" out of 100"));
    Theme::repaintOnChange(this);
}

void LintScoreRing::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = m_size / 10.0;
    // The pen is centred on the circle, so the ring is pulled in by half its width. At size 40 the
    // line is 4 wide and the inset 2.
    const QRectF ring = QRectF(0, 0, m_size, m_size).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(theme.color(Theme::border), line));
    painter.drawEllipse(ring);
    // Only the arc is limited to 0 to 100; the number in the middle and the colour use the score
    // as given.
    const qreal fraction = std::clamp(double(m_score) / 100.0, 0.0, 1.0);
    QPen arc(theme.color(color(m_score)), line);
    arc.setCapStyle(Qt::RoundCap);
    // The start at 90 degrees is twelve o'clock, and the negative span runs clockwise. A score of
    // 75 gives a span of -4320, three quarters of the circle.
    painter.setPen(arc);
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
    painter.drawArc(ring, 90 * 16, -int(fraction * 360 * 16));
    // The font grows with the ring, so the number keeps its proportion at each size.
    QFont font = Fonts::system(0.34 * m_size, QFont::DemiBold);
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(theme.color(Theme::foreground));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_score));
}

} // namespace Orvane
