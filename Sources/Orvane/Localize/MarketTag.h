/*
 * Paints a small fixed-text tag and sizes itself from that text. The font is chosen once, while
 * colours are read on each paint, so a theme change needs only a repaint.
 */
#pragma once

#include "Kit/Fonts.h"
#include "Kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace Orvane {

// "Big market": accent text on a capsule of the subtle accent.
class MarketTag final : public QWidget {
public:
    explicit MarketTag(QWidget *parent) : QWidget(parent), m_font(Fonts::system(10, QFont::Medium))
    {
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
        setAccessibleName(text());
    }
    static QString text() { return QStringLiteral("Big market"); }
    QSize sizeHint() const override
    {
        // The text gets 6 px on each side and 1 px above and below: a 50 by 12 label gives a 62 by
        // 14 tag.
        const QSize label = Fonts::textSize(m_font, text());
        return {label.width() + 12, label.height() + 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A radius of half the height makes the ends full half circles.
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(path, theme.color(Theme::accentSubtle));
        painter.setFont(m_font);
        painter.setPen(theme.color(Theme::accent));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont m_font;
};

} // namespace Orvane
