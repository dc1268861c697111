#pragma once

#include "Kit/ErrorToastCenter.h"
#include "Settings/IntegrationSetupStore.h"
#include "State/Models/IntegrationCheckStatus.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;

namespace Orvane {

class AsyncButton;
class HButton;
class HField;
class SettingSwitch;
class SymbolView;
class ThemedLabel;

// The credential form of one account integration: where to make a key, the fields, the live
// check and storing them, disconnecting. Embedded by the Integrations screen's App Store
// Connect card and wherever an account is set up.
class IntegrationSetupView final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool showsHeader = false;
        // A third button ("Continue" once verified, else "Skip for now") calls it.
        std::function<void()> next;
        // Once after a successful connect.
        std::function<void()> onConnected;
        // The key-file picker; none: a one-file open dialog.
        std::function<std::optional<QString>(QWidget *parent)> chooseFile;
    };

    IntegrationSetupView(AppState &state, IntegrationProvider provider, Options options,
                         IntegrationSetupStore::Services services = IntegrationSetupStore::Services::standard(),
                         QWidget *parent = nullptr);

    IntegrationSetupStore *store() const { return m_store; }
    // The input of a shown field.
    HField *field(const QString &key) const;
    AsyncButton *connectButton() const { return m_connect; }
    AsyncButton *disconnectButton() const { return m_disconnect; }
    // "Credentials saved on this computer", shown while the secret file holds them.
    QWidget *savedRow() const { return m_saved; }
    HButton *nextButton() const { return m_next; }
    HButton *chooseKeyButton() const { return m_chooseKey; }
    HButton *pasteKeyButton() const { return m_pasteKey; }
    SettingSwitch *mappingSwitch() const { return m_mapping; }
    QLabel *statusLine() const { return m_status; }
    QWidget *savedNote() const { return m_saved; }
    QLabel *keyLoaded() const { return m_keyLoaded; }

    // The status line's text for a check, empty when nothing shows.
    static QString statusText(const std::optional<IntegrationCheckStatus> &check);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void render();
    void chooseKey();
    void pasteKey();

    IntegrationSetupStore *m_store;
    Options m_options;
    std::map<QString, HField *> m_fields;
    QWidget *m_saved = nullptr;
    SymbolView *m_statusSymbol = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_statusRow = nullptr;
    HButton *m_chooseKey = nullptr;
    HButton *m_pasteKey = nullptr;
    QLabel *m_keyLoaded = nullptr;
    ThemedLabel *m_selectedApp = nullptr;
    SettingSwitch *m_mapping = nullptr;
    AsyncButton *m_connect = nullptr;
    AsyncButton *m_disconnect = nullptr;
    HButton *m_next = nullptr;
    ErrorBanner m_banner;
    bool m_appeared = false;
    bool m_wasConnected = false;
};

} // namespace Orvane
