#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Kit/PageScroll.h"
#include "Kit/Exporter.h"
#include "Tracking/TrackingDashboardStore.h"

#include <QWidget>

#include <memory>

class QScrollArea;

namespace Orvane {

class EmptyState;
class HField;
class TrackingChartCard;
class TrackingChipView;
class TrackingEmptyState;
class TrackingInsightsPanel;
class TrackingStatCardView;
class TrackingTableSection;

// The Tracking tab: stat cards, the rank chart with its insights, the filter chips and search,
// and the keyword table; the suggestions while nothing is tracked; "Add your app first" without
// an app. It draws its store's state and loads while it is shown. The page around it reads
// `lastChecked` for its header and raises the reload token after the add-keywords sheet saved.
class TrackedKeywordsView final : public QWidget {
    Q_OBJECT

public:
    // The page's tab setting, written to send the user to another tab.
    static constexpr const char *tabKey = "keywordsTab";

    explicit TrackedKeywordsView(AppState &state, ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                                 QWidget *parent = nullptr);
    ~TrackedKeywordsView() override;

    TrackingDashboardStore &store() const { return *m_store; }

    // The chart's range in days, stored per app under "trackingChartRange" (30 unless set).
    int rangeDays() const;
    void setRangeDays(int days);
    // Writes the page's tab setting ("Bulk Edit", "Discover").
    void openTab(const QString &rawValue);
    // Builds the CSV of every measurement and hands it to the save dialog.
    void exportCSV();
    // The save dialog's steps, replaced by tests.
    void setExportPanels(Exporter::Panels panels) { m_panels = std::move(panels); }

    // Which of its states the view shows.
    enum class Shows { NoApp, Dashboard, EmptyState, Placeholder };
    Shows shows() const { return m_shows; }

    QList<TrackingStatCardView *> statCards() const { return m_cards; }
    QList<TrackingChipView *> chips() const { return m_chips; }
    HField *searchField() const { return m_search; }
    TrackingChartCard *chartCard() const { return m_chart; }
    TrackingInsightsPanel *insightsPanel() const { return m_insights; }
    TrackingTableSection *tableSection() const { return m_table; }
    TrackingEmptyState *emptyStateSection() const { return m_empty; }
    EmptyState *noAppState() const { return m_noApp; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    // The newest measurement of the held keywords changed.
    void lastCheckedChanged(std::optional<QDateTime> lastChecked);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    AppState &m_state;
    ErrorToastCenter &m_toasts;
    std::unique_ptr<TrackingDashboardStore> m_store;
    ErrorBanner m_banner{ErrorWording::Reading};
    Exporter::Panels m_panels = Exporter::Panels::standard();
    Shows m_shows = Shows::Placeholder;
    std::optional<QDateTime> m_lastChecked;

    EmptyState *m_noApp;
    PageScroll *m_scroll;
    QWidget *m_dashboard;
    QWidget *m_cardsRow;
    QList<TrackingStatCardView *> m_cards;
    TrackingChartCard *m_chart;
    TrackingInsightsPanel *m_insights;
    QWidget *m_chartRow;
    QWidget *m_filterBar;
    QList<TrackingChipView *> m_chips;
    HField *m_search;
    TrackingTableSection *m_table;
    TrackingEmptyState *m_empty;
    QWidget *m_placeholder;
};

} // namespace Orvane
