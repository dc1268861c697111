#pragma once

#include "AI/AIChoice.h"
#include "AI/AIKeyStore.h"
#include "AI/AISelection.h"
#include "Storage/UserDefaults.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Orvane {

// Announces, inside this process, every save or removal of the active AI selection.
class AISelectionNotifier final : public QObject {
    Q_OBJECT

public:
    static AISelectionNotifier &shared();

signals:
    // Emitted on the thread that saved; receivers on other threads get it queued.
    void changed();

private:
    AISelectionNotifier() = default;
};

// The one global AI connection the user picks, with the model chosen per connection and the
// compatible provider's base URL, kept in the user defaults the application and the agent
// share. Holds no state of its own: every call reads or writes the store.
//
//     AIPreferences prefs(UserDefaults::standard());
//     AISelection active = prefs.selection();
//     prefs.setDefaultChoice(AIChoice::codex());   // saves a fresh active selection
class AIPreferences final {
public:
    explicit AIPreferences(std::shared_ptr<UserDefaults> defaults) : m_defaults(std::move(defaults))
    {
    }
    static AIPreferences standard() { return AIPreferences(UserDefaults::standard()); }

    // The name of the selection-changed announcement (AISelectionNotifier::changed).
    static QString changed() { return QStringLiteral("OrvaneGlobalAISelectionChanged"); }

    static QString activeSelectionKey() { return QStringLiteral("ai.activeSelection"); }
    static QString defaultProviderKey() { return QStringLiteral("ai.defaultProvider"); }
    static QString modelKey(const QString &rawValue)
    {
        return QStringLiteral("ai.model.") + rawValue;
    }
    static QString compatibleEndpointKey() { return QStringLiteral("ai.endpoint.compatible"); }

    // The choice of the stored active selection, else the stored default provider.
    std::optional<AIChoice> defaultChoice() const;
    // Stores the choice and saves a fresh active selection for it; none removes both.
    void setDefaultChoice(const std::optional<AIChoice> &choice) const;

    QString model(const AIChoice &choice) const;
    QString model(AIProviderID provider) const;
    void setModel(const QString &model, const AIChoice &choice) const;
    void setModel(const QString &model, AIProviderID provider) const;

    std::optional<QString> compatibleEndpoint() const;
    // Stored as given; checking it with AISelection::validEndpoint is the caller's business.
    void setCompatibleEndpoint(const QString &url) const;

    // resolveSelection with the shared key store and the tools found on this computer. While
    // the login-shell lookup of Claude Code is still running, a newly resolved selection is
    // answered but not saved, so it cannot stick with an incomplete view.
    AISelection selection() const;
    // `selection` after waiting for the tools' lookup, without blocking the thread.
    QCoro::Task<AISelection> selectionAsync() const;
    // The stored active selection unchanged; else the default choice, Codex when found, Claude
    // Code when found, the first provider with a key, or Anthropic, with its model, saved.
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
