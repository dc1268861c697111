#pragma once

#include "Integrations/IntegrationValidator.h"
#include "Kit/ErrorToastCenter.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/IntegrationProvider.h"
#include "State/ActionRunner.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace Orvane {

class AppState;

// The credential form of one account integration: what is typed, whether credentials are
// stored, and the connect and disconnect runs. Connect checks the fields live, stores them and
// restarts every engine so the new credentials reach them; disconnect removes them the same
// way. One connect at a time, and no disconnect while it runs. The secret file is written on the
// secrets' writer while the form awaits it: it says "connected" (or "disconnected") only once the
// file holds the change, and a write that fails is the connect's failure. Main thread only.
class IntegrationSetupStore final : public QObject {
    Q_OBJECT

public:
    using Validate = std::function<QCoro::Task<IntegrationCheckResult>(
        IntegrationFieldMap values, IntegrationProvider provider, std::optional<qint64> expectedAppID)>;

    // What the form works with; tests hand in their own.
    struct Services {
        IntegrationCredentialStore credentials;
        Validate validate;
        ErrorToastCenter *toasts;

        // The secret file (saving later), the live checks and the shared toasts.
        static Services standard();
    };

    static constexpr qint64 keyFileLimit = 100'000;

    IntegrationSetupStore(AppState &state, IntegrationProvider provider, Services services,
                          QObject *parent = nullptr);

    IntegrationProvider provider() const { return m_provider; }
    AppState *state() const { return m_state; }

    // Reads whether credentials are stored (Superwall's IDs are shown again, never a secret).
    void appear();
    bool loading() const { return m_loader.loading(); }

    const std::map<QString, QString> &values() const { return m_values; }
    QString value(const QString &key) const;
    // Typing: also clears the last connect failure.
    void setValue(const QString &key, const QString &text);
    // A picked key file or a pasted text: leaves the failure shown.
    void putValue(const QString &key, const QString &text);
    // Reads a key file into the private-key field; a refused file gives the private-key error
    // as a toast and changes nothing.
    bool loadKeyFile(const QString &path);
    // The text of a key file: under the size limit and UTF-8, unchanged; none otherwise.
    static std::optional<QString> readKeyFile(const QString &path);

    // A connect runs.
    bool busy() const { return m_connecting.busy(); }
    bool connected() const { return m_connected; }
    bool mappingConfirmed() const { return m_mappingConfirmed; }
    void setMappingConfirmed(bool confirmed);
    // Why the last connect failed.
    const std::optional<ScreenError> &connectionError() const { return m_connecting.error(); }

    bool canConnect() const;
    QString connectTitle() const;

    // Never throws; refused while a connect runs (and a disconnect while either does).
    Completion<> connect();
    Completion<> disconnect();

    // The fields the form shows, in order (the connect sequence fills the hidden ones).
    static QStringList shownFields(IntegrationProvider provider);
    static QString label(const QString &key);
    static bool isPrivateKey(const QString &key) { return key == QLatin1String("private_key_pem"); }
    static bool isSecret(const QString &key);
    static QString tagline(IntegrationProvider provider);
    static QString steps(IntegrationProvider provider);
    static QString documentationURL(IntegrationProvider provider);

    // A failure in the form's words: an integration error or an unreachable service as its own
    // text, anything else (a secret file that couldn't be written among them) as the keys text.
    static QString failureText(const std::exception_ptr &failure);

signals:
    void changed();
    // A connect ended with the credentials stored and the engines told.
    void connectSucceeded();

private:
    struct Key {
        QString provider;
        bool operator==(const Key &) const = default;
    };
    void notify() { m_notifier.notify(); }
    void selectionChanged();
    void load();
    // The connect's credentials are on file.
    void saved();
    static QCoro::Task<> runConnect(QPointer<IntegrationSetupStore> self, IntegrationFieldMap map,
                                    std::optional<qint64> expectedAppID);
    static QCoro::Task<> runDisconnect(QPointer<IntegrationSetupStore> self);
    static QCoro::Task<> restart(QPointer<AppState> state);

    QPointer<AppState> m_state;
    IntegrationProvider m_provider;
    Services m_services;
    ChangeNotifier m_notifier;
    ScreenLoader<Key> m_loader;
    ActionRunner m_connecting;
    // A removal and the engines' restart after it; not `busy`, the Disconnect button shows it.
    ActionRunner m_disconnecting;
    std::map<QString, QString> m_values;
    bool m_connected = false;
    bool m_mappingConfirmed = false;
    std::optional<std::int64_t> m_seenSelection;
};

} // namespace Orvane
