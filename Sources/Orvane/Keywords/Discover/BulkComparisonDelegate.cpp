/*
 * Paints table cells in two layers: the style draws the row background, then the cell's content
 * goes on top. Content comes from the model's rows and its ready-made cells, looked up by row
 * number, not from the display role. The two score columns and the confidence dot have their own
 * painters; the remaining text goes through one eliding helper.
 */
#include "Keywords/Discover/BulkComparisonDelegate.h"

#include "Keywords/Discover/BulkComparisonModel.h"
#include "Kit/ConfidenceDot.h"
#include "Kit/Fonts.h"
#include "Kit/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace Orvane {

namespace {

// Built on first use and kept, so painting doesn't create a font per cell.
const QFont &cellFont()
{
    static const QFont font = Fonts::system(Theme::metrics().font.body);
    return font;
}

void drawText(QPainter &painter, const QRectF &cell, const QString &text, const QColor &color)
{
    painter.setFont(cellFont());
    painter.setPen(color);
    // Measured with the same font it is drawn in, so the ellipsis falls where the cell really
    // ends.
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(cellFont()).elidedText(text, Qt::ElideRight, int(cell.width())));
}

} // namespace

BulkComparisonDelegate::BulkComparisonDelegate(BulkComparisonModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QSize BulkComparisonDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // 200 stands in for the column without a fixed width.
    return {BulkComparisonModel::column(index.column()).width.value_or(200),
            BulkComparisonModel::rowHeight};
}

void BulkComparisonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // The row's background as the style draws it, without its text.
    QStyleOptionViewItem background = option;
    // Fills in the model's display text, so the text must be cleared after this call, or the style
    // would draw it beneath the content painted below.
    initStyleOption(&background, index);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    if (QStyle *style = option.widget ? option.widget->style() : nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    // A row past the model's end gets its background alone.
    if (index.row() >= m_model->rows().size())
        return;
    const BulkRow &row = m_model->rows()[index.row()];
    const BulkComparisonModel::Cells &cells = m_model->cellsAt(index.row());
    const Theme &theme = Theme::shared();
    // A 100 wide column leaves 80 for content.
    const QRectF cell = QRectF(option.rect).adjusted(cellPadding, 0, -cellPadding, 0);
    // The view shares this painter between cells; font, pen and antialiasing set here must not
    // leak into the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (BulkComparisonModel::Column(index.column())) {
    case BulkComparisonModel::Keyword:
        drawText(*painter, cell, row.keyword, theme.color(Theme::foreground));
        break;
    case BulkComparisonModel::Opportunity:
        ScoreIndicator::paint(*painter, cell, cells.opportunity, cellFont());
        break;
    case BulkComparisonModel::Difficulty:
        ScoreIndicator::paint(*painter, cell, cells.difficulty, cellFont());
        break;
    case BulkComparisonModel::Volume: {
        // The volume cell's row: its confidence dot, 6 apart from the band.
        const qreal edge = ConfidenceDot::edge;
        // Centred on the row's height: in a 30 high row starting at 0 the dot's top is 15 minus
        // half its edge.
        const QRectF dot(cell.left(), cell.center().y() - edge / 2, edge, edge);
        ConfidenceDot::paint(
            *painter, dot,
            ConfidenceDot::level(row.volume ? std::optional<QString>(row.volume->confidence)
                                            : std::nullopt));
        drawText(*painter, cell.adjusted(edge + 6, 0, 0, 0), cells.volume.label,
                 theme.color(cells.volume.color));
        break;
    }
    case BulkComparisonModel::Confidence:
        drawText(*painter, cell, cells.confidence, theme.color(Theme::secondary));
        break;
    case BulkComparisonModel::ColumnCount:
        break;
    }
    painter->restore();
}

} // namespace Orvane
