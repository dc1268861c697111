#pragma once

#include <QAbstractTableModel>
#include <QList>

#include <functional>

namespace Orvane {

// The part every table model of a screen repeats: its rows as values, a fixed number of
// columns, and a reset only when a new set of rows really differs (so the view keeps its
// selection, scroll position and hover when a store change leaves the rows as they were).
template <typename Row>
class RowsTableModel : public QAbstractTableModel {
public:
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    // As QAbstractTableModel's, without its two virtual calls: a sorting proxy asks for two
    // indexes per comparison.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        return !parent.isValid() && row >= 0 && row < m_rows.size() && column >= 0 && column < m_columns
                   ? createIndex(row, column)
                   : QModelIndex();
    }

protected:
    RowsTableModel(int columns, QObject *parent) : QAbstractTableModel(parent), m_columns(columns) {}

    // The row of a valid index of this model, or null.
    const Row *rowOf(const QModelIndex &index) const
    {
        return index.isValid() && index.row() < m_rows.size() ? &m_rows[index.row()] : nullptr;
    }

    // Takes the rows when they differ from the held ones; `taken` works out what the model
    // keeps beside them, inside the reset. Returns whether it reset.
    bool resetRows(QList<Row> rows, const std::function<void()> &taken = {})
    {
        if (rows == m_rows)
            return false;
        beginResetModel();
        m_rows = std::move(rows);
        if (taken)
            taken();
        endResetModel();
        return true;
    }

private:
    QList<Row> m_rows;
    int m_columns;
};

} // namespace Orvane
