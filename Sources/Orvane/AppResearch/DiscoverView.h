#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace Orvane {

class AppRowsTable;
class AppState;
class AsyncButton;
class DiscoverStore;
class EmptyState;
class HField;
class HSegmented;

// The search and charts tabs: controls, the banner, then the table or a placeholder.
class DiscoverView final : public PageScroll {
    Q_OBJECT

public:
    DiscoverView(AppState &state, bool charts, QWidget *parent = nullptr);
    DiscoverStore *store() const { return m_store; }
    AppRowsTable *table() const { return m_table; }
    HField *field() const { return m_field; }
    EmptyState *emptyState() const { return m_empty; }
    // The row menu's items, in order, for the app `id`.
    void openMenu(std::int64_t id, const QPoint &globalPosition);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    DiscoverStore *m_store;
    HField *m_field = nullptr;
    AsyncButton *m_search = nullptr;
    HSegmented *m_charts = nullptr;
    QWidget *m_loading;
    EmptyState *m_empty;
    AppRowsTable *m_table;
    QWidget *m_footer;
    QLabel *m_count;
    ErrorBanner m_banner{ErrorWording::Reading};
};

} // namespace Orvane
