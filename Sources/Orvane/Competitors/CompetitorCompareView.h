#pragma once

#include "Competitors/HeadToHead.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <optional>

namespace Orvane {

class AppRowsTable;
class AppState;
class CompetitorCompareStore;
class HeadToHeadPanel;

// The "Compare" tab: the head-to-head panel over the table of the app and its competitors.
class CompetitorCompareView final : public PageScroll {
    Q_OBJECT

public:
    explicit CompetitorCompareView(AppState &state, QWidget *parent = nullptr);

    CompetitorCompareStore *store() const { return m_store; }
    // While the comparison is shown.
    AppRowsTable *table() const;
    HeadToHeadPanel *headToHead() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void render();

    CompetitorCompareStore *m_store;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_panelHolder = nullptr;
    AppRowsTable *m_table = nullptr;
    HeadToHeadPanel *m_panel = nullptr;
    std::optional<HeadToHead> m_shownModel;
    ErrorBanner m_banner{ErrorWording::Reading};
};

} // namespace Orvane
