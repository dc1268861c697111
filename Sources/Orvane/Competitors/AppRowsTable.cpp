#include "Competitors/AppRowsTable.h"

#include "Kit/AppNameCell.h"
#include "Kit/Fonts.h"
#include "Kit/PlainRowsWhenShort.h"
#include "Kit/SourceTag.h"
#include "Kit/Theme.h"
#include "Kit/UpdatedDateText.h"
#include "Storage/UserDefaults.h"
#include "Support/Format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>

#include <cmath>

namespace Orvane {

namespace {

QString wholeNumber(const std::optional<double> &value)
{
    // A count the table cannot hold as an integer shows as missing rather than overflowing.
    if (!value || !std::isfinite(*value) || std::abs(*value) > 9.0e15)
        return Format::missing();
    return QString::number(static_cast<long long>(std::trunc(*value)));
}

bool isSecondary(CompetitorSort::Column kind)
{
    return kind == CompetitorSort::Column::Version || kind == CompetitorSort::Column::Size;
}

} // namespace

AppRowsTable::AppRowsTable(Options options, QWidget *parent)
    : QTableWidget(parent), m_options(std::move(options))
{
    setColumnCount(int(m_options.columns.size()));
    QStringList titles;
    for (const Column &column : m_options.columns)
        titles.append(column.title);
    setHorizontalHeaderLabels(titles);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(m_options.rowHeight);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    QHeaderView *header = horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < m_options.columns.size(); ++i) {
        const Column &column = m_options.columns[i];
        header->setSectionResizeMode(i, column.stretches ? QHeaderView::Stretch : QHeaderView::Fixed);
        if (!column.stretches)
            header->resizeSection(i, column.width);
    }
    header->setMinimumSectionSize(40);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < m_options.columns.size())
            emit sortRequested(m_options.columns[section].kind);
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (std::optional<std::int64_t> id = idAt(row))
            emit activated(*id);
    });
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
        emit selected(ranges.isEmpty() ? std::nullopt : idAt(ranges.first().topRow()));
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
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
        return row.rating ? QString::asprintf("%.1f", *row.rating) : Format::missing();
    case CompetitorSort::Column::Ratings:
        return Format::compact(row.ratingCount);
    case CompetitorSort::Column::Price:
        return Format::price(row.price, row.currency, row.free);
    case CompetitorSort::Column::Version:
        return row.version.value_or(Format::missing());
    case CompetitorSort::Column::Updated: {
        const bool relative = UpdatedDateText::isRelative(*UserDefaults::standard());
        return UpdatedDateText::content(row.lastUpdated, row.daysSinceUpdate, relative,
                                        QDateTime::currentDateTime())
            .text;
    }
    case CompetitorSort::Column::Languages:
        return wholeNumber(row.languages);
    case CompetitorSort::Column::Size:
        return row.sizeMB ? QString::asprintf("%.0f MB", *row.sizeMB) : Format::missing();
    }
    return {};
}

void AppRowsTable::setRows(const QList<AppRow> &sorted, CompetitorSort order)
{
    // The same rows in the same order keep their cells, and with them the selection, the
    // scroll position and the hover.
    if (sorted == m_rows && order == m_order)
        return;
    m_rows = sorted;
    m_order = order;
    const QSignalBlocker blocker(this);
    clearContents();
    setRowCount(int(sorted.size()));
    const Theme &theme = Theme::shared();
    for (int r = 0; r < sorted.size(); ++r) {
        const AppRow &row = sorted[r];
        for (int c = 0; c < m_options.columns.size(); ++c) {
            const CompetitorSort::Column kind = m_options.columns[c].kind;
            if (kind == CompetitorSort::Column::App) {
                auto *cell = new QWidget;
                auto *layout = new QHBoxLayout(cell);
                layout->setContentsMargins(Theme::metrics().spacing.m, 0,
                                           Theme::metrics().spacing.m, 0);
                layout->setSpacing(Theme::metrics().spacing.m);
                std::optional<QString> subtitle = m_options.subtitle ? m_options.subtitle(row) : row.developer;
                layout->addWidget(new AppNameCell(row.name, subtitle, row.icon, m_options.iconSize, cell), 1);
                if (m_options.isYou && m_options.isYou(row))
                    layout->addWidget(new SourceTag(QStringLiteral("You"), cell));
                setCellWidget(r, c, cell);
                auto *item = new QTableWidgetItem;
                item->setData(Qt::AccessibleTextRole, row.name);
                setItem(r, c, item);
                continue;
            }
            auto *item = new QTableWidgetItem(cellText(row, kind));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (isSecondary(kind))
                item->setForeground(theme.color(Theme::secondary));
            setItem(r, c, item);
        }
    }
    for (int c = 0; c < m_options.columns.size(); ++c) {
        if (m_options.columns[c].kind == order.column) {
            horizontalHeader()->setSortIndicator(c, order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            break;
        }
    }
    PlainRowsWhenShort::fit(this, int(sorted.size()), m_options.maxRows, m_options.rowHeight);
}

void AppRowsTable::selectID(std::optional<std::int64_t> id)
{
    const QSignalBlocker blocker(this);
    clearSelection();
    for (int r = 0; id && r < m_rows.size(); ++r) {
        if (m_rows[r].id == *id) {
            selectRow(r);
            break;
        }
    }
}

std::optional<std::int64_t> AppRowsTable::idAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows[row].id;
}

void AppRowsTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // The rounded clip follows the size (the kit's own resize hook does not reach a table).
    PlainRowsWhenShort::fit(this, int(m_rows.size()), m_options.maxRows, m_options.rowHeight);
}

void AppRowsTable::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
        if (!ranges.isEmpty()) {
            if (std::optional<std::int64_t> id = idAt(ranges.first().topRow()))
                emit activated(*id);
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace Orvane
