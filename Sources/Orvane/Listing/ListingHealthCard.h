#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Listing/ListingCheckStore.h"

#include <QList>
#include <QWidget>

namespace Orvane {

class HButton;
class LintFindingRow;
class Panel;

// The compact listing check of the home overview: score ring, verdict, counts, the first three
// findings with "Fix with AI", and "See All" for the full panel.
class ListingHealthCard final : public QWidget {
    Q_OBJECT

public:
    enum class Shown { Loading, Error, Result };
    static constexpr int shownFindings = 3;

    ListingHealthCard(AppState *state, SavedApp app, std::optional<ListingLint> preset = std::nullopt,
                      ErrorToastCenter &toasts = ErrorToastCenter::shared(), QWidget *parent = nullptr);

    ListingCheckStore &store() { return *m_store; }
    Shown shown() const;
    HButton *seeAllButton() const { return m_seeAll; }
    const QList<LintFindingRow *> &findingRows() const { return m_rows; }
    // "See All": the keywords screen, on its Optimize tab.
    void seeAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    ListingCheckStore *m_store;
    ErrorBanner m_banner;
    Panel *m_panel;
    QWidget *m_body;
    HButton *m_seeAll = nullptr;
    QList<LintFindingRow *> m_rows;
};

} // namespace Orvane
