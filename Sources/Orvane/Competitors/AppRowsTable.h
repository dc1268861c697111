#pragma once

#include "Competitors/CompetitorSort.h"
#include "EngineAPI/AppRow.h"

#include <QList>
#include <QString>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane {

// The table of the watch list and of the comparison: one app per row, the columns chosen by
// the screen, fitted to its rows up to a cap. The screen owns the order: a header click asks
// for a new one (`sortRequested`) and the rows come back sorted. The rows live in a model and
// a delegate draws the text cells; the App cell is a widget of its own.
class AppRowsTable final : public QTableView {
    Q_OBJECT

public:
    struct Column {
        QString title;
        CompetitorSort::Column kind;
        int width = 0;
        // The App column takes what the others leave, at least `width`.
        bool stretches = false;
        // A click on the header of a column that is not sortable changes nothing.
        bool sortable = true;
    };

    struct Options {
        QList<Column> columns;
        int rowHeight = 48;
        int maxRows = 9;
        int iconSize = 32;
        // The App cell's second line.
        std::function<std::optional<QString>(const AppRow &)> subtitle;
        // Rows that get the "You" tag.
        std::function<bool(const AppRow &)> isYou;
    };

    explicit AppRowsTable(Options options, QWidget *parent = nullptr);

    void setRows(const QList<AppRow> &sorted, CompetitorSort order);
    const QList<AppRow> &rows() const;
    void selectID(std::optional<std::int64_t> id);
    std::optional<std::int64_t> idAt(int row) const;
    int rowCount() const;
    // The row of the current index, -1 without one.
    int currentRow() const { return currentIndex().row(); }

    // The text a cell shows (not the App column, which is a widget).
    static QString cellText(const AppRow &row, CompetitorSort::Column kind);

signals:
    void sortRequested(CompetitorSort::Column column);
    void activated(std::int64_t id);
    void selected(std::optional<std::int64_t> id);
    void menuRequested(std::int64_t id, const QPoint &globalPosition);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Model;
    class Delegate;

    void placeCellWidgets();
    // The indicator of the order the rows are in (a click on a column that does not sort
    // moves the header's own).
    void restoreSortIndicator();
    std::optional<std::int64_t> selectedID() const;

    Options m_options;
    Model *m_model;
    CompetitorSort m_order;
};

} // namespace Orvane
