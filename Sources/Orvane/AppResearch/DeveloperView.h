#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QWidget>

namespace Orvane {

class AppRowsTable;
class AppState;
class MetricCard;
class AsyncButton;
class DeveloperStore;
class EmptyState;
class HField;
class ThemedLabel;

// The developers tab.
class DeveloperView final : public PageScroll {
    Q_OBJECT

public:
    explicit DeveloperView(AppState &state, QWidget *parent = nullptr);
    DeveloperStore *store() const { return m_store; }
    AppRowsTable *table() const { return m_table; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    DeveloperStore *m_store;
    HField *m_field;
    AsyncButton *m_lookUp;
    QWidget *m_loading;
    EmptyState *m_empty;
    QWidget *m_summary;
    ThemedLabel *m_name;
    QWidget *m_tiles;
    // Made as tiles are first needed; the ones past the store's tiles are hidden.
    QList<MetricCard *> m_tileCards;
    AppRowsTable *m_table;
    ErrorBanner m_banner{ErrorWording::Reading};
};

} // namespace Orvane
