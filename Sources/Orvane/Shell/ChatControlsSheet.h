#pragma once

#include "AI/ChatControlFeature.h"
#include "ClientSetup/MCPSetupService.h"
#include "Settings/IntegrationSetupStore.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

namespace Orvane {

class AppState;
class HButton;

// One of the app's own screens, settings or forms over the chat, chosen by a feature of the
// chat's app controls, so the user acts on what the assistant proposed and comes back to the
// same conversation. A window-modal sheet with the app switcher, the storefront picker and
// "Back to Chat" (Escape) above the content. Screens that navigate elsewhere change the
// feature (the window's navigation keeps the route on chat), which builds the sheet anew.
class ChatControlsSheet final : public QDialog {
    Q_OBJECT

public:
    struct Options {
        IntegrationSetupStore::Services services = IntegrationSetupStore::Services::standard();
        MCPSetupService clientSetup;
        // The agent the client snippets name; none: the one beside this program.
        std::optional<QString> agent;
        bool findAgent = true;
    };

    // `state`: the opened app's state, or the root without one.
    ChatControlsSheet(ChatControlFeature feature, AppState &state, QWidget *parent = nullptr);
    ChatControlsSheet(ChatControlFeature feature, AppState &state, Options options,
                      QWidget *parent = nullptr);

    ChatControlFeature feature() const { return m_feature; }
    QString title() const;
    // The feature's view, as built now (the release and connection views rebuild it when the
    // App Store Connect state changes).
    QWidget *content() const;
    HButton *backButton() const { return m_back; }

    // The App Store Connect form's action after a successful connect: the chat's request that
    // stopped for the missing connection is sent again and the sheet closes; without one it
    // stays open on the connected form.
    void resumeAfterConnecting();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeContent();
    QWidget *makeConnection(IntegrationProvider provider);
    QWidget *makeRelease();
    void backToChat();

    ChatControlFeature m_feature;
    QPointer<AppState> m_state;
    Options m_options;
    QWidget *m_holder = nullptr;
    HButton *m_back = nullptr;
};

} // namespace Orvane
