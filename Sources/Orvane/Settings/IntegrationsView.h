#pragma once

#include "ClientSetup/MCPSetupService.h"
#include "EngineAPI/ProviderStatus.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HButton.h"
#include "Secrets/IntegrationProvider.h"
#include "Settings/IntegrationSetupStore.h"
#include "Settings/IntegrationsStore.h"
#include "State/Models/IntegrationCheckStatus.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace Orvane {

class AppState;
class FlowLayout;
class HButton;
class IntegrationSetupView;
class MCPSettingsView;
class PageScroll;
class SectionPage;
class ThemedLabel;

// One account's card: what it adds, its live status, and for App Store Connect the button that
// opens its set-up form in place.
class IntegrationAccountCard final : public QWidget {
    Q_OBJECT

public:
    IntegrationAccountCard(AppState &state, IntegrationProvider provider,
                           IntegrationSetupStore::Services services, QWidget *parent = nullptr);

    IntegrationProvider provider() const { return m_provider; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void render();

    HButton *button() const { return m_button; }
    // Present while expanded.
    IntegrationSetupView *setupForm() const { return m_form; }
    // The trailing mark's text ("Coming soon", "Not set up" ...), empty when none shows.
    QString markText() const;
    HButton *attentionButton() const { return m_attention; }
    QWidget *unlockList() const { return m_unlocks; }

private:
    QPointer<AppState> m_state;
    IntegrationProvider m_provider;
    IntegrationSetupStore::Services m_services;
    bool m_expanded = false;
    QLabel *m_name = nullptr;
    ThemedLabel *m_tagline = nullptr;
    QWidget *m_pill = nullptr;
    HButton *m_attention = nullptr;
    QString m_attentionMessage;
    QWidget *m_unlocks = nullptr;
    QWidget *m_chips = nullptr;
    FlowLayout *m_flow = nullptr;
    QStringList m_shownUnlocks;
    QVBoxLayout *m_column = nullptr;
    HButton *m_button = nullptr;
    QWidget *m_divider = nullptr;
    IntegrationSetupView *m_form = nullptr;
};

// The Integrations screen: the user's accounts with their live status on one tab, the set-up
// of their own AI clients on the other.
class IntegrationsView final : public QWidget {
    Q_OBJECT

public:
    enum class Tab { Sources, AI };

    struct Options {
        IntegrationSetupStore::Services services = IntegrationSetupStore::Services::standard();
        MCPSetupService clientSetup;
        // The agent the snippets name; none: the one beside this program.
        std::optional<QString> agent;
        bool findAgent = true;
    };

    explicit IntegrationsView(AppState &state, QWidget *parent = nullptr);
    IntegrationsView(AppState &state, Options options, QWidget *parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    bool refreshing() const { return m_store->refreshing(); }

    SectionPage *page() const { return m_page; }
    QLabel *summaryLabel() const { return m_summary; }
    // The capsule row's marks, in order.
    QList<ColorPair> capsuleColors() const;
    HButton *verifyButton() const { return m_verify; }
    IntegrationAccountCard *card(IntegrationProvider provider) const;
    // Made when the tab is first shown.
    MCPSettingsView *clientSetup() const { return m_clients; }
    PageScroll *accountsScroll() const { return m_scroll; }

    // Loads the sources, then checks every account; what "Verify accounts" runs.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void render();
    void handleRequest();
    void scrollToRequest();
    void selectionMaybeChanged();

    QPointer<AppState> m_state;
    Options m_options;
    Tab m_tab = Tab::Sources;
    IntegrationsStore *m_store;
    bool m_appeared = false;
    SectionPage *m_page = nullptr;
    QStackedWidget *m_stack = nullptr;
    PageScroll *m_scroll = nullptr;
    PageScroll *m_aiScroll = nullptr;
    MCPSettingsView *m_clients = nullptr;
    QWidget *m_capsules = nullptr;
    QLabel *m_summary = nullptr;
    HButton *m_verify = nullptr;
    std::map<int, IntegrationAccountCard *> m_cards;
    ErrorBanner m_warningBanner;
    ErrorBanner m_providersBanner;
    std::optional<QString> m_lastRequest;
    std::optional<std::int64_t> m_selection;
    QStringList m_providerIDs;
    std::optional<QString> m_lastTourSection;
};

} // namespace Orvane
