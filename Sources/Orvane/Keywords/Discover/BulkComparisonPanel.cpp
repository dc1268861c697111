/*
 * Switches between a loading placeholder and the comparison table, both of which stay in one
 * layout with one visible at a time. Each store change runs refresh(), which updates the model,
 * picks what to show and sets the header's arrow from the store's sort order. Header clicks travel
 * the other way, through the model to the store, and return as such a change.
 */
#include "Keywords/Discover/BulkComparisonPanel.h"
#include "Kit/SelectionLook.h"
#include "Kit/SortArrows.h"

#include "Keywords/Discover/BulkComparisonDelegate.h"
#include "Keywords/Discover/BulkComparisonModel.h"
#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace Orvane {

// The placeholder needs both conditions: a comparison run again over existing rows keeps them on
// screen, and an empty result that isn't loading shows an empty table.
BulkComparisonPanel::Shows BulkComparisonPanel::shows(bool bulkLoading, bool bulkEmpty)
{
    return bulkLoading && bulkEmpty ? Shows::Skeleton : Shows::Table;
}

// A count of 12 gives "Analysing 12 keywords…".
QString BulkComparisonPanel::analysingText(qsizetype count)
{
    return QStringLiteral("Analysing ") + QString::number(count) +
           QStringLiteral(" keywords\u2026");
}

BulkComparisonPanel::BulkComparisonPanel(KeywordDiscoverStore &store, QWidget *parent)
    : QWidget(parent), m_store(&store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_placeholder = new QWidget(this);
    auto *placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setContentsMargins(0, 0, 0, 0);
    placeholder->setSpacing(spacing);
    m_status = new SkeletonStatus(QString(), m_placeholder);
    placeholder->addWidget(m_status);
    m_skeleton = new SkeletonRows({.count = 5,
                                   .icon = false,
                                   .columns = 3,
                                   .label = QStringLiteral("Analysing keywords"),
                                   .widths = {180, 140, 210, 160, 120, 190}},
                                  m_placeholder);
    placeholder->addWidget(m_skeleton);
    column->addWidget(m_placeholder);

    m_model = new BulkComparisonModel(store, this);
    m_table = new QTableView(this);
    useSoftSelection(m_table);
    m_table->setObjectName(QStringLiteral("comparisonTable"));
    // Set before the column widths below, as the header has no sections to size until it has a
    // model.
    m_table->setModel(m_model);
    // setItemDelegate() doesn't take ownership, so the table is made the delegate's parent.
    m_delegate = new BulkComparisonDelegate(m_model, m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Not needed for the columns: the fixed ones take 360 together and the keyword column
    // stretches over the rest, 240 in a 600 wide viewport.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    // Row heights come from the default size set below instead of being measured from the
    // contents.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(BulkComparisonModel::rowHeight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setFixedHeight(BulkComparisonModel::headerHeight);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    // Shows the arrow without turning on the view's own sorting; clicks go to sortBy() instead.
    header->setSortIndicatorShown(true);
    pointSortArrowsWithTheOrder(header);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    for (int index = 0; index < BulkComparisonModel::ColumnCount; ++index) {
        if (const std::optional<int> width = BulkComparisonModel::column(index).width) {
            header->setSectionResizeMode(index, QHeaderView::Fixed);
            m_table->setColumnWidth(index, *width);
        } else {
            header->setSectionResizeMode(index, QHeaderView::Stretch);
        }
    }
    connect(header, &QHeaderView::sectionClicked, m_model, &BulkComparisonModel::sortBy);
    m_table->setFixedHeight(tableHeight);
    // Cells are painted on the viewport, so that is the widget to repaint when the theme changes.
    Theme::repaintOnChange(m_table->viewport());
    column->addWidget(m_table);

    connect(&store, &KeywordDiscoverStore::changed, this, &BulkComparisonPanel::refresh);
    // The store may already hold rows, and its signal reports later changes only.
    refresh();
}

void BulkComparisonPanel::refresh()
{
    if (!m_store)
        return;
    // Done before the table is shown, so it appears with the current rows.
    m_model->refresh();
    m_shows = shows(m_store->bulkLoading(), m_store->bulk().isEmpty());
    const bool skeleton = m_shows == Shows::Skeleton;
    // The status line is updated only while it is visible, with the number of keywords being
    // compared.
    if (skeleton)
        m_status->setText(analysingText(m_store->comparisonKeywords().size()));
    m_placeholder->setVisible(skeleton);
    m_table->setVisible(!skeleton);
    const QList<BulkSort> order = m_store->bulkSort();
    if (order.isEmpty()) {
        // Section -1 clears the arrow when nothing is sorted.
        m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    for (int index = 0; index < BulkComparisonModel::ColumnCount; ++index) {
        // The header has one arrow, so it marks the first sort key. Volume descending, then
        // Keyword ascending, puts a descending arrow on section 3.
        if (BulkComparisonModel::column(index).key == order.front().key)
            m_table->horizontalHeader()->setSortIndicator(
                index, order.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

} // namespace Orvane
