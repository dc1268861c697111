/*
 * Shows a list of texts as painted capsules, one child widget per text. setItems() rebuilds the
 * children and hands them to the FlowLayout made in the constructor, which alone decides where
 * they go. Each capsule reports a fixed size taken from its text, so the layout only wraps and
 * never stretches them.
 */
#include "Kit/FlowChips.h"

#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Orvane {

namespace {

class Chip final : public QWidget {
public:
    Chip(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        // The text is only painted, so assistive tools get it through this name.
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Theme::repaintOnChange(this);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(Fonts::system(FlowChips::fontSize));
        // An advance of 40.3 and a font height of 14.2 give 41 + 16 by 15 + 6, so 57 by 21. The
        // font must stay the one paintEvent() uses.
        return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 2 * FlowChips::horizontalPadding,
                     int(std::ceil(fm.height())) + 2 * FlowChips::verticalPadding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        painter.fillPath(Painting::capsule(box), theme.color(Theme::surfaceSecondary));
        painter.strokePath(Painting::capsule(box.adjusted(0.5, 0.5, -0.5, -0.5)), QPen(theme.color(Theme::border), 1));
        painter.setFont(Fonts::system(FlowChips::fontSize));
        painter.setPen(theme.color(Theme::foreground));
        painter.drawText(box, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

FlowChips::FlowChips(const QStringList &items, bool trailing, QWidget *parent)
    : QWidget(parent), m_layout(new FlowLayout(spacing, trailing, this))
{
    setItems(items);
}

void FlowChips::setItems(const QStringList &items)
{
    if (items == m_items && m_chips.size() == items.size())
        return;
    m_items = items;
    // Deleting a child widget also makes its parent's layout drop the item, so no takeAt() is
    // needed.
    for (QWidget *chip : std::as_const(m_chips))
        delete chip;
    m_chips.clear();
    for (const QString &item : items) {
        auto *chip = new Chip(item, this);
        m_layout->addWidget(chip);
        m_chips << chip;
    }
    updateGeometry();
}

} // namespace Orvane
