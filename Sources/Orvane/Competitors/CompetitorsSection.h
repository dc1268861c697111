#pragma once

#include "Competitors/CompetitorsTab.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace Orvane {

class AppState;
class CompetitorsPageStore;
class SectionPage;

// The competitors page: the kit's page chrome with the three tabs, and the selected tab's view
// (built anew on every switch; each view finds its kept state again).
class CompetitorsSection final : public QWidget {
    Q_OBJECT

public:
    explicit CompetitorsSection(AppState &state, QWidget *parent = nullptr);

    CompetitorsPageStore *store() const { return m_store; }
    SectionPage *page() const { return m_page; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *makeContent(CompetitorsTab tab);

    QPointer<AppState> m_state;
    CompetitorsPageStore *m_store;
    SectionPage *m_page;
    // The view kind on screen: the watch list stands for both its tabs.
    std::optional<CompetitorsTab> m_shown;
};

} // namespace Orvane
