#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QScrollArea>

namespace Orvane {

class AppRowsTable;
class AppState;
class CompetitorCompareStore;
class HeadToHeadPanel;

// The "Compare" tab: the head-to-head panel over the table of the app and its competitors.
class CompetitorCompareView final : public QScrollArea {
    Q_OBJECT

public:
    explicit CompetitorCompareView(AppState &state, QWidget *parent = nullptr);

    CompetitorCompareStore *store() const { return m_store; }
    AppRowsTable *table() const { return m_table; }
    HeadToHeadPanel *headToHead() const { return m_panel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    CompetitorCompareStore *m_store;
    QWidget *m_body;
    AppRowsTable *m_table = nullptr;
    HeadToHeadPanel *m_panel = nullptr;
    ErrorBanner m_banner;
};

} // namespace Orvane
