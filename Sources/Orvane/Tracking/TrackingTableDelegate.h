#pragma once

#include <QStyledItemDelegate>

namespace Orvane {

class TrackingTableModel;

// Paints the keyword table's cells from the model's cell rules, so thousands of rows need no
// widget each, and turns a click on a row's "Add to listing" into `addToListing`.
class TrackingTableDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TrackingTableDelegate(TrackingTableModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The "Add to listing" button of a listing cell of `cell` (only for a keyword missing from
    // the listing).
    static QRectF addToListingRect(const QRect &cell);
    static constexpr int cellPadding = 10;

signals:
    void addToListing();

private:
    TrackingTableModel *m_model;
};

} // namespace Orvane
