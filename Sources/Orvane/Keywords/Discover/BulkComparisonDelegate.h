#pragma once

#include <QStyledItemDelegate>

namespace Orvane {

class BulkComparisonModel;

// Paints the comparison table's cells from the model's cell rules: the keyword, the two scores
// as a dot and a number, the volume as its confidence dot and band, the confidence in words.
class BulkComparisonDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit BulkComparisonDelegate(BulkComparisonModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static constexpr int cellPadding = 10;

private:
    BulkComparisonModel *m_model;
};

} // namespace Orvane
