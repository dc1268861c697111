/*
 * Draws one numbered step as a rounded pill: a circle with the number, then the title, highlighted
 * while the step is current. The current flag is the only thing that changes after construction,
 * and it decides colours, title weight and width together. sizeHint and paintEvent take the title
 * font from the same helper, so the space measured is the space the text needs when drawn.
 */
#pragma once

#include "Kit/Fonts.h"
#include "Kit/Theme.h"

#include <QPainter>
#include <QWidget>

#include <utility>

namespace Orvane {

// One of the three steps in the header.
class ListingStepPill final : public QWidget {
public:
    ListingStepPill(int number, QString title, QWidget *parent) : QWidget(parent), m_number(number), m_title(std::move(title))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // update is overloaded, so the overload without arguments is picked by type. A theme
        // change needs only a repaint here because colours are read afresh in each paint.
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    void setCurrent(bool current)
    {
        if (current == m_current)
            return;
        m_current = current;
        setAccessibleName(QStringLiteral("Step %1 of 3, %2%3")
                              .arg(m_number)
                              .arg(m_title, current ? QStringLiteral(", current") : QString()));
        // The current title is set in DemiBold, so its width can change. The layout has to ask
        // sizeHint again, which a repaint alone would not bring about.
        updateGeometry();
        update();
    }
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override
    {
        const QSize text = Fonts::textSize(font(m_current), m_title);
        // Left margin, circle, gap, text and right margin. The first three add up to 34, the x at
        // which paintEvent starts the title, so a title 60 wide gives a pill 104 wide. Change
        // these numbers together with the ones in paintEvent.
        return {10 + 18 + 6 + text.width() + 10, 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the one-pixel outline is centred on whole pixels and is
        // not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(theme.color(m_current ? Theme::accent : Theme::border), 1));
        painter.setBrush(theme.color(Theme::surface));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const QRectF circle(10, (height() - 18) / 2.0, 18, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(m_current ? Theme::accent : Theme::surfaceSecondary));
        painter.drawEllipse(circle);
        painter.setFont(Fonts::system(Theme::metrics().font.caption, QFont::DemiBold));
        painter.setPen(m_current ? QColor(Qt::white) : theme.color(Theme::muted));
        painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
        painter.setFont(font(m_current));
        painter.setPen(theme.color(m_current ? Theme::foreground : Theme::secondary));
        painter.drawText(QRectF(34, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }

private:
    static QFont font(bool current)
    {
        return Fonts::system(Theme::metrics().font.footnote, current ? QFont::DemiBold : QFont::Normal);
    }
    int m_number;
    QString m_title;
    bool m_current = false;
};

} // namespace Orvane
