/*
 * Shows a list of apps as a single-selection table and reports what the user does with it by app
 * id rather than by row. The constructor sets up the header, the model and the delegate from the
 * options; `setRows` then feeds the model, rebuilds the App cells if needed, and refits the
 * height. Text cells go from the model through `cellText` to the delegate, while App cells are
 * widgets laid over their indexes. A header click only emits a request, so the order on screen
 * changes when the caller hands back sorted rows. `m_order` remembers that order so the header's
 * arrow can be put back after a click.
 */
#include "Competitors/AppRowsTable.h"
#include "Kit/SelectionLook.h"
#include "Kit/SortArrows.h"

#include "Kit/AppNameCell.h"
#include "Kit/Fonts.h"
#include "Kit/PlainRowsWhenShort.h"
#include "Kit/RowsTableModel.h"
#include "Kit/SourceTag.h"
#include "Kit/Theme.h"
#include "Kit/UpdatedDateText.h"
#include "Storage/UserDefaults.h"
#include "Support/Format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include <cmath>

namespace Orvane {

namespace {

// Drops the fraction instead of rounding, so 12.9 gives "12". The limit of 9.0e15 lies below 2^53,
// where a double still holds each whole number exactly, and far inside the range of `long long`,
// so the cast is well defined. NaN and infinity also show as missing.
QString wholeNumber(const std::optional<double> &value)
{
    // A count the table cannot hold as an integer shows as missing rather than overflowing.
    if (!value || !std::isfinite(*value) || std::abs(*value) > 9.0e15)
        return Format::missing();
    return QString::number(static_cast<long long>(std::trunc(*value)));
}

// Developer and category are muted along with version and size.
bool isSecondary(CompetitorSort::Column kind)
{
    return kind == CompetitorSort::Column::Version || kind == CompetitorSort::Column::Size
           || kind == CompetitorSort::Column::Developer || kind == CompetitorSort::Column::Category;
}

} // namespace

// The rows and what each cell says; the App cell's text is only for accessibility, its
// drawing is the cell widget's.
class AppRowsTable::Model final : public RowsTableModel<AppRow> {
public:
    Model(const QList<Column> &columns, QObject *parent)
        : RowsTableModel<AppRow>(int(columns.size()), parent), m_columns(columns)
    {
    }

    // Does no range check: callers pass a column that exists, which `data` ensures by testing it
    // first and the delegate by testing `index.isValid()`.
    CompetitorSort::Column kind(int column) const { return m_columns[column].kind; }
    bool take(const QList<AppRow> &rows) { return resetRows(rows); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const AppRow *row = rowOf(index);
        if (!row || index.column() >= m_columns.size())
            return {};
        const CompetitorSort::Column column = kind(index.column());
        // The App column gives no display text, since the delegate would otherwise paint the name
        // underneath the cell widget.
        if (column == CompetitorSort::Column::App)
            return role == Qt::AccessibleTextRole ? QVariant(row->name) : QVariant();
        if (role == Qt::DisplayRole)
            return cellText(*row, column);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns[section].title;
        return {};
    }

private:
    QList<Column> m_columns;
};

// Text cells left-aligned, version and size in the secondary colour of the theme in force
// when they are painted.
class AppRowsTable::Delegate final : public QStyledItemDelegate {
public:
    Delegate(const Model *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, so it must run first or it would
        // overwrite the alignment and colour set below.
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (index.isValid() && isSecondary(m_model->kind(index.column())))
            option->palette.setBrush(QPalette::Text, Theme::shared().color(Theme::secondary));
    }

private:
    const Model *m_model;
};

// The model reads `m_options.columns`, not `options`, which has been moved from by then. This
// relies on `m_options` being declared before `m_model`.
AppRowsTable::AppRowsTable(Options options, QWidget *parent)
    : QTableView(parent), m_options(std::move(options)), m_model(new Model(m_options.columns, this))
{
    // Comes before the header and selection code below: the header has no sections to size until a
    // model is set, and `setModel` installs a new selection model, so an earlier connection to
    // `selectionChanged` would be lost.
    setModel(m_model);
    setItemDelegate(new Delegate(m_model, this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(m_options.rowHeight);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    useSoftSelection(this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    QHeaderView *header = horizontalHeader();
    header->setSortIndicatorShown(true);
    pointSortArrowsWithTheOrder(header);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < m_options.columns.size(); ++i) {
        const Column &column = m_options.columns[i];
        header->setSectionResizeMode(i, column.stretches ? QHeaderView::Stretch : QHeaderView::Fixed);
        // A stretched section gets its size from the header, so `width` is applied to fixed ones
        // only.
        if (!column.stretches)
            header->resizeSection(i, column.width);
    }
    header->setMinimumSectionSize(40);
    // The header moves its own arrow on a click. For a sortable column the arrow is settled by the
    // next `setRows`; for another one no new rows will come, so it is put back here.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= m_options.columns.size())
            return;
        if (m_options.columns[section].sortable)
            emit sortRequested(m_options.columns[section].kind);
        else
            restoreSortIndicator();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (std::optional<std::int64_t> id = idAt(index.row()))
            emit activated(*id);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit selected(selectedID()); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Below the last row `rowAt` gives -1, `idAt` turns that into no id, and no menu is requested.
    // The position is in viewport coordinates, hence the mapping through `viewport()`.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (std::optional<std::int64_t> id = idAt(rowAt(position.y())))
            emit menuRequested(*id, viewport()->mapToGlobal(position));
    });
    setMinimumWidth(240);
    setFont(Fonts::system(Theme::metrics().font.body));
}

QString AppRowsTable::cellText(const AppRow &row, CompetitorSort::Column kind)
{
    switch (kind) {
    case CompetitorSort::Column::App:
        return row.name;
    case CompetitorSort::Column::Rating:
        // One decimal: 4.26 shows as "4.3".
        return row.rating ? QString::asprintf("%.1f", *row.rating) : Format::missing();
    case CompetitorSort::Column::Ratings:
        return Format::compact(row.ratingCount);
    case CompetitorSort::Column::Price:
        return Format::price(row.price, row.currency, row.free);
    case CompetitorSort::Column::Version:
        return row.version.value_or(Format::missing());
    case CompetitorSort::Column::Updated: {
        // The setting is read on each call, so a change shows when the cell is next painted.
        const bool relative = UpdatedDateText::isRelative(*UserDefaults::standard());
        return UpdatedDateText::content(row.lastUpdated, row.daysSinceUpdate, relative,
                                        QDateTime::currentDateTime())
            .text;
    }
    case CompetitorSort::Column::Languages:
        return wholeNumber(row.languages);
    case CompetitorSort::Column::Size:
        // Rounds, unlike `wholeNumber`: 84.6 shows as "85 MB".
        return row.sizeMB ? QString::asprintf("%.0f MB", *row.sizeMB) : Format::missing();
    case CompetitorSort::Column::Position:
        return row.position ? QString::number(*row.position) : Format::missing();
    case CompetitorSort::Column::Developer:
        return row.developer;
    case CompetitorSort::Column::Category:
        return row.category;
    }
    return {};
}

const QList<AppRow> &AppRowsTable::rows() const
{
    return m_model->rows();
}

int AppRowsTable::rowCount() const
{
    return m_model->rowCount();
}

// The blocker silences the table's own signals only, so `selected` is not emitted during the
// update while the model's signals still reach the view. `m_order` has to be stored before the
// indicator is restored from it, and the fit comes last because it uses the new row count.
void AppRowsTable::setRows(const QList<AppRow> &sorted, CompetitorSort order)
{
    // The same rows keep their cells, and with them the selection, the scroll position and
    // the hover.
    const QSignalBlocker blocker(this);
    if (m_model->take(sorted))
        placeCellWidgets();
    m_order = order;
    // Set each time: a header click may have flipped the indicator without a new order.
    restoreSortIndicator();
    PlainRowsWhenShort::fit(this, rowCount(), m_options.maxRows, m_options.rowHeight);
}

// If no column has the kind of the current order, the indicator stays as it is.
void AppRowsTable::restoreSortIndicator()
{
    for (int c = 0; c < m_options.columns.size(); ++c) {
        if (m_options.columns[c].kind == m_order.column) {
            horizontalHeader()->setSortIndicator(c, m_order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            break;
        }
    }
}

// Builds a widget for each row at once, not as rows scroll into view. `setIndexWidget` hands
// ownership of the cell to the table.
void AppRowsTable::placeCellWidgets()
{
    const QList<AppRow> &rows = m_model->rows();
    for (int c = 0; c < m_options.columns.size(); ++c) {
        if (m_options.columns[c].kind != CompetitorSort::Column::App)
            continue;
        for (int r = 0; r < rows.size(); ++r) {
            const AppRow &row = rows[r];
            auto *cell = new QWidget;
            auto *layout = new QHBoxLayout(cell);
            layout->setContentsMargins(Theme::metrics().spacing.m, 0, Theme::metrics().spacing.m, 0);
            layout->setSpacing(Theme::metrics().spacing.m);
            // A `subtitle` function has the last word: when it returns nothing, the developer is
            // not used in its place.
            std::optional<QString> subtitle = m_options.subtitle ? m_options.subtitle(row) : row.developer;
            layout->addWidget(new AppNameCell(row.name, subtitle, row.icon, m_options.iconSize, cell), 1);
            if (m_options.isYou && m_options.isYou(row))
                layout->addWidget(new SourceTag(QStringLiteral("You"), cell));
            setIndexWidget(m_model->index(r, c), cell);
        }
    }
}

// Selects without emitting `selected`, so a caller can mirror its own state here without an echo.
// No id, or one that is not in the rows, leaves nothing selected.
void AppRowsTable::selectID(std::optional<std::int64_t> id)
{
    const QSignalBlocker blocker(this);
    clearSelection();
    const QList<AppRow> &rows = m_model->rows();
    // Testing `id` in the loop condition guards the dereference below.
    for (int r = 0; id && r < rows.size(); ++r) {
        if (rows[r].id == *id) {
            selectRow(r);
            break;
        }
    }
}

// Accepts any row number, including the -1 that Qt uses for no row, and answers with no id when it
// is out of range.
std::optional<std::int64_t> AppRowsTable::idAt(int row) const
{
    const QList<AppRow> &rows = m_model->rows();
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    return rows[row].id;
}

std::optional<std::int64_t> AppRowsTable::selectedID() const
{
    const QModelIndexList chosen = selectionModel()->selectedRows();
    return chosen.isEmpty() ? std::nullopt : idAt(chosen.first().row());
}

void AppRowsTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The rounded clip follows the size (the kit's own resize hook does not reach a table).
    PlainRowsWhenShort::fit(this, rowCount(), m_options.maxRows, m_options.rowHeight);
}

void AppRowsTable::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter act like a double click on the selected row, and the key goes
    // no further. Without a selection it is left to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (selectionModel()->hasSelection()) {
            if (std::optional<std::int64_t> id = selectedID())
                emit activated(*id);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace Orvane
