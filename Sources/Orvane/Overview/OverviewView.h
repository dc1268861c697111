#pragma once

#include "State/AppState.h"
#include "Kit/ErrorToastCenter.h"
#include "Overview/OverviewFigures.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace Orvane {

class AppState;
class GetStartedView;
class HSegmented;
class MetricCard;
class OverviewStore;
class Panel;
class StarterSetupPanel;
class ThemedLabel;

// The days of the visibility series as a filled line, from 0 to the number of tracked
// keywords.
class VisibilityChart final : public QWidget {
public:
    explicit VisibilityChart(QWidget *parent = nullptr);
    void setSeries(QList<OverviewFigures::VisibilityDay> series, int ceiling);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<OverviewFigures::VisibilityDay> m_series;
    int m_ceiling = 1;
};

// The home screen: without a selected app the get-started view; with one its header, the
// Overview and History tabs, the headline figures, the listing's health, the next steps, the
// visibility chart, the rankings, competitor news and the last sync's alerts.
class OverviewView final : public QWidget {
    Q_OBJECT

public:
    explicit OverviewView(AppState &state, QWidget *parent = nullptr);

    OverviewStore &store() const { return *m_store; }
    GetStartedView *getStarted() const { return m_getStarted; }
    StarterSetupPanel *starter() const { return m_starter; }
    QList<MetricCard *> metricCards() const { return m_metrics; }
    // What the panels show now, for tests: step titles, ranking rows, alert titles, the
    // empty notes' titles.
    QStringList stepTitles() const { return m_stepTitles; }
    QStringList rankingRows() const { return m_rankingRows; }
    QStringList alertTitles() const { return m_alertTitles; }
    QString visibilityNote() const { return m_visibilityNote; }
    QString visibilityMessage() const { return m_visibilityMessage; }
    QString tab() const;
    void setTab(const QString &tab);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void render();
    void renderSteps(const OverviewFigures::Inputs &inputs);
    void renderVisibility(const OverviewFigures::Inputs &inputs);
    void renderRankings(const OverviewFigures::Inputs &inputs);
    void renderAlerts();
    void runStep(const QString &id);
    void openKeywords(const QString &tab);

    QPointer<AppState> m_state;
    OverviewStore *m_store;
    ErrorBanner m_banner{ErrorWording::Reading};
    GetStartedView *m_getStarted = nullptr;
    QWidget *m_overviewTab = nullptr;
    QWidget *m_historyTab = nullptr;
    QVBoxLayout *m_historyColumn = nullptr;
    HSegmented *m_tabs = nullptr;
    ThemedLabel *m_errorLabel = nullptr;
    QVBoxLayout *m_starterSlot = nullptr;
    StarterSetupPanel *m_starter = nullptr;
    QList<MetricCard *> m_metrics;
    QVBoxLayout *m_steps = nullptr;
    QVBoxLayout *m_visibility = nullptr;
    VisibilityChart *m_chart = nullptr;
    QVBoxLayout *m_rankings = nullptr;
    QVBoxLayout *m_alerts = nullptr;
    // What each section shows, as the text its render compares.
    std::optional<QStringList> m_stepsKey;
    std::optional<QStringList> m_visibilityKey;
    std::optional<QStringList> m_rankingsKey;
    std::optional<QStringList> m_alertsKey;
    QStringList m_stepTitles;
    QStringList m_rankingRows;
    QStringList m_alertTitles;
    QString m_visibilityNote;
    QString m_visibilityMessage;
};

} // namespace Orvane
