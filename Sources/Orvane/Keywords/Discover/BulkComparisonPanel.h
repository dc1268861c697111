#pragma once

#include <QPointer>
#include <QWidget>

class QTableView;

namespace Orvane {

class BulkComparisonDelegate;
class BulkComparisonModel;
class KeywordDiscoverStore;
class SkeletonRows;
class SkeletonStatus;

// The content of the "Keyword comparison" panel: placeholders while the first rows of a
// comparison are awaited, else the sortable table. Redraws on every change of the store.
class BulkComparisonPanel final : public QWidget {
    Q_OBJECT

public:
    enum class Shows { Skeleton, Table };
    static Shows shows(bool bulkLoading, bool bulkEmpty);
    // The placeholder's status line for a comparison of `count` keywords.
    static QString analysingText(qsizetype count);

    static constexpr int tableHeight = 300;
    static constexpr int spacing = 12;

    explicit BulkComparisonPanel(KeywordDiscoverStore &store, QWidget *parent = nullptr);

    Shows showing() const { return m_shows; }
    QTableView *table() const { return m_table; }
    BulkComparisonModel *model() const { return m_model; }
    SkeletonStatus *status() const { return m_status; }
    SkeletonRows *skeleton() const { return m_skeleton; }

private:
    void refresh();

    QPointer<KeywordDiscoverStore> m_store;
    Shows m_shows = Shows::Table;
    QWidget *m_placeholder;
    SkeletonStatus *m_status;
    SkeletonRows *m_skeleton;
    BulkComparisonModel *m_model;
    BulkComparisonDelegate *m_delegate;
    QTableView *m_table;
};

} // namespace Orvane
