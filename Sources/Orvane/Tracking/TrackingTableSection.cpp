/*
 * Lays out the table, the no-match label and the footer, and keeps them in step with the content
 * handed to setContent. The full list of tracked keywords is held beside the visible rows: the
 * rows fill the model, while the full list serves menus, the footer's total and the export button.
 * User input travels the other way, as keyword ids, sort keys or keywords passed to callbacks. A
 * selection set by the code itself passes through the same signal as a user's, so a flag keeps it
 * from being reported back.
 */
#include "Tracking/TrackingTableSection.h"
#include "Kit/SelectionLook.h"
#include "Kit/SortArrows.h"
#include "Support/Format.h"

#include "Kit/MenuEntries.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PlainRowsWhenShort.h"
#include "Kit/Scrollbars.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Tracking/TrackingTableDelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace Orvane {

TrackingTableSection::TrackingTableSection(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.m);

    m_model = new TrackingTableModel(this);
    m_table = new QTableView(this);
    useSoftSelection(m_table);
    m_table->setObjectName(QStringLiteral("trackingTable"));
    m_table->setModel(m_model);
    // The view does not take ownership of a delegate, so the table is given as its parent to tie
    // their lifetimes.
    m_delegate = new TrackingTableDelegate(m_model, m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are picked whole with the arrows; Tab goes on to the next control.
    m_table->setTabKeyNavigation(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    // Without tracking, mouse moves reach the view only while a button is held down.
    m_table->setMouseTracking(true);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(TrackingTableModel::rowHeight);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *header = m_table->horizontalHeader();
    header->setFixedHeight(TrackingTableModel::headerHeight - 2);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    pointSortArrowsWithTheOrder(header);
    header->setMinimumSectionSize(60);
    // Widths and resize modes belong to existing sections, so this loop has to come after setModel
    // has given the header its columns.
    for (int index = 0; index < TrackingTableModel::ColumnCount; ++index) {
        const TrackingTableModel::ColumnSpec &spec = TrackingTableModel::column(index);
        m_table->setColumnWidth(index, spec.idealWidth);
        header->setSectionResizeMode(index, spec.fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    // The last column takes whatever width is left over, whatever its own ideal width says.
    header->setStretchLastSection(true);
    m_table->setFrameShape(QFrame::NoFrame);
    // In a narrow window the last columns lie past the right edge: a scroll bar says so.
    Scrollbars::showWhenNeeded(*m_table, Qt::Horizontal);
    // A column drag or a resized window can make the side scroll bar appear or go without new
    // content, so the height is worked out again whenever its range changes.
    connect(m_table->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &TrackingTableSection::fitHeight);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // A column without a sort key ignores the click. The section sorts nothing here; the new
        // order comes back through setContent.
        if (const auto key = TrackingTableModel::column(section).sortKey; key && m_actions.sortBy)
            m_actions.sortBy(*key);
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, &TrackingTableSection::showMenu);
    // The selection model is created by setModel. Setting another model later would replace it and
    // leave this connection on the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TrackingTableSection::selectionChanged);
    connect(m_delegate, &TrackingTableDelegate::addToListing, this, [this] {
        if (m_actions.addToListing)
            m_actions.addToListing();
    });
    column->addWidget(m_table);

    m_noMatch = new ThemedLabel(QString::fromUtf8(noMatchText),
                                Fonts::system(Theme::metrics().font.body), Theme::secondary, this);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setMinimumHeight(80);
    column->addWidget(m_noMatch);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    m_footer = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.footnote),
                               Theme::muted, this);
    footer->addWidget(m_footer);
    footer->addStretch(1);
    m_export = new HButton(QStringLiteral("Export CSV"), HButton::Kind::Secondary, this);
    m_export->setSymbol(Icon::SquareAndArrowUp);
    m_export->setControlSize(ControlSize::Small);
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        if (m_actions.exportCSV)
            m_actions.exportCSV();
    });
    footer->addWidget(m_export);
    column->addLayout(footer);
}

std::optional<TrackedKeyword> TrackingTableSection::menuSubject(const QList<TrackedKeyword> &items,
                                                                const QSet<QString> &ids)
{
    if (ids.isEmpty())
        return std::nullopt;
    // Walks the list rather than the set because a QSet has no order: with items a, b, c and ids
    // {c, a} the answer is a, whichever id the set would give first.
    for (const TrackedKeyword &keyword : items) {
        if (ids.contains(keyword.id()))
            return keyword;
    }
    return std::nullopt;
}

QString TrackingTableSection::footerText(qsizetype visible, qsizetype tracked)
{
    return QString::number(visible) + QStringLiteral(" of ") +
           Format::count(tracked, QStringLiteral("keyword"), QStringLiteral("keywords"));
}

QStringList TrackingTableSection::menuTitles(const TrackedKeyword &keyword)
{
    // The positions are command numbers: runMenuEntry switches on 0, 1 and 3, and the empty title
    // holds 2 for the divider. Moving or adding an entry means changing that switch too, and
    // fillMenu shows the last one as destructive.
    return {QStringLiteral("Analyze \u201c") + keyword.keyword + QStringLiteral("\u201d"),
            QStringLiteral("Show in chart"), QString(), QStringLiteral("Stop Tracking")};
}

void TrackingTableSection::setContent(QList<TrackedKeyword> rows, const QList<TrackedKeyword> &items,
                                      TrackingTableModel::Context context, const QSet<QString> &selection,
                                      const QList<TrackingDashboardStore::Sort> &sortOrder)
{
    m_items = items;
    // Emptiness, count and the comparison with the model's present rows are all taken before
    // setRows, which moves the new rows away and replaces the old ones.
    const bool empty = rows.isEmpty();
    const int count = int(rows.size());
    const bool reset = rows != m_model->rows();
    m_model->setRows(std::move(rows), std::move(context));
    m_table->setVisible(!empty);
    m_noMatch->setVisible(empty);
    PlainRowsWhenShort::fit(m_table, count, 12, TrackingTableModel::rowHeight);
    // Kept in a member because fitHeight also runs from the scroll bar's signal, where no row list
    // is at hand.
    m_rowCount = count;
    fitHeight();
    // Judged by all tracked keywords, not the visible ones, so filtering does not switch the look:
    // 20 items filtered to 5 rows still count as a long table, since 20 is not below 15.
    PlainRowsWhenShort{items.size() < TrackingTableModel::shortTableLimit}.apply(m_table);
    if (!sortOrder.isEmpty()) {
        for (int index = 0; index < TrackingTableModel::ColumnCount; ++index) {
            // Only the leading sort key gets the arrow. A column without a key holds an empty
            // optional, which equals no key. Setting the indicator does not emit sectionClicked,
            // so it asks for no new sort.
            if (TrackingTableModel::column(index).sortKey == sortOrder.front().key) {
                m_table->horizontalHeader()->setSortIndicator(
                    index, sortOrder.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            }
        }
    }
    m_footer->setText(footerText(count, items.size()));
    // Depends on the full list, so the button stays enabled when a filter hides every row.
    m_export->setEnabled(!items.isEmpty());
    // A model reset clears the view's selection without emitting selectionChanged, so the
    // selection is put back by id.
    if (reset || !selection.isEmpty())
        reselect(selection);
}

void TrackingTableSection::reselect(const QSet<QString> &selection)
{
    // The selection model emits its signal inside select(), so a plain flag around that call is
    // enough to keep selectionChanged from reporting this as the user's choice.
    m_reselecting = true;
    QItemSelection rows;
    for (const QString &id : selection) {
        const int row = m_model->rowOf(id);
        // An id whose row is filtered out is skipped. The range spans all columns because
        // selectedRows() lists a row only when its every column is selected.
        if (row >= 0)
            rows.select(m_model->index(row, 0), m_model->index(row, TrackingTableModel::ColumnCount - 1));
    }
    // One call replaces the old selection as a whole; with no rows found it simply clears it.
    m_table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_reselecting = false;
}

void TrackingTableSection::selectionChanged()
{
    if (m_reselecting || !m_actions.select)
        return;
    QSet<QString> ids;
    // Reads the whole selection instead of the signal's changes, and hands on ids because row
    // numbers shift when the table is sorted or filtered.
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        ids.insert(m_model->rows()[index.row()].id());
    m_actions.select(std::move(ids));
}

QSet<QString> TrackingTableSection::menuIDs(int row) const
{
    // A click below the last row gives an invalid index, whose row is -1, and ends here with no
    // ids.
    if (row < 0 || row >= m_model->rows().size())
        return {};
    const QString id = m_model->rows()[row].id();
    // With rows 2 and 3 selected, a menu on row 3 covers both ids, while one on row 5 covers that
    // row's id alone.
    if (m_table->selectionModel()->isRowSelected(row, {})) {
        QSet<QString> ids;
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            ids.insert(m_model->rows()[index.row()].id());
        return ids;
    }
    return {id};
}

void TrackingTableSection::runMenuEntry(const QSet<QString> &ids, int index)
{
    // Looked up again when the entry is chosen, since the content may have changed while the menu
    // was open; a keyword that has gone runs nothing. The result is a copy, so it outlasts a list
    // replaced by the action.
    const std::optional<TrackedKeyword> subject = menuSubject(m_items, ids);
    if (!subject)
        return;
    const auto run = [&](const std::function<void(const TrackedKeyword &)> &action) {
        if (action)
            action(*subject);
    };
    switch (index) {
    case 0:
        run(m_actions.analyze);
        break;
    case 1:
        run(m_actions.showInChart);
        break;
    case 3:
        run(m_actions.stopTracking);
        break;
    default:
        break;
    }
}

void TrackingTableSection::fillMenu(QMenu &menu, const TrackedKeyword &keyword, std::function<void(int)> run)
{
    const QStringList titles = menuTitles(keyword);
    for (int index = 0; index < titles.size(); ++index) {
        // The divider still uses up its index, so the entry after it reports 3, not 2.
        if (titles[index].isEmpty()) {
            menu.addSeparator();
            continue;
        }
        // The last entry stops tracking: the keyword's history goes with it.
        QAction *action = index == titles.size() - 1 ? addDestructiveAction(menu, titles[index])
                                                     : menu.addAction(titles[index]);
        // The menu is the connection's context, and each entry keeps its own copy of `run`, so
        // nothing here refers to the caller's argument.
        QObject::connect(action, &QAction::triggered, &menu, [run, index] {
            if (run)
                run(index);
        });
    }
}

void TrackingTableSection::showMenu(const QPoint &position)
{
    // For a scroll area the requested position is in viewport coordinates. indexAt expects those,
    // and the mapping below must start from the viewport too, or the menu would open off by the
    // header's height.
    const QSet<QString> ids = menuIDs(m_table->indexAt(position).row());
    const std::optional<TrackedKeyword> subject = menuSubject(m_items, ids);
    if (!subject)
        return;
    QMenu menu(this);
    // The ids are captured by value at opening, so a selection changed meanwhile does not alter
    // what the entry acts on.
    fillMenu(menu, *subject, [this, ids](int index) { runMenuEntry(ids, index); });
    menu.exec(m_table->viewport()->mapToGlobal(position));
}

void TrackingTableSection::fitHeight()
{
    const QScrollBar *side = m_table->horizontalScrollBar();
    // A range of 0 to 0 means the columns fit and adds nothing; 0 to 120 means they overflow, and
    // the bar's height is added so that it does not take space from the rows.
    const int bar = side->maximum() > side->minimum() ? side->sizeHint().height() : 0;
    m_table->setFixedHeight(TrackingTableModel::tableHeight(m_rowCount) + bar);
}

} // namespace Orvane
