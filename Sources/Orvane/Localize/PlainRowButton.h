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
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        m_layout = new QHBoxLayout(this);
        if (look == Look::MarketRow)
            m_layout->setContentsMargins(Theme::metrics().spacing.ml, Theme::metrics().spacing.m,
                                         Theme::metrics().spacing.ml, Theme::metrics().spacing.m);
        else
            m_layout->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.cozy,
                                         Theme::metrics().spacing.l, Theme::metrics().spacing.cozy);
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
            if (!isChecked())
                return;
            QColor fill = theme.color(Theme::accentSubtle);
            fill.setAlphaF(0.6);
            path.addRoundedRect(QRectF(rect()), Theme::metrics().radius.card, Theme::metrics().radius.card);
            painter.fillPath(path, fill);
            return;
        }
        const qreal width = isChecked() ? 1.5 : 1.0;
        path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2),
                            Theme::metrics().radius.card, Theme::metrics().radius.card);
        painter.fillPath(path, theme.color(isChecked() ? Theme::accentSubtle : Theme::surface));
        painter.setPen(QPen(theme.color(isChecked() ? Theme::accent : Theme::border), width));
        painter.drawPath(path);
    }

private:
    Look m_look;
    QHBoxLayout *m_layout;
};

} // namespace Orvane
