/*
 * Sets a symbol beside a wrapping label and paints an outlined card behind them. Both are aligned
 * to the top, and the symbol is moved down to the middle of the first line, so its place does not
 * depend on how often the text wraps.
 */
#include "Kit/NoticeBanner.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/SymbolButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>

namespace Orvane {

NoticeBanner::NoticeBanner(Icon symbol, const QString &text, ColorPair tint, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(Theme::metrics().spacing.m);
    const QFont font = Fonts::system(Theme::metrics().font.footnote);
    m_symbol = new SymbolView(symbol, 13, tint);
    // The symbol stands on the first line of the text, however many lines follow.
    const int lineHeight = QFontMetrics(font).height();
    m_symbol->setTopPadding(std::max(0, (lineHeight - 13) / 2));
    m_label = new ThemedLabel(text, font, Theme::secondary);
    m_label->setWordWrap(true);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_label, 1, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    Theme::repaintOnChange(this);
}

void NoticeBanner::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 1 wide and centred on its path, so without the half-pixel inset its outer
    // half would fall outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::continuousRect(box, cornerRadius);
    painter.fillPath(shape, theme.color(Theme::surfaceSecondary));
    painter.strokePath(shape, QPen(theme.color(Theme::border), 1));
}

} // namespace Orvane
