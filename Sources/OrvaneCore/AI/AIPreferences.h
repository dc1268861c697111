#pragma once

#include "AI/AIChoice.h"
#include "AI/AIKeyStore.h"
#include "AI/AISelection.h"
#include "Storage/UserDefaults.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

// Announces, inside this process, every save or removal of the active AI selection.
class AISelectionNotifier final : public QObject {
    Q_OBJECT

public:
    static AISelectionNotifier &shared();

signals:
    // Emitted on the saving thread; receivers elsewhere get it queued.
    void changed();

private:
    AISelectionNotifier() = default;
};

// The user's AI connection, the model per connection and the compatible provider's base URL,
// in the user defaults the application and the agent share. Holds no state: every call reads
// or writes the store.
class AIPreferences final {
public:
    explicit AIPreferences(std::shared_ptr<UserDefaults> defaults) : m_defaults(std::move(defaults))
    {
    }
    static AIPreferences standard() { return AIPreferences(UserDefaults::standard()); }

    // The name of AISelectionNotifier::changed.
    static QString changed() { return QStringLiteral("OrvaneGlobalAISelectionChanged"); }

    static QString activeSelectionKey() { return QStringLiteral("ai.activeSelection"); }
    static QString defaultProviderKey() { return QStringLiteral("ai.defaultProvider"); }
    static QString modelKey(const QString &rawValue)
    {
        return QStringLiteral("ai.model.") + rawValue;
    }
    static QString compatibleEndpointKey() { return QStringLiteral("ai.endpoint.compatible"); }

    // The stored active selection's choice, else the stored default provider.
    std::optional<AIChoice> defaultChoice() const;
    // Also saves a fresh active selection; none removes both.
    void setDefaultChoice(const std::optional<AIChoice> &choice) const;

    QString model(const AIChoice &choice) const;
    QString model(AIProviderID provider) const;
    void setModel(const QString &model, const AIChoice &choice) const;
    void setModel(const QString &model, AIProviderID provider) const;

    std::optional<QString> compatibleEndpoint() const;
    // Stored unchecked; see AISelection::validEndpoint.
    void setCompatibleEndpoint(const QString &url) const;

    // resolveSelection with the shared keys and the tools found here. While the login-shell
    // lookup of Claude Code runs, a new selection is answered but not saved, so an incomplete
    // view cannot stick.
    AISelection selection() const;
    // The same over explicit readers of the lookup's state and answer (`lookupFinished` is
    // asked first).
    AISelection selection(const std::function<bool()> &lookupFinished,
                          const std::function<std::optional<QString>()> &claudeBinary) const;
    // Waits for the tools' lookup first, without blocking the thread.
    QCoro::Task<AISelection> selectionAsync() const;
    // The stored active selection; else, saved with its model, the first of: the default choice,
    // Codex when found, Claude Code when found, the first provider with a key, Anthropic.
    AISelection resolveSelection(const AIKeyStore &keys, const std::optional<QString> &claudeBinary,
                                 const std::optional<QString> &codexBinary) const;

private:
    std::optional<AISelection> storedSelection() const;
    void saveSelection(const std::optional<AISelection> &selection) const;
    AISelection selectionFor(const AIChoice &choice) const;
    AISelection resolve(const AIKeyStore &keys, const std::optional<QString> &claudeBinary,
                        const std::optional<QString> &codexBinary, bool save) const;
    std::optional<QString> storedString(const QString &key) const;

    std::shared_ptr<UserDefaults> m_defaults;
};

} // namespace Orvane
