#pragma once

#include "Tracking/TrackingTableModel.h"

#include <QWidget>

#include <functional>

class QTableView;

class QMenu;

namespace Orvane {

class HButton;
class ThemedLabel;
class TrackingTableDelegate;

// The keyword table with its footer ("7 of 20 keywords", "Export CSV"), or the no-match text
// when the filter and search leave no row. It writes nothing itself: selection, header clicks
// and menu commands go to the callbacks.
class TrackingTableSection final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(QSet<QString>)> select;
        std::function<void(TrackingDashboardStore::SortKey)> sortBy;
        std::function<void(const TrackedKeyword &)> analyze;
        std::function<void(const TrackedKeyword &)> showInChart;
        std::function<void(const TrackedKeyword &)> stopTracking;
        std::function<void()> addToListing;
        std::function<void()> exportCSV;
    };

    static constexpr const char *noMatchText = "No keywords match this filter.";

    explicit TrackingTableSection(Actions actions, QWidget *parent = nullptr);

    void setContent(QList<TrackedKeyword> rows, const QList<TrackedKeyword> &items,
                    TrackingTableModel::Context context, const QSet<QString> &selection,
                    const QList<TrackingDashboardStore::Sort> &sortOrder);

    // The keyword a context menu over `ids` acts on: the first of `items`, in their order, whose
    // id is among them.
    static std::optional<TrackedKeyword> menuSubject(const QList<TrackedKeyword> &items, const QSet<QString> &ids);
    // "7 of 20 keywords".
    static QString footerText(qsizetype visible, qsizetype tracked);
    // The menu's entries, in order ("" for the divider).
    static QStringList menuTitles(const TrackedKeyword &keyword);
    // Fills `menu` with those entries, "Stop Tracking" shown as destructive; choosing one calls
    // `run` with its index.
    static void fillMenu(QMenu &menu, const TrackedKeyword &keyword, std::function<void(int)> run);
    // The ids a context menu at `row` applies to: the selection when the row is in it, else
    // the row alone; none off the rows.
    QSet<QString> menuIDs(int row) const;
    // Runs the entry `index` of the menu over `ids` (what choosing it does).
    void runMenuEntry(const QSet<QString> &ids, int index);

    QTableView *table() const { return m_table; }
    TrackingTableModel *model() const { return m_model; }
    ThemedLabel *noMatchLabel() const { return m_noMatch; }
    ThemedLabel *footerLabel() const { return m_footer; }
    HButton *exportButton() const { return m_export; }

private:
    void showMenu(const QPoint &position);
    void reselect(const QSet<QString> &selection);
    void selectionChanged();
    // The rows' height, and the side scroll bar's while the columns run past the right edge.
    void fitHeight();

    Actions m_actions;
    TrackingTableModel *m_model;
    TrackingTableDelegate *m_delegate;
    QTableView *m_table;
    ThemedLabel *m_noMatch;
    ThemedLabel *m_footer;
    HButton *m_export;
    QList<TrackedKeyword> m_items;
    bool m_reselecting = false;
    int m_rowCount = 0;
};

} // namespace Orvane
