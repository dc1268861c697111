/*
 * Paints a position as text on a tinted capsule. content() maps the value to text, colour, fill
 * opacity and accessible label; sizeHint() measures that text plus padding, and paintEvent() draws
 * the capsule at exactly that size. Both go through pillFont(), so the measured and the painted
 * text agree.
 */
#include "Kit/RankPill.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

constexpr int horizontalPadding = 7;
constexpr int verticalPadding = 3;

QFont pillFont()
{
    return Fonts::system(Theme::metrics().font.caption, QFont::DemiBold);
}

} // namespace

RankPill::Content RankPill::content(std::optional<std::int64_t> position)
{
    if (!position)
        return {QStringLiteral("Not found"), Theme::muted, 0.08, QStringLiteral("not found in current results")};
    // Both bounds are inclusive: 10 is still success, 11 and 50 are accent, 51 is secondary.
    const ColorPair color = *position <= 10 ? Theme::success : *position <= 50 ? Theme::accent : Theme::secondary;
    const QString digits = QString::number(*position);
    return {QStringLiteral("~#") + digits, color, 0.14, QStringLiteral("estimated rank ") + digits};
}

RankPill::RankPill(std::optional<std::int64_t> position, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tooltip());
    Theme::repaintOnChange(this);
    m_position = position;
    setAccessibleName(content(position).accessibleLabel);
}

void RankPill::setPosition(std::optional<std::int64_t> position)
{
    if (m_position == position)
        return;
    m_position = position;
    setAccessibleName(content(position).accessibleLabel);
    updateGeometry();
    update();
}

QSize RankPill::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    // Padding counts on both sides: text 30.4 wide is rounded up to 31, plus 14, giving 45.
    return QSize(int(std::ceil(metrics.horizontalAdvance(content(m_position).text))) + 2 * horizontalPadding,
                 int(std::ceil(metrics.height())) + 2 * verticalPadding);
}

void RankPill::paintEvent(QPaintEvent *)
{
    const Content shown = content(m_position);
    const QColor color = Theme::shared().color(shown.color);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = sizeHint();
    // The capsule keeps its hinted size even when the widget is larger: it stays at the left and
    // is centred vertically, so a capsule 20 high in a widget 30 high starts at 5.
    const QRectF pill(0, (height() - size.height()) / 2.0, size.width(), size.height());
    // The same colour serves fill and text, and only the fill is faded.
    painter.fillPath(Painting::capsule(pill), Painting::faded(color, shown.fillOpacity));
    painter.setFont(pillFont());
    painter.setPen(color);
    painter.drawText(pill, Qt::AlignCenter, shown.text);
}

} // namespace Orvane
