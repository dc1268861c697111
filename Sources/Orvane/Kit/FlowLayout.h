#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace Orvane {

// Wraps its items into lines at their preferred sizes, left- or right-aligned; an item wider
// than the line stands alone and overhangs. The geometry is two static functions, run every pass.
class FlowLayout final : public QLayout {
    Q_OBJECT

public:
    // Without a width the lines wrap at this one for the size query.
    static constexpr qreal unspecifiedWidth = 600;

    explicit FlowLayout(qreal spacing, bool trailing = false, QWidget *parent = nullptr);
    ~FlowLayout() override;

    qreal itemSpacing() const { return m_spacing; }
    bool isTrailing() const { return m_trailing; }

    // The size the lines need for items of `sizes` under a proposed width (none: 600). Its width
    // counts the spacing after the last item of the widest line, and is never more than the
    // proposal.
    static QSizeF measure(const QList<QSizeF> &sizes, std::optional<qreal> width, qreal spacing);
    // Each item's rectangle when placed in `bounds`, wrapping at the width of `bounds`.
    static QList<QRectF> arrange(const QList<QSizeF> &sizes, const QRectF &bounds, qreal spacing, bool trailing);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> shownItems() const;
    QList<QSizeF> shownSizes() const;

    QList<QLayoutItem *> m_items;
    // The width of the last placement: once the layout has one, its preferred height is that
    // of the lines at that width, for enclosing layouts that do not ask for a height per width.
    int m_placedWidth = -1;
    qreal m_spacing;
    bool m_trailing;
};

} // namespace Orvane
