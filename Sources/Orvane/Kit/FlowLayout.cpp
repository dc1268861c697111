/*
 * Breaks a row of items into lines and places them. Size queries run measure() and placement runs
 * arrange(), both over the sizes of the items that are not empty, so the two must break lines by
 * the same rule or the reserved height would not fit the lines drawn. setGeometry() records the
 * placed width, which later sizeHint() calls use to wrap.
 */
#include "Kit/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Orvane {

FlowLayout::FlowLayout(qreal spacing, bool trailing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_trailing(trailing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, not the widgets inside them; takeAt() returns null once the list is
// empty, which ends the loop.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// Widths 50, 60 and 40, all 20 high, with spacing 6 and width 120: the first two end at 116 and
// fit, the third would end at 162 and wraps. The result is 120 by 46, the 122 reached with
// trailing spacing being capped. No sizes give 0 by 0.
QSizeF FlowLayout::measure(const QList<QSizeF> &sizes, std::optional<qreal> width, qreal spacing)
{
    const qreal available = width.value_or(unspecifiedWidth);
    qreal x = 0;
    qreal y = 0;
    qreal line = 0;
    qreal widest = 0;
    for (const QSizeF &size : sizes) {
        // The x > 0 test keeps an item wider than the line from leaving an empty line before it.
        if (x > 0 && x + size.width() > available) {
            y += line + spacing;
            x = 0;
            line = 0;
        }
        x += size.width() + spacing;
        widest = std::max(widest, x);
        line = std::max(line, size.height());
    }
    return QSizeF(std::min(widest, available), y + line);
}

QList<QRectF> FlowLayout::arrange(const QList<QSizeF> &sizes, const QRectF &bounds, qreal spacing, bool trailing)
{
    // Lines of item indexes, broken by the same rule as measure().
    QList<QList<int>> lines{{}};
    qreal x = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        if (x > 0 && x + sizes[i].width() > bounds.width()) {
            lines.append(QList<int>());
            x = 0;
        }
        lines.last().append(i);
        x += sizes[i].width() + spacing;
    }

    QList<QRectF> placed(sizes.size());
    qreal y = bounds.top();
    for (const QList<int> &line : std::as_const(lines)) {
        // Only the initial line can be empty, when there are no sizes.
        if (line.isEmpty())
            continue;
        qreal used = spacing * qreal(line.size() - 1);
        qreal tallest = 0;
        for (int i : line) {
            used += sizes[i].width();
            tallest = std::max(tallest, sizes[i].height());
        }
        // With the sizes from measure() and bounds 120 wide, the first line uses 116, so a
        // trailing one starts 4 from the left edge.
        qreal left = trailing ? bounds.right() - used : bounds.left();
        for (int i : line) {
            placed[i] = QRectF(QPointF(left, y), sizes[i]);
            left += sizes[i].width() + spacing;
        }
        y += tallest + spacing;
    }
    return placed;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem *> FlowLayout::shownItems() const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            shown << item;
    return shown;
}

// Same filter and order as shownItems(), so setGeometry() can pair the two lists by index.
QList<QSizeF> FlowLayout::shownSizes() const
{
    QList<QSizeF> sizes;
    for (QLayoutItem *item : shownItems())
        sizes << QSizeF(item->sizeHint());
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const QSizeF size = measure(shownSizes(), qreal(width - margins.left() - margins.right()), m_spacing);
    return int(std::ceil(size.height())) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    std::optional<qreal> width;
    // Before the first placement the width stays unset and measure() falls back to
    // unspecifiedWidth.
    if (m_placedWidth >= 0)
        width = qreal(m_placedWidth - margins.left() - margins.right());
    const QSizeF size = measure(shownSizes(), width, m_spacing);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())))
           + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // Items keep their own size and overhang rather than shrink, so no width is required.
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    // Must come first: contentsRect() below reads the rectangle stored here.
    QLayout::setGeometry(rect);
    // Asking only on a changed width lets the passes settle instead of each one requesting
    // another.
    if (rect.width() != m_placedWidth) {
        m_placedWidth = rect.width();
        // The lines' height changed with the width: ask the enclosing layout again (posted).
        if (QWidget *parent = parentWidget())
            parent->updateGeometry();
    }
    const QList<QLayoutItem *> items = shownItems();
    const QList<QRectF> placed = arrange(shownSizes(), QRectF(contentsRect()), m_spacing, m_trailing);
    for (int i = 0; i < items.size(); ++i) {
        const QRectF r = placed[i];
        items[i]->setGeometry(QRect(int(std::round(r.x())), int(std::round(r.y())), int(std::round(r.width())),
                                    int(std::round(r.height()))));
    }
}

} // namespace Orvane
