/*
 * Draws and edits a table of listing texts, one row per app and language and one column per chosen
 * field, inside a dialog with bulk, CSV and language controls. The listing store owns the grid,
 * the chosen columns and the ticked row ids; the model reads them live and caches just the column
 * list and row count it has told its views about. An edit copies the store's grid, changes the
 * copy and hands it back with setGrid(). The store's changed signal then runs the sheet's
 * render(), which reloads the model and so repaints the table and header. The delegate measures
 * and paints from one set of layout helpers, so row heights and drawn parts must keep agreeing.
 */
#include "Listing/ListingGrid.h"

#include "Kit/AsyncButton.h"
#include "Kit/Exporter.h"
#include "Kit/FlowLayout.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/Icons.h"
#include "Kit/Scrollbars.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingViews.h"
#include "Rules/BulkEdit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

namespace Orvane {

namespace {

const ThemeMetrics &metrics() { return Theme::metrics(); }

} // namespace

// MARK: Grid model

ListingGridModel::ListingGridModel(ListingEditorStore &store, QObject *parent)
    : QAbstractTableModel(parent), m_store(store)
{
    // Fills the cached columns and row count before a view is attached, so the first rowCount()
    // and columnCount() already match the store.
    reload();
}

// Brings the views up to date with the store. A changed column list, including a new order, or a
// changed row count needs a full reset, which makes views drop their current cell and any open
// editor. Otherwise a single dataChanged over the whole table repaints the cells and keeps the
// user's place.
void ListingGridModel::reload()
{
    const QStringList columns = m_store.columns();
    const int rows = int(m_store.grid().rows.size());
    if (columns != m_columns || rows != m_rows) {
        // The cached shape may change only between beginResetModel() and endResetModel(), because
        // views rely on the old counts until the reset is announced.
        beginResetModel();
        m_columns = columns;
        m_rows = rows;
        endResetModel();
        return;
    }
    // With no rows there is no valid bottom right index to announce.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

// A table has no child rows, so a valid parent gives 0. The cached count is used because it is the
// one the views were last told.
int ListingGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int ListingGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + firstField;
}

// Maps a table column to a field key by taking off the leading tick and name columns: column
// firstField + 2 gives m_columns[2]. The tick column, the name column and out of range columns
// give an empty string, which callers use as the test for "not a field".
QString ListingGridModel::fieldAt(int column) const
{
    return column >= firstField && column < m_columns.size() + firstField ? m_columns[column - firstField] : QString();
}

bool ListingGridModel::allTicked() const
{
    // Compares counts, not ids, so it relies on the selection holding ids of rows in the grid. An
    // empty grid counts as not all ticked.
    return m_rows > 0 && m_store.selection().size() == std::size_t(m_rows);
}

// Replaces the whole selection: every row's id when on, an empty set when off.
void ListingGridModel::setAllTicked(bool on)
{
    std::set<QString> ids;
    if (on) {
        for (const BulkEdit::Row &row : m_store.grid().rows)
            ids.insert(row.id());
    }
    m_store.setSelection(std::move(ids));
}

// Gives an empty string for a row outside the grid, including the -1 of an invalid index, so
// setData() and the cell actions can stop on it.
QString ListingGridModel::rowIDAt(int row) const
{
    const auto &rows = m_store.grid().rows;
    return row >= 0 && row < int(rows.size()) ? rows[std::size_t(row)].id() : QString();
}

// Answers from the store's current grid at each call, with custom roles carrying what the delegate
// paints.
QVariant ListingGridModel::data(const QModelIndex &index, int role) const
{
    const auto &rows = m_store.grid().rows;
    // The store's grid can be shorter than the cached row count until reload() runs, so the row is
    // checked against the live rows.
    if (!index.isValid() || index.row() >= int(rows.size()))
        return {};
    const BulkEdit::Row &row = rows[std::size_t(index.row())];
    // Answered before the columns are told apart, because the delegate tints every cell of a
    // ticked row, the tick and name cells included.
    if (role == TickedRole)
        return m_store.selection().contains(row.id());
    if (index.column() == tickColumn) {
        if (role == Qt::CheckStateRole)
            return m_store.selection().contains(row.id()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return row.appName + QStringLiteral(" \u00B7 ") + row.locale;
        return {};
    }
    if (index.column() == nameColumn) {
        if (role == Qt::DisplayRole)
            return row.appName + QStringLiteral(" \u00B7 ") + row.locale;
        if (role == AppNameRole)
            return row.appName;
        if (role == LocaleRole)
            return row.locale;
        return {};
    }
    const QString key = fieldAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.value(key);
    case Qt::ToolTipRole: {
        QStringList messages;
        for (const BulkEdit::Issue &issue : m_store.grid().issues(row, key))
            messages.append(issue.message);
        // An empty variant rather than an empty string means there is no tooltip to show.
        return messages.isEmpty() ? QVariant() : QVariant(messages.join(u'\n'));
    }
    case ChangedRole:
        return row.isChanged(key);
    // True as soon as one issue is an error; a cell with warnings alone stays false and keeps its
    // normal outline.
    case ErrorRole: {
        for (const BulkEdit::Issue &issue : m_store.grid().issues(row, key)) {
            if (issue.level == BulkEdit::Issue::Level::Error)
                return true;
        }
        return false;
    }
    case IssueMarkRole: {
        const std::vector<BulkEdit::Issue> issues = m_store.grid().issues(row, key);
        if (issues.empty())
            return int(IssueMark::None);
        return int(issues.front().level == BulkEdit::Issue::Level::Error ? IssueMark::Error : IssueMark::Warning);
    }
    // The text printed under the cell. It is empty when no issue is an error, which also keeps the
    // row at its plain height.
    case FirstErrorRole: {
        for (const BulkEdit::Issue &issue : m_store.grid().issues(row, key)) {
            if (issue.level == BulkEdit::Issue::Level::Error)
                return issue.message;
        }
        return QString();
    }
    // The measured length against the field's limit: a length of 12 with a maximum of 30 reads
    // "12/30". A key without a field definition shows a limit of 0.
    case CountRole: {
        const std::optional<BulkEdit::Field> field = BulkEdit::field(key);
        return QString::number(BulkEdit::measure(key, row.value(key))) + u'/' +
               QString::number(field ? field->max : 0);
    }
    case OverLimitRole: {
        const std::optional<BulkEdit::Field> field = BulkEdit::field(key);
        // Strictly greater, so a text of 30 against a maximum of 30 is still within the limit.
        // Without a field definition the limit is 0 and any measured length above it counts as
        // over.
        return BulkEdit::measure(key, row.value(key)) > (field ? field->max : 0);
    }
    case BytesRole:
        // The size of the UTF-8 form, which can exceed the number of letters: "Café" gives "5 B",
        // because the é takes two bytes.
        return QString::number(row.value(key).toUtf8().size()) + QStringLiteral(" B");
    case LimitRole: {
        const std::optional<BulkEdit::Field> field = BulkEdit::field(key);
        // The App Store's count against the limit, then the text's size in bytes.
        return QString::number(BulkEdit::measure(key, row.value(key))) + u'/' +
               QString::number(field ? field->max : 0) + QStringLiteral("  ") +
               QString::number(row.value(key).toUtf8().size()) + QStringLiteral(" B");
    }
    default:
        return {};
    }
}

// Takes two kinds of change: a tick on the tick column, which alters the store's selection, and
// text on a field column, which alters its grid. Anything else is refused with false.
bool ListingGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QString rowID = rowIDAt(index.row());
    if (rowID.isEmpty())
        return false;
    if (index.column() == tickColumn && role == Qt::CheckStateRole) {
        // Works on a copy of the selection, since the store takes a complete new set and not a
        // single id.
        std::set<QString> ids = m_store.selection();
        if (Qt::CheckState(value.toInt()) == Qt::Checked)
            ids.insert(rowID);
        else
            ids.erase(rowID);
        m_store.setSelection(std::move(ids));
        return true;
    }
    if (role != Qt::EditRole || index.column() < firstField)
        return false;
    // The edit is made on a copy and stored only if the grid then differs, so closing an editor
    // without a change does not touch the store. The return value is true in both cases.
    BulkEdit::Grid grid = m_store.grid();
    grid.set(rowID, fieldAt(index.column()), value.toString());
    if (grid != m_store.grid())
        m_store.setGrid(std::move(grid));
    return true;
}

// Field cells are editable, the tick cell is checkable but has no editor, and the name cell is
// read-only.
Qt::ItemFlags ListingGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags base = QAbstractTableModel::flags(index);
    if (index.column() == tickColumn)
        return base | Qt::ItemIsUserCheckable;
    return index.column() == nameColumn ? base : base | Qt::ItemIsEditable;
}

// Builds a field's heading from its label, a "live now" note for fields flagged goesLiveNow, and
// the limit, as in "<label>  live now  max 30". Row headings and other roles are left to the base
// class.
QVariant ListingGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == tickColumn)
        return QString();
    if (section == nameColumn)
        return QStringLiteral("App \u00B7 Language");
    const QString key = fieldAt(section);
    const std::optional<BulkEdit::Field> field = BulkEdit::field(key);
    return ListingViews::fieldLabel(key) + (field && field->goesLiveNow ? QStringLiteral("  live now") : QString()) +
           QStringLiteral("  max ") + QString::number(field ? field->max : 0);
}

// MARK: Grid view

BulkGridView::BulkGridView(ListingEditorStore &store, QWidget *parent)
    : QTableView(parent), m_store(store), m_model(new ListingGridModel(store, this))
{
    // The model and the header come before sizeColumns(), which resizes the header's sections and
    // so needs them to exist. Model, delegate and header all have the view as parent and go with
    // it.
    setObjectName(QStringLiteral("listingGrid"));
    setModel(m_model);
    setItemDelegate(new ListingGridDelegate(this));
    setHorizontalHeader(new ListingGridHeader(m_model, this));
    verticalHeader()->hide();
    // The same 52 that plainRowHeight() uses as its minimum.
    verticalHeader()->setDefaultSectionSize(52);
    // A row with an error grows by the lines of its message.
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setDefaultSectionSize(230);
    // Lets the tick column be 28 wide; the header would widen a section below its minimum size.
    horizontalHeader()->setMinimumSectionSize(28);
    setShowGrid(false);
    // A plain view is read-only; an owner that wants editing sets its own triggers, as the sheet
    // does.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The ticks are the selection, held by the store; the table keeps only its current cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Columns past the right edge are said by a scroll bar under the rows.
    Scrollbars::showWhenNeeded(*this, Qt::Horizontal);
    sizeColumns();
    // A reset can bring a different set of columns, so their widths are given out again after each
    // one.
    connect(m_model, &QAbstractItemModel::modelReset, this, &BulkGridView::sizeColumns);
}

// Fixed widths for the tick and name columns, then one width per field: 300 where the limit is
// above 200, otherwise 230. A field with a limit of exactly 200, or one without a definition, gets
// 230.
void BulkGridView::sizeColumns()
{
    horizontalHeader()->resizeSection(ListingGridModel::tickColumn, 28);
    horizontalHeader()->resizeSection(ListingGridModel::nameColumn, 170);
    for (int column = ListingGridModel::firstField; column < m_model->columnCount(); ++column) {
        const std::optional<BulkEdit::Field> field = BulkEdit::field(m_model->fieldAt(column));
        horizontalHeader()->resizeSection(column, field && field->max > 200 ? 300 : 230);
    }
}

std::set<QString> BulkGridView::selectedRowIDs() const
{
    return m_store.selection();
}

// Replaces the selection with those of the given ids that have a row in the grid; unknown ids are
// dropped. This keeps the selection made of real rows, which allTicked() depends on when it
// compares counts.
void BulkGridView::selectRowIDs(const std::set<QString> &ids)
{
    std::set<QString> chosen;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (ids.contains(m_model->rowIDAt(row)))
            chosen.insert(m_model->rowIDAt(row));
    }
    m_store.setSelection(std::move(chosen));
}

// MARK: Grid header

ListingGridHeader::ListingGridHeader(ListingGridModel *model, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(model), m_tick(new QCheckBox(viewport()))
{
    // The tick box is a child of the header's viewport, placed by hand over the tick column,
    // because a header section has no check box of its own.
    setSectionsClickable(true);
    setHighlightSections(false);
    m_tick->setObjectName(QStringLiteral("tickAll"));
    // clicked comes from the user and not from setChecked(), so sync() cannot set off another
    // change. The sync() afterwards shows what the model really holds: on an empty grid, ticking
    // stores no ids and the box goes back to unticked.
    connect(m_tick, &QCheckBox::clicked, this, [this](bool on) {
        m_model->setAllTicked(on);
        sync();
    });
    connect(this, &QHeaderView::sectionResized, this, &ListingGridHeader::placeTick);
    connect(this, &QHeaderView::geometriesChanged, this, &ListingGridHeader::placeTick);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ListingGridHeader::sync);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListingGridHeader::sync);
    sync();
}

// Sets the box from the model, with its signals blocked so that the update is not taken for a
// user's action. It runs after each reset or data change, which is how ticking single rows reaches
// the box.
void ListingGridHeader::sync()
{
    const QSignalBlocker blocker(m_tick);
    m_tick->setChecked(m_model->allTicked());
    placeTick();
}

void ListingGridHeader::placeTick()
{
    const QSize size = m_tick->sizeHint();
    // The position is in viewport coordinates, so it already includes the horizontal scroll
    // offset.
    const int left = sectionViewportPosition(ListingGridModel::tickColumn);
    const int width = sectionSize(ListingGridModel::tickColumn);
    // Centres the box in its section: a box 16 wide in a section of 28 starts 6 from the section's
    // left edge.
    m_tick->setGeometry(left + (width - size.width()) / 2, (viewport()->height() - size.height()) / 2, size.width(),
                        size.height());
}

void ListingGridHeader::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, since placeTick() centres on the viewport height that results.
    QHeaderView::resizeEvent(event);
    placeTick();
}

// The height at which all rows show without vertical scrolling. Three rows of 52, a header of 24,
// no scroll bar and a frame of 1 give 156 + 24 + 0 + 2 = 182.
int BulkGridView::fullHeight() const
{
    // The look sets the frame and the header's size when it polishes them: measure after it.
    ensurePolished();
    horizontalHeader()->ensurePolished();
    const int rows = verticalHeader()->length();
    const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    // Counts the scroll bar only while it is visible, so the result can change when the columns
    // start or stop fitting.
    const int side = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
    return rows + header + side + 2 * frameWidth();
}

// MARK: Grid delegate

namespace {

constexpr int cellPadding = 6;
constexpr int cellSpacing = 3;

QFont valueFont() { return Fonts::system(metrics().font.footnote); }

QFont sizesFont() { return Fonts::monospace(metrics().font.badge); }

// Used both to wrap a message and to paint it; with two different fonts the wrapped lines would no
// longer fit their width.
QFont errorFont() { return Fonts::system(metrics().font.badge); }

QFont localeFont() { return Fonts::monospace(metrics().font.caption); }

// The extra 8 is the 4 above and 4 below that paint() takes off the field for its text, which
// leaves one full line of the font.
int fieldHeight() { return QFontMetrics(valueFont()).height() + 8; }
int sizesHeight() { return QFontMetrics(sizesFont()).height(); }
int errorLineHeight() { return QFontMetrics(errorFont()).lineSpacing(); }

// A row without errors: the field, then the sizes, with the cell's padding around them.
int plainRowHeight() { return std::max(52, 2 * cellPadding + fieldHeight() + cellSpacing + sizesHeight()); }

// The column's real width, because a message's wrapping, and with it the row's height, depends on
// it. The option's rectangle is a fallback for other widgets, and 230 the last resort.
int columnWidth(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (const auto *table = qobject_cast<const QTableView *>(option.widget))
        return table->columnWidth(index.column());
    return option.rect.width() > 0 ? option.rect.width() : 230;
}

} // namespace

// Lays out a field cell from the top: field box, sizes line with a square symbol at its right end,
// then the error lines. The cell's height is never read, which lets sizeHint() call it with a
// height of 0 to find out how tall the cell must be.
ListingGridDelegate::CellParts ListingGridDelegate::cellParts(const QRect &cell, int errorLines)
{
    const QRect inner = cell.adjusted(cellPadding, cellPadding, -cellPadding, -cellPadding);
    CellParts parts;
    parts.field = QRect(inner.left(), inner.top(), inner.width(), fieldHeight());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap. A field
    // 24 high starting at 6 ends at 29, so the sizes start at 29 + 1 + 3 = 33.
    parts.sizes = QRect(inner.left(), parts.field.bottom() + 1 + cellSpacing, inner.width(), sizesHeight());
    const int extent = sizesHeight();
    parts.symbol = QRect(parts.sizes.right() + 1 - extent, parts.sizes.top(), extent, extent);
    // Without error lines the error rectangle stays null.
    if (errorLines > 0)
        parts.error = QRect(inner.left(), parts.sizes.bottom() + 1 + cellSpacing, inner.width(),
                            errorLines * errorLineHeight());
    return parts;
}

// Only the right edge is padded across, so the name and the language start at the column's left
// edge, next to the tick. The locale sits 2 below the name.
ListingGridDelegate::NameParts ListingGridDelegate::nameParts(const QRect &cell)
{
    const QRect inner = cell.adjusted(0, cellPadding, -cellPadding, 0);
    const int nameHeight = QFontMetrics(Fonts::system(metrics().font.footnote, QFont::DemiBold)).height();
    NameParts parts;
    parts.name = QRect(inner.left(), inner.top(), inner.width(), nameHeight);
    parts.locale = QRect(inner.left(), parts.name.bottom() + 1 + 2, inner.width(), QFontMetrics(localeFont()).height());
    return parts;
}

// Splits a message into at most two lines, the second cut with an ellipsis if needed. For "Name is
// too long" where just "Name is" fits, the end moves back from 16 to 11 and then to 7; the space
// is skipped, and "too long" becomes the second line. Empty text or no width gives no lines.
QStringList ListingGridDelegate::errorLines(const QString &message, int width)
{
    const QString text = message.simplified();
    if (text.isEmpty() || width <= 0)
        return {};
    const QFontMetrics metrics(errorFont());
    QStringList lines;
    qsizetype from = 0;
    while (from < text.size() && lines.size() < 2) {
        // The second line takes all the remaining text at once, so the loop ends here.
        if (lines.size() == 1) {
            lines.append(metrics.elidedText(text.mid(from), Qt::ElideRight, width));
            break;
        }
        // The longest run of whole words that fits, else as many letters as fit.
        qsizetype end = text.size();
        while (end > from && metrics.horizontalAdvance(text.mid(from, end - from)) > width) {
            // Steps back one word per round. When no space is left after the line's start, end
            // falls to from, which marks a first word too wide for the line.
            const qsizetype space = text.lastIndexOf(u' ', end - 1);
            end = space > from ? space : from;
        }
        if (end == from) {
            // Takes at least one letter even if it is too wide, so that from moves forward and the
            // loop ends.
            end = from + 1;
            while (end < text.size() && metrics.horizontalAdvance(text.mid(from, end + 1 - from)) <= width)
                ++end;
        }
        lines.append(text.mid(from, end - from));
        from = end;
        // The space at the break is dropped, so the next line does not start with an empty gap.
        while (from < text.size() && text[from] == u' ')
            ++from;
    }
    return lines;
}

// Draws the whole cell itself, with a separate path for the tick, the name and the fields. Each
// path must restore the painter before it returns, or its font, pen and hints would carry over
// into the next cell.
void ListingGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &theme = Theme::shared();
    const bool changed = index.data(ListingGridModel::ChangedRole).toBool();
    const bool error = index.data(ListingGridModel::ErrorRole).toBool();
    painter->save();
    if (index.data(ListingGridModel::TickedRole).toBool()) {
        QColor ticked = theme.color(Theme::accentSubtle);
        ticked.setAlphaF(ticked.alphaF() * 0.5);
        painter->fillRect(option.rect, ticked);
    }
    if (index.column() == ListingGridModel::tickColumn) {
        // Draws a picture of a check box in the widget's own style; the clicks are handled in
        // editorEvent().
        QStyleOptionButton box;
        box.rect = tickRect(option.rect);
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
        painter->restore();
        return;
    }
    if (index.column() == ListingGridModel::nameColumn) {
        // The app's name, and under it the language it is in.
        const NameParts parts = nameParts(option.rect);
        const QFont nameFont = Fonts::system(metrics().font.footnote, QFont::DemiBold);
        painter->setFont(nameFont);
        painter->setPen(theme.color(Theme::foreground));
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(index.data(ListingGridModel::AppNameRole).toString(),
                                                            Qt::ElideRight, parts.name.width()));
        painter->setFont(localeFont());
        painter->setPen(theme.color(Theme::secondary));
        painter->drawText(parts.locale, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(localeFont())
                              .elidedText(index.data(ListingGridModel::LocaleRole).toString(), Qt::ElideRight,
                                          parts.locale.width()));
        painter->restore();
        return;
    }

    const QString message = index.data(ListingGridModel::FirstErrorRole).toString();
    // Must be the width sizeHint() wraps to, the cell less its padding on both sides. Otherwise
    // the message could need more lines than the row has room for.
    const QStringList lines = errorLines(message, option.rect.width() - 2 * cellPadding);
    const CellParts parts = cellParts(option.rect, int(lines.size()));
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = Theme::metrics().radius.control;
    // An error's colour wins over the edited one, so a cell that is both edited and wrong has the
    // danger outline, while its fill still shows the edit.
    QColor outline = theme.color(error ? Theme::danger : changed ? Theme::accent : Theme::border);
    if (!error && changed)
        outline.setAlphaF(outline.alphaF() * 0.5);
    painter->setBrush(theme.color(changed ? Theme::accentSubtle : Theme::surface));
    painter->setPen(QPen(outline, 1));
    // Moved in by half a pixel so that the one pixel outline falls on whole pixels and stays sharp
    // with antialiasing.
    painter->drawRoundedRect(QRectF(parts.field).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const QRect text = parts.field.adjusted(6, 4, -6, -4);
    painter->setFont(valueFont());
    painter->setPen(theme.color(Theme::foreground));
    const QString value = index.data(Qt::DisplayRole).toString();
    // Line breaks and runs of spaces are shown as single spaces, so a long text fits one line with
    // an ellipsis. Only the drawing is affected; the editor gets the full value through EditRole.
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(valueFont()).elidedText(value.simplified(), Qt::ElideRight, text.width()));

    // The App Store's count against the limit, the size in bytes, "edited", then the symbol.
    painter->setFont(sizesFont());
    const QFontMetrics sizes(sizesFont());
    const int gap = 6;
    int left = parts.sizes.left();
    // Draws one piece of the sizes line and moves left past it, so the pieces line up in call
    // order. A piece 40 wide puts the next one 46 further right.
    const auto word = [&](const QString &shown, ColorPair color) {
        painter->setPen(theme.color(color));
        painter->drawText(QRect(left, parts.sizes.top(), parts.sizes.right() + 1 - left, parts.sizes.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, shown);
        left += sizes.horizontalAdvance(shown) + gap;
    };
    word(index.data(ListingGridModel::CountRole).toString(),
         index.data(ListingGridModel::OverLimitRole).toBool() ? Theme::danger : Theme::muted);
    word(index.data(ListingGridModel::BytesRole).toString(), Theme::muted);
    if (changed)
        word(QStringLiteral("edited"), Theme::accent);
    const auto mark = ListingGridModel::IssueMark(index.data(ListingGridModel::IssueMarkRole).toInt());
    if (mark != ListingGridModel::IssueMark::None) {
        const bool isError = mark == ListingGridModel::IssueMark::Error;
        Icons::paint(*painter, isError ? Icon::XmarkOctagonFill : Icon::ExclamationmarkTriangleFill,
                     QRectF(parts.symbol), parts.symbol.height() - 1,
                     theme.color(isError ? Theme::danger : Theme::warning), Icons::Weight::Semibold);
    }

    if (!lines.isEmpty()) {
        painter->setFont(errorFont());
        painter->setPen(theme.color(Theme::danger));
        // Moves down by errorLineHeight() per line, the same step cellParts() reserves for each.
        QRect line(parts.error.left(), parts.error.top(), parts.error.width(), errorLineHeight());
        for (const QString &shown : lines) {
            painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, shown);
            line.translate(0, errorLineHeight());
        }
    }
    painter->restore();
}

QRect ListingGridDelegate::tickRect(const QRect &cell)
{
    // Centred across the column, 6 points below the row's top, level with the app's name.
    const int size = 14;
    // In a 28 wide column the 14 wide box has 7 free on either side.
    return QRect(cell.left() + (cell.width() - size) / 2, cell.top() + 6 + 2, size, size);
}

// Handles the tick column here and leaves the others to the base class. The new state goes through
// the model's setData(), which updates the store's selection.
bool ListingGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (index.column() != ListingGridModel::tickColumn)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // A click anywhere in the tick's cell, or Space on it, switches the tick.
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A left press is claimed but changes nothing yet; the switch happens on release.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The release must still be inside the cell, so dragging off before letting go cancels the
        // click.
        toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        break;
    }
    case QEvent::KeyPress:
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        break;
    default:
        break;
    }
    if (!toggle)
        return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// Gives the height that makes ResizeToContents grow a row with an error. The widths for the tick
// and name columns repeat those set in sizeColumns().
QSize ListingGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = index.column() == ListingGridModel::tickColumn   ? 28
                      : index.column() == ListingGridModel::nameColumn ? 170
                                                                       : columnWidth(option, index);
    if (index.column() < ListingGridModel::firstField)
        return QSize(width, plainRowHeight());
    // A cell with an error is taller by the lines of its message.
    const qsizetype lines =
        errorLines(index.data(ListingGridModel::FirstErrorRole).toString(), width - 2 * cellPadding).size();
    // Lays the cell out from 0 and reads where the message ends. With a field of 24, sizes of 13
    // and two error lines of 14, the error ends at 76, so the height is 76 + 1 + 6 = 83, against
    // 52 for a plain row.
    return QSize(width, lines > 0 ? std::max(plainRowHeight(), cellParts(QRect(0, 0, width, 0), int(lines))
                                                                   .error.bottom() + 1 + cellPadding)
                                  : plainRowHeight());
}

void ListingGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    // Over the cell's field, so the sizes and the message stay in sight while typing.
    editor->setGeometry(cellParts(option.rect, 0).field);
}

// MARK: Grid sheet

ListingGridSheet::ListingGridSheet(ListingEditorStore &store, std::shared_ptr<UserDefaults> settings, QWidget *parent)
    : QDialog(parent), m_store(store), m_settings(std::move(settings))
{
    // Builds the controls from top to bottom and draws their state with one render() at the end.
    // Edits go into the store as they are made, so closing the sheet has nothing left to save.
    setObjectName(QStringLiteral("listingGridSheet"));
    setWindowTitle(QStringLiteral("Edit several languages"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(900, 560);
    resize(1000, 640);
    auto *column = new QVBoxLayout(this);
    const int pad = metrics().spacing.xxxl;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(metrics().spacing.xl);

    auto *header = new QHBoxLayout;
    header->addWidget(textLabel(QStringLiteral("Edit several languages"), TextRole::subheadline, Theme::foreground,
                                this, QFont::DemiBold, TextFlow::Wrap));
    header->addStretch(1);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Primary, this);
    done->setObjectName(QStringLiteral("gridDone"));
    // The default action: Return closes the sheet unless it ends a cell's edit (keyPressEvent).
    connect(done, &HButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);
    column->addWidget(textLabel(QStringLiteral("Choose languages and fields for the table. Drafts stay here until you "
                                               "send them to Apple."),
                                TextRole::footnote, Theme::secondary, this, QFont::Normal, TextFlow::Wrap));

    // One button per language: loads that language's listing into the table.
    m_languages = new QWidget(this);
    new FlowLayout(metrics().spacing.m, false, m_languages);
    column->addWidget(m_languages);

    // The chosen columns, in the order they were switched on.
    auto *fieldBox = new QWidget(this);
    auto *fields = new FlowLayout(metrics().spacing.l, false, fieldBox);
    // The boxes are created in the order of BulkEdit::fields(), and render() pairs them by
    // position, so both loops must use the same list and order.
    for (const BulkEdit::Field &field : BulkEdit::fields()) {
        auto *check = new QCheckBox(field.label, fieldBox);
        const QString key = field.key;
        connect(check, &QCheckBox::toggled, this, [this, key](bool on) {
            QStringList columns = m_store.columns();
            // Removing the key first prevents duplicates. A field switched off and on again
            // therefore moves to the end of the table.
            columns.removeAll(key);
            if (on)
                columns.append(key);
            m_store.setColumns(columns);
        });
        m_fieldChecks.push_back(check);
        fields->addWidget(check);
    }
    column->addWidget(fieldBox);

    // One value into one field of every language.
    auto *bulk = new QHBoxLayout;
    bulk->setSpacing(metrics().spacing.l);
    m_bulkField = new HDropdown({}, {}, QStringLiteral("Field"), 170, false, false, this);
    connect(m_bulkField, &HDropdown::activated, this, [this](const QVariant &value) {
        m_bulkField->setSelection(value);
        remember(QString::fromLatin1(bulkFieldKey), value.toString());
        // Choosing a field changes nothing in the store, so no changed signal follows and the
        // Apply button must be refreshed from here.
        render();
    });
    bulk->addWidget(m_bulkField);
    m_bulkValue = new QLineEdit(this);
    m_bulkValue->setObjectName(QStringLiteral("bulkValue"));
    m_bulkValue->setPlaceholderText(QStringLiteral("Value for selected languages"));
    // The bar keeps its field and value between launches, in the app's own settings.
    m_bulkField->setSelection(remembered(QString::fromLatin1(bulkFieldKey), QStringLiteral("support_url")));
    m_bulkValue->setText(remembered(QString::fromLatin1(bulkValueKey), QString()));
    // textEdited reports typing and not setText(), so restoring the stored value above does not
    // write it back.
    connect(m_bulkValue, &QLineEdit::textEdited, this,
            [this](const QString &text) { remember(QString::fromLatin1(bulkValueKey), text); });
    bulk->addWidget(m_bulkValue, 1);
    m_apply = new HButton(QStringLiteral("Apply to all languages"), HButton::Kind::Secondary, this);
    connect(m_apply, &HButton::clicked, this, [this] {
        // Passes the ticked ids along with the value. With nothing ticked the set is empty, the
        // case the button labels "Apply to all languages".
        BulkEdit::Grid grid = m_store.grid();
        grid.applyToAll(m_bulkField->selection().toString(), m_bulkValue->text(), selectedRowIDs());
        m_store.setGrid(std::move(grid));
    });
    bulk->addWidget(m_apply);
    column->addLayout(bulk);

    m_table = new BulkGridView(m_store, this);
    m_model = m_table->gridModel();
    // Replaces the view's read-only setting: a double click, the platform's edit key or typing
    // opens the cell's editor.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_table->indexAt(at);
        const QStringList actions = cellActions(index);
        if (actions.isEmpty())
            return;
        QMenu menu(this);
        for (const QString &action : actions)
            menu.addAction(action);
        // exec() gives null when the menu is dismissed. The action is identified by its text, so
        // the wording in cellActions() and runCellAction() must stay the same.
        if (QAction *chosen = menu.exec(m_table->viewport()->mapToGlobal(at)))
            runCellAction(index, chosen->text());
    });
    column->addWidget(m_table, 1);

    auto *csv = new QHBoxLayout;
    csv->setSpacing(metrics().spacing.m);
    csv->addStretch(1);
    auto *importButton = new HButton(QStringLiteral("Import CSV…"), HButton::Kind::Secondary, this);
    connect(importButton, &HButton::clicked, this, &ListingGridSheet::importFile);
    csv->addWidget(importButton);
    auto *exportButton = new HButton(QStringLiteral("Export CSV…"), HButton::Kind::Secondary, this);
    connect(exportButton, &HButton::clicked, this, &ListingGridSheet::exportFile);
    csv->addWidget(exportButton);
    column->addLayout(csv);

    // Asks for the file behind a replaceable function, so importFile() does not depend on the
    // dialog itself. A cancelled dialog gives an empty path, which becomes "no value".
    m_choose = [](QWidget *parent) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Import CSV"), {},
                                                          QStringLiteral("CSV or text (*.csv *.txt)"));
        return path.isEmpty() ? std::nullopt : std::optional(path);
    };
    connect(&m_store, &ListingEditorStore::changed, this, &ListingGridSheet::render);
    toastHost(this);
    render();
}

// Brings every control in line with the store, on each changed signal and after a new bulk field
// is chosen. The bulk field's options and selection are settled first, since the Apply button's
// state depends on them.
void ListingGridSheet::render()
{
    for (std::size_t i = 0; i < m_fieldChecks.size(); ++i) {
        // Without the blocker, setChecked() would emit toggled, whose handler calls setColumns()
        // and would change the store in the middle of drawing it.
        const QSignalBlocker blocker(m_fieldChecks[i]);
        m_fieldChecks[i]->setChecked(m_store.columns().contains(BulkEdit::fields()[i].key));
    }
    QList<HOption> options;
    for (const QString &key : m_store.grid().columns)
        options.append(HOption{key, ListingViews::fieldLabel(key), std::nullopt});
    // An unchanged list is left alone, so ordinary cell edits do not rebuild the dropdown.
    if (options != m_bulkField->options())
        m_bulkField->setOptions(options);
    if (!m_store.grid().columns.contains(m_bulkField->selection().toString())) {
        // A stored field the grid does not offer gives way to its first column.
        const QString first = m_store.grid().columns.isEmpty() ? QString() : m_store.grid().columns.first();
        m_bulkField->setSelection(first);
        remember(QString::fromLatin1(bulkFieldKey), first);
    }
    // Off when the grid has no columns: the selection is then empty and not among them.
    m_apply->setEnabled(m_store.grid().columns.contains(m_bulkField->selection().toString()));
    m_model->reload();
    m_apply->setText(applyTitle(selectedRowIDs().size()));
    renderLanguages();
}

// The fallback covers three cases: no settings object, no stored value, and a stored value that is
// not a string.
QString ListingGridSheet::remembered(const QString &key, const QString &fallback) const
{
    if (!m_settings)
        return fallback;
    const std::optional<JSONValue> value = m_settings->value(key);
    return value && value->string() ? *value->string() : fallback;
}

void ListingGridSheet::remember(const QString &key, const QString &value)
{
    if (!m_settings)
        return;
    const std::optional<JSONValue> stored = m_settings->value(key);
    // Writes only a real change, because render() can call this again with the same value. A
    // stored value that is not a string counts as different and is replaced.
    if (!stored || stored->string() != value)
        m_settings->set(key, JSONValue(value));
}

QString ListingGridSheet::bulkField() const { return m_bulkField->selection().toString(); }
QString ListingGridSheet::bulkValue() const { return m_bulkValue->text(); }

// Three ticked rows read "Apply to 3 Selected"; none ticked reads "Apply to all languages".
QString ListingGridSheet::applyTitle(std::size_t selected)
{
    return selected > 0 ? QStringLiteral("Apply to ") + QString::number(selected) + QStringLiteral(" Selected")
                        : QStringLiteral("Apply to all languages");
}

// Rebuilds the language buttons only when the list of codes differs. render() runs on every store
// change, and rebuilding each time would delete buttons whose loading task may still be running.
void ListingGridSheet::renderLanguages()
{
    const QStringList codes = m_store.languageCodes();
    if (codes == m_languageCodes)
        return;
    m_languageCodes = codes;
    QLayout *flow = m_languages->layout();
    // takeAt() hands over the layout item but not its widget, so the two are deleted separately.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The task holds a guarded pointer instead of a bare this, and leaves without touching the
    // store if the sheet has been destroyed by the time it runs.
    QPointer<ListingGridSheet> self(this);
    for (const QString &code : codes) {
        auto *button = new AsyncButton(m_store.languageName(code), [self, code]() -> QCoro::Task<> {
            if (!self)
                co_return;
            // Kept in a local, so the completion lives until the wait on it is over. Nothing uses
            // the sheet after the wait, since it may have closed meanwhile.
            Completion<> loading = self->m_store.selectLocale(code);
            co_await loading;
        }, HButton::Kind::Secondary, m_languages);
        button->setControlSize(ControlSize::Small);
        flow->addWidget(button);
    }
}

std::set<QString> ListingGridSheet::selectedRowIDs() const { return m_store.selection(); }

void ListingGridSheet::keyPressEvent(QKeyEvent *event)
{
    // Return is consumed in both cases and never reaches QDialog, which would press its default
    // button and could close the sheet in the middle of an edit. Other keys, Escape among them,
    // keep the dialog's usual handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return inside a cell ends that cell's edit; anywhere else it is "Done".
        if (!m_table->editing())
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Offers nothing for the tick column, the name column or the space outside the cells, which keeps
// the menu from opening there. "Revert to Current" is added only for an edited cell.
QStringList ListingGridSheet::cellActions(const QModelIndex &index) const
{
    if (!index.isValid() || m_model->fieldAt(index.column()).isEmpty())
        return {};
    QStringList actions{QStringLiteral("Fill Down"), QStringLiteral("Apply to All Selected Rows")};
    if (index.data(ListingGridModel::ChangedRole).toBool())
        actions.append(QStringLiteral("Revert to Current"));
    return actions;
}

// Runs a menu action on a copy of the grid and stores the result once, however many rows it
// touched. An unknown action returns before the store is reached.
void ListingGridSheet::runCellAction(const QModelIndex &index, const QString &action)
{
    const QString field = m_model->fieldAt(index.column());
    const QString rowID = m_model->rowIDAt(index.row());
    if (field.isEmpty() || rowID.isEmpty())
        return;
    // "Apply to All Selected Rows" spreads the clicked cell's own value over the ticked rows; the
    // clicked row need not be ticked itself.
    BulkEdit::Grid grid = m_store.grid();
    if (action == QStringLiteral("Fill Down"))
        grid.fillDown(rowID, field);
    else if (action == QStringLiteral("Apply to All Selected Rows"))
        grid.applyToAll(field, index.data(Qt::EditRole).toString(), selectedRowIDs());
    else if (action == QStringLiteral("Revert to Current"))
        grid.revert(rowID, field);
    else
        return;
    m_store.setGrid(std::move(grid));
}

// Choosing no file ends quietly, while a file that cannot be opened is reported through the
// store's error. The raw bytes go to the store, which does the parsing.
void ListingGridSheet::importFile()
{
    const std::optional<QString> path = m_choose(this);
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_store.setError(QStringLiteral("The file couldn't be read: ") + file.errorString());
        return;
    }
    m_store.importCSV(file.readAll());
}

void ListingGridSheet::exportFile()
{
    // The store builds the CSV, and the name given here is the one passed to the exporter for the
    // file.
    Exporter::saveCSV(m_store.exportCSV(), QStringLiteral("bulk-edit.csv"), this);
}

} // namespace Orvane
