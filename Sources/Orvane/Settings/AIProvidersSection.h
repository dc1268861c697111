#pragma once

#include "AI/AIChoice.h"
#include "AI/AIKeyStore.h"
#include "AI/AIModelCatalog.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <vector>

class QAbstractButton;
class QLabel;

namespace Orvane {

class ChatStore;
class HButton;
class HDropdown;
class HField;
class SettingRow;
class SettingsSection;
class ThemedLabel;

// The AI connection as the section shows it: a copy of what the chat store holds.
struct AIConnectionSnapshot {
    AIChoice choice = AIChoice::api(AIProviderID::Anthropic);
    std::map<AIProviderID, AIKeySource> keySources;
    std::set<AIProviderID> testing;
    bool claudeFound = false;
    bool codexFound = false;

    static AIConnectionSnapshot of(const ChatStore &chat);
};

// The live model list of the active connection, fetched again whenever the connection, the
// number of providers with a key, the compatible endpoint or the refresh count changes; an
// answer for an earlier connection is dropped. Main thread only.
class AIModelList final : public QObject {
    Q_OBJECT

public:
    struct Key {
        QString choice;
        std::size_t keyCount = 0;
        QString endpoint;
        int reload = 0;
        bool operator==(const Key &) const = default;
    };
    static Key keyOf(const ChatStore &chat, int reload);

    explicit AIModelList(ChatStore &chat, QObject *parent = nullptr);

    const std::vector<AIModelCatalog::Model> &fetched() const { return m_fetched; }
    bool loading() const { return m_loader.loading(); }
    const std::optional<QString> &problem() const { return m_problem; }
    // Fetches when the key differs from the newest fetch's, or none has run yet.
    void follow();
    // Fetches again whatever the key (the refresh button).
    void reload();

signals:
    void changed();

private:
    void start(Key key);

    QPointer<ChatStore> m_chat;
    ChangeNotifier m_notifier;
    ScreenLoader<Key> m_loader;
    std::vector<AIModelCatalog::Model> m_fetched;
    std::optional<QString> m_problem;
    int m_reload = 0;
    bool m_started = false;
};

// One connection of the AI section: its radio button, status and, for an API provider, its
// key actions and key entry.
class AIConnectionRow final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString name;
        QString status;
        QString note;
        bool selected = false;
        bool available = false;
        std::optional<AIKeySource> source;
        bool showsTest = false;
        bool testing = false;
        bool showsRemove = false;
        bool showsKeyLine = false;
        QString keyPlaceholder;
        bool showsKeyLink = false;
        bool operator==(const Content &) const = default;
    };
    static Content content(const AIChoice &choice, const AIConnectionSnapshot &connection);

    AIConnectionRow(ChatStore &chat, AIChoice choice, QWidget *parent = nullptr);

    const AIChoice &choice() const { return m_choice; }
    const Content &shown() const { return m_shown; }
    QAbstractButton *radio() const { return m_radio; }
    HButton *testButton() const { return m_test; }
    HButton *removeButton() const { return m_remove; }
    HField *keyField() const { return m_key; }
    HButton *saveButton() const { return m_save; }
    HButton *keyLink() const { return m_link; }
    QLabel *statusLabel() const;

    void render(const AIConnectionSnapshot &connection);
    // Stores the typed key, refreshes the key sources, clears the chat's error and tests the key.
    void save();

private:
    QPointer<ChatStore> m_chat;
    AIChoice m_choice;
    Content m_shown;
    QAbstractButton *m_radio;
    QWidget *m_dot;
    ThemedLabel *m_active;
    ThemedLabel *m_status;
    HButton *m_test = nullptr;
    HButton *m_remove = nullptr;
    QWidget *m_keyLine = nullptr;
    HField *m_key = nullptr;
    HButton *m_save = nullptr;
    HButton *m_link = nullptr;
};

// The one place where the AI connection is chosen: the connections with their keys, the model
// of the active one and, for the compatible endpoint, its base URL. Every choice is written at
// once through the chat store and the AI preferences; the section keeps only what is typed.
class AIProvidersSection final : public QWidget {
    Q_OBJECT

public:
    static QString compatiblePlaceholderModel() { return QStringLiteral("your-model-id"); }
    static QString endpointPlaceholder() { return QStringLiteral("https://your-endpoint/v1"); }
    static QString endpointRejected()
    {
        return QStringLiteral("Use HTTPS, or HTTP on localhost, without credentials or query parameters.");
    }

    struct ModelInputs {
        AIChoice choice = AIChoice::api(AIProviderID::Anthropic);
        QString storedModel;
        std::vector<AIModelCatalog::Model> fetched;
        bool loading = false;
        std::optional<QString> problem;
    };
    struct ModelContent {
        std::vector<AIModelCatalog::Model> models;
        QString hint;
        bool needsTypedModel = false;
        bool showsEndpoint = false;
        bool operator==(const ModelContent &) const = default;
    };
    static ModelContent modelContent(const ModelInputs &inputs);

    explicit AIProvidersSection(ChatStore &chat, QWidget *parent = nullptr);

    SettingsSection *section() const { return m_section; }
    const QList<AIConnectionRow *> &rows() const { return m_rows; }
    AIConnectionRow *row(const AIChoice &choice) const;
    AIModelList *modelList() const { return m_models; }
    SettingRow *modelRow() const { return m_modelRow; }
    HDropdown *modelMenu() const { return m_menu; }
    HField *typedModelField() const { return m_typedModel; }
    HButton *applyModelButton() const { return m_apply; }
    HButton *refreshButton() const { return m_refresh; }
    SettingRow *endpointRow() const { return m_endpointRow; }
    HField *endpointField() const { return m_endpoint; }
    HButton *saveEndpointButton() const { return m_saveEndpoint; }

    // What the buttons do.
    void applyTypedModel();
    void chooseModel(const QString &model);
    void saveEndpoint();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    QPointer<ChatStore> m_chat;
    AIModelList *m_models;
    SettingsSection *m_section;
    QList<AIConnectionRow *> m_rows;
    SettingRow *m_modelRow;
    HDropdown *m_menu;
    HField *m_typedModel;
    HButton *m_apply;
    HButton *m_refresh;
    QWidget *m_endpointDivider;
    QWidget *m_endpointBlock;
    SettingRow *m_endpointRow;
    HField *m_endpoint;
    HButton *m_saveEndpoint;
    // The list is fetched from the first time the section is shown.
    bool m_shown = false;
};

} // namespace Orvane
