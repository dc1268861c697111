#pragma once

#include "Keywords/KeywordsTab.h"
#include "State/ChangeNotifier.h"
#include "Tracking/TrackedKeywordsView.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;
class ErrorToastCenter;
class SectionPage;
class TrackingHeaderActions;
class UserDefaults;

// The screen of the Keywords route: the page frame with its four tabs over the stored
// "keywordsTab", the tab's view (research, the tracking dashboard, the listing editor, the
// localisation screen), the tracking header and its add-keywords sheet, and the optimisation
// sheet while the tab is "Optimize". It follows every writer of the setting, and switches to
// Discover when a keyword is handed over to research.
class KeywordsPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *title = "Keywords & ASO";
    static constexpr QSize optimizeMinimumSize{900, 620};
    static constexpr QSize optimizeIdealSize{1100, 740};

    KeywordsPage(AppState &state, ErrorToastCenter &toasts, QWidget *parent = nullptr);
    explicit KeywordsPage(AppState &state, QWidget *parent = nullptr);
    ~KeywordsPage() override;

    static QString subtitle(KeywordsTab tab, const QString &storefront,
                            const std::optional<QString> &appName);

    KeywordsTab tab() const;
    // Stores the tab; the page follows on the next turn of the event loop.
    void setTab(KeywordsTab tab);

    SectionPage *page() const { return m_page; }
    // The view of the current tab.
    QWidget *tabContent() const;
    // Present while the Tracking tab is shown.
    TrackedKeywordsView *dashboard() const { return m_dashboard; }
    // Shown on the Tracking tab only.
    TrackingHeaderActions *headerActions() const { return m_header; }
    // Open while the tab is "Optimize".
    QDialog *optimizeSheet() const { return m_optimize; }
    // How often the Tracking tab has loaded again for a change of the watch list made outside it.
    int reloadCount() const;
    const std::optional<QDateTime> &lastChecked() const { return m_lastChecked; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void appear();
    void requestsChanged();
    void render();
    QWidget *makeContent(KeywordsTab::Main kind);
    void showOptimizeSheet(bool open);
    void setLastChecked(std::optional<QDateTime> lastChecked);

    QPointer<AppState> m_state;
    ErrorToastCenter &m_toasts;
    std::shared_ptr<UserDefaults> m_defaults;
    // The tab when the state has no settings store.
    KeywordsTab m_unstoredTab = KeywordsTab::Discover;
    ChangeNotifier m_notifier;
    SectionPage *m_page;
    TrackingHeaderActions *m_header;
    QPointer<TrackedKeywordsView> m_dashboard;
    QPointer<QDialog> m_optimize;
    bool m_appeared = false;
    // The view on screen, and the app the hosted editors were built for.
    std::optional<KeywordsTab::Main> m_shown;
    std::optional<std::int64_t> m_builtForApp;
    // The keyword request last seen, so only a new one switches the tab.
    std::optional<QString> m_seenRequest;
    std::optional<QDateTime> m_lastChecked;
};

} // namespace Orvane
