#pragma once

#include "Kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace Orvane {

// A rounded panel on the surface colour with the border round it (the country list), or a
// row tinted with the surface colour (a country not measured).
class ResearchSurfaceBox final : public QWidget {
public:
    ResearchSurfaceBox(bool framed, qreal opacity, QWidget *parent) : QWidget(parent), m_framed(framed), m_opacity(opacity)
    {
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_opacity <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::shared().color(Theme::surface);
        fill.setAlphaF(m_opacity);
        QPainterPath path;
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_framed)
            path.addRoundedRect(area, Theme::metrics().radius.card, Theme::metrics().radius.card);
        else
            path.addRect(area);
        painter.fillPath(path, fill);
        if (m_framed) {
            painter.setPen(QPen(Theme::shared().color(Theme::border), 1));
            painter.drawPath(path);
        }
    }

private:
    bool m_framed;
    qreal m_opacity;
};

} // namespace Orvane
