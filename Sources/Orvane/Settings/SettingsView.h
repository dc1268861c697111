#pragma once

#include "Settings/GeneralSections.h"
#include "Settings/UpdatesSection.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace Orvane {

class AIProvidersSection;
class AppState;
class CompetitorAlertsSection;
class PageHeader;
class PageScroll;
class UserDefaults;

// The settings screen: one scrolling column of cards (appearance, sync, competitor alerts, the
// AI connection, AI clients, updates, tours, data). Another screen opens it at a card by setting
// the navigation's settings anchor ("ai", "updates"); the page scrolls there on the next turn
// and clears the anchor, so it is used once.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 680;
    static constexpr int cardSpacing = 24;
    static constexpr int headerSpacing = 16;

    struct Options {
        UpdaterControls updater = UpdaterControls::unconfigured();
        std::optional<QString> versionLabel;
        // None: the standard defaults.
        std::shared_ptr<UserDefaults> defaults;
        // None: the desktop's file manager.
        DataSection::Reveal reveal;
        // The alerts card shows this value without the engine (screen pictures).
        std::optional<std::int64_t> alertsPreview;
    };

    SettingsView(AppState &state, Options options, QWidget *parent = nullptr);

    PageHeader *header() const { return m_header; }
    PageScroll *scroll() const { return m_scroll; }
    AppearanceSection *appearance() const { return m_appearance; }
    SyncSection *sync() const { return m_sync; }
    CompetitorAlertsSection *alerts() const { return m_alerts; }
    AIProvidersSection *ai() const { return m_ai; }
    AIClientsSection *aiClients() const { return m_aiClients; }
    UpdatesSection *updates() const { return m_updates; }
    TourSection *tours() const { return m_tours; }
    DataSection *data() const { return m_data; }
    // The card with that anchor id, if any.
    QWidget *anchored(const QString &anchor) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Consumes a pending anchor: scrolls to its card on the next turn, then clears it.
    void scrollToPendingAnchor();

    QPointer<AppState> m_state;
    PageHeader *m_header;
    PageScroll *m_scroll;
    AppearanceSection *m_appearance;
    SyncSection *m_sync;
    CompetitorAlertsSection *m_alerts;
    AIProvidersSection *m_ai;
    AIClientsSection *m_aiClients;
    UpdatesSection *m_updates;
    TourSection *m_tours;
    DataSection *m_data;
    bool m_scrollPosted = false;
};

} // namespace Orvane
