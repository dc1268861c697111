/*
 * Draws one threat score as a rounded pill whose colour is fixed at construction from the score
 * and the threshold. Size and painting share one font helper, so the measured text is the text
 * drawn. The colour is kept as a theme pair and resolved at paint time, so a theme change needs
 * just a repaint.
 */
#include "Competitors/ThreatScorePill.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"
#include "Rules/CompetitorText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

constexpr int horizontalPadding = 7;
constexpr int verticalPadding = 2;

QFont pillFont()
{
    return Fonts::system(Theme::metrics().font.caption, QFont::DemiBold);
}

} // namespace

// Weak leaves the switch and shares the final return, which also gives a tone outside the listed
// cases the grey.
ColorPair ThreatScorePill::colorFor(std::int64_t score, std::int64_t threshold)
{
    switch (CompetitorText::scoreTone(score, threshold)) {
    case CompetitorText::ScoreTone::Strong:
        return Theme::danger;
    case CompetitorText::ScoreTone::Medium:
        return Theme::warning;
    case CompetitorText::ScoreTone::Weak:
        break;
    }
    return Theme::secondary;
}

ThreatScorePill::ThreatScorePill(std::int64_t score, std::int64_t threshold, QWidget *parent)
    : QWidget(parent), m_score(score), m_color(colorFor(score, threshold))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Threat score 0–100: keywords it ranks for, how high, rating growth, release date and "
                              "category match"));
    setAccessibleName(QStringLiteral("Threat score %1").arg(score));
    Theme::repaintOnChange(this);
}

QSize ThreatScorePill::sizeHint() const
{
    // Widths are rounded up so digits aren't clipped. A score of 7 still gets the width of "100"
    // plus 14 for padding.
    const QFontMetricsF metrics(pillFont());
    // Room for three digits, so scores line up down the card.
    const qreal digits = std::max(metrics.horizontalAdvance(QString::number(m_score)),
                                  metrics.horizontalAdvance(QStringLiteral("100")));
    return QSize(int(std::ceil(digits)) + 2 * horizontalPadding, int(std::ceil(metrics.height())) + 2 * verticalPadding);
}

void ThreatScorePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Theme::shared().color(m_color);
    // The fill is the text colour faded to 14% opacity.
    painter.fillPath(Painting::capsule(QRectF(rect())), Painting::faded(color, fillOpacity));
    painter.setPen(color);
    painter.setFont(pillFont());
    painter.drawText(rect(), Qt::AlignCenter, QString::number(m_score));
}

} // namespace Orvane
