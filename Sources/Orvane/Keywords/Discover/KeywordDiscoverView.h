#pragma once

#include "Keywords/Discover/CompetitorKeywordDiscoverySheet.h"
#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "Kit/Clock.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Orvane {

class LoadFailed;
class ThemedLabel;
class TrackedToggle;

class AppState;
class AsyncButton;
class EmptyState;
class HField;
class KeywordSummaryView;
class Panel;
class RankingAppsView;
class SuggestionsPanel;

// The Discover tab: one keyword's analysis (summary, ranking apps, related searches), the
// comparison of many keywords and the competitor keyword ideas, over the store it owns. The
// store runs its triggers while the screen is shown.
class KeywordDiscoverView final : public QWidget {
    Q_OBJECT

public:
    // Failed: no analysis to show and the last one failed; the failure stays on the page after
    // its toast has gone.
    enum class Shows { Analysis, FirstAnalysis, Empty, Failed };

    static constexpr int spacing = 16;
    static constexpr int sideWidth = 320;

    KeywordDiscoverView(AppState &state, std::function<void()> onShowTracking,
                        ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                        std::shared_ptr<Clock> clock = Clock::system(), QWidget *parent = nullptr);
    ~KeywordDiscoverView() override;

    KeywordDiscoverStore &store() { return *m_store; }
    const KeywordDiscoverStore &store() const { return *m_store; }

    Shows shows() const { return m_shows; }
    HField *field() const { return m_field; }
    AsyncButton *analyzeButton() const { return m_analyze; }
    AsyncButton *discoverButton() const { return m_discover; }
    // "Analysing keyword…" and its bar, shown while an analysis runs.
    QWidget *progress() const { return m_progress; }
    KeywordSummaryView *summary() const { return m_summary; }
    // The analysed keyword's own track control: "Track" until it is tracked, then the toggle.
    AsyncButton *trackKeywordButton() const { return m_trackKeyword; }
    TrackedToggle *trackedKeywordToggle() const { return m_trackedKeyword; }
    RankingAppsView *rankingApps() const { return m_ranking; }
    SuggestionsPanel *suggestions() const { return m_suggestions; }
    Panel *comparisonPanel() const { return m_comparison; }
    QWidget *skeleton() const { return m_skeleton; }
    EmptyState *emptyState() const { return m_empty; }
    LoadFailed *failure() const { return m_failure; }
    // Open while the store's discovery flag is set.
    CompetitorKeywordDiscoverySheet *discoverySheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void renderSheet();

    AppState &m_state;
    std::function<void()> m_onShowTracking;
    ErrorToastCenter &m_toasts;
    std::unique_ptr<KeywordDiscoverStore> m_store;
    ErrorBanner m_banner{ErrorWording::Reading};
    NoticeToast m_notice;
    Shows m_shows = Shows::Empty;

    PageScroll *m_scroll;
    HField *m_field;
    AsyncButton *m_analyze;
    AsyncButton *m_discover;
    QWidget *m_progress;
    QWidget *m_body;
    KeywordSummaryView *m_summary;
    ThemedLabel *m_keywordTitle = nullptr;
    AsyncButton *m_trackKeyword = nullptr;
    TrackedToggle *m_trackedKeyword = nullptr;
    RankingAppsView *m_ranking;
    SuggestionsPanel *m_suggestions;
    Panel *m_comparison;
    QWidget *m_skeleton;
    EmptyState *m_empty;
    LoadFailed *m_failure = nullptr;
    std::optional<std::pair<QString, bool>> m_failureShown;
    QWidget *m_bottomSpace;
    QPointer<CompetitorKeywordDiscoverySheet> m_sheet;
};

} // namespace Orvane
