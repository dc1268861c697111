/*
 * Shows a score as a coloured dot beside its whole number. content() decides colour, text and
 * accessible label, and the static paint() draws such a result into a given rectangle, so the
 * widget's own paintEvent() is just one caller of it.
 */
#include "Kit/ScoreIndicator.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

ScoreIndicator::Content ScoreIndicator::content(std::optional<double> score, bool invert)
{
    const Content none{Theme::border, QStringLiteral("—"), QStringLiteral("not available")};
    if (!score || !std::isfinite(*score))
        return none;
    const double whole = std::trunc(*score);
    // The limits are plus and minus 2 to the 63rd, both exact as doubles. The lower one fits a
    // qint64 and the upper does not, hence >= against <; converting a value outside them would be
    // undefined.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return none;
    // Only the colour is inverted: 80 is judged as 20 and turns green, yet still reads 80. The
    // untruncated score is judged, so 69.9 shows 69 and is orange.
    const double x = invert ? 100 - *score : *score;
    const ColorPair color = x < 40 ? Theme::success : x < 70 ? Theme::warning : Theme::danger;
    const QString number = QString::number(qint64(whole));
    return {color, number, number + QStringLiteral(" out of 100")};
}

ScoreIndicator::ScoreIndicator(std::optional<double> score, bool invert, QWidget *parent)
    : QWidget(parent), m_score(score), m_invert(invert)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(content(score, invert).accessibleLabel);
    Theme::repaintOnChange(this);
}

void ScoreIndicator::setScore(std::optional<double> score)
{
    m_score = score;
    setAccessibleName(content(score, m_invert).accessibleLabel);
    updateGeometry();
    update();
}

QSize ScoreIndicator::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(dotEdge + spacing + metrics.horizontalAdvance(content(m_score, m_invert).text))),
                 int(std::ceil(metrics.height())));
}

void ScoreIndicator::paint(QPainter &painter, const QRectF &rect, const Content &content, const QFont &font)
{
    const Theme &theme = Theme::shared();
    // Saved and restored so a view painting many cells gets its pen, brush, font and hints back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.color(content.color));
    painter.drawEllipse(QRectF(rect.left(), rect.top() + (rect.height() - dotEdge) / 2.0, dotEdge, dotEdge));
    painter.setFont(font);
    painter.setPen(theme.color(Theme::foreground));
    painter.drawText(QRectF(rect.left() + dotEdge + spacing, rect.top(), rect.width() - dotEdge - spacing, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, content.text);
    painter.restore();
}

void ScoreIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), content(m_score, m_invert), font());
}

} // namespace Orvane
