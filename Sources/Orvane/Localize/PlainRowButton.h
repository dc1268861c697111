/*
 * Provides a checkable button that callers fill through row() and that paints only its own
 * background. The look chosen at construction fixes the margins, the spacing and the way the
 * checked state is drawn.
 */
#pragma once

#include "Kit/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace Orvane {

// A pressable area without button chrome whose background follows `picked`.
class PlainRowButton final : public QAbstractButton {
public:
    enum class Look { MarketRow, Chip };
    PlainRowButton(Look look, QWidget *parent) : QAbstractButton(parent), m_look(look)
    {
        // Qt flips the checked state on a click before clicked is emitted, so an owner that keeps
        // the state elsewhere has to set it again afterwards.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        m_layout = new QHBoxLayout(this);
        if (look == Look::MarketRow)
            m_layout->setContentsMargins(10, 8, 10, 8);
        else
            m_layout->setContentsMargins(12, 9, 12, 9);
        m_layout->setSpacing(look == Look::MarketRow ? 12 : 7);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    QHBoxLayout *row() const { return m_layout; }
    QSize sizeHint() const override { return m_layout->sizeHint(); }
    QSize minimumSizeHint() const override { return m_layout->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        if (m_look == Look::MarketRow) {
            // An unticked market row paints nothing, so whatever lies behind it shows through; a
            // ticked one gets a fill at 60% opacity.
            if (!isChecked())
                return;
            QColor fill = theme.color(Theme::accentSubtle);
            fill.setAlphaF(0.6);
            path.addRoundedRect(QRectF(rect()), 10, 10);
            painter.fillPath(path, fill);
            return;
        }
        const qreal width = isChecked() ? 1.5 : 1.0;
        // A pen draws centred on its path, so the outline is inset by half its width: 0.75 px for
        // the checked 1.5 px line. Without that the outer half would be cut off at the widget's
        // edge.
        path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
        painter.fillPath(path, theme.color(isChecked() ? Theme::accentSubtle : Theme::surface));
        painter.setPen(QPen(theme.color(isChecked() ? Theme::accent : Theme::border), width));
        painter.drawPath(path);
    }

private:
    Look m_look;
    QHBoxLayout *m_layout;
};

} // namespace Orvane
