#pragma once

#include "AI/AIChoice.h"
#include "AI/AIKeyStore.h"
#include "AI/AIPreferences.h"
#include "Chat/Conversation.h"
#include "State/ChatSession.h"
#include "Storage/AppWorkspace.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>

namespace Orvane {

// The chat of one application state: the workspace's conversations with the composer's draft,
// selection, prefill and pending context, kept in the workspace's chats.json (a store without
// a workspace keeps nothing on disk), and the AI connection the chat uses. Main thread only;
// `changed` is emitted once per event-loop turn after the state really changed.
class AppState;

class ChatStore final : public QObject, public ChatSession {
    Q_OBJECT

public:
    // Context that the next sent message carries, with the label the composer shows.
    struct PendingContext {
        QString text;
        QString label;
        bool operator==(const PendingContext &) const = default;
    };

    ChatStore(std::optional<AppWorkspace> workspace, AIPreferences prefs, AIKeyStore keys,
              QObject *parent = nullptr);
    ~ChatStore() override;

    // The state's chat, made on first use and owned by the state: the tour's has no keys and
    // keeps its preferences in the state's own defaults.
    static ChatStore *of(AppState &state);

    const std::optional<AppWorkspace> &workspace() const { return m_workspace; }
    // <workspace folder>/chats.json; none without a workspace.
    std::optional<QString> file() const;
    const AIPreferences &prefs() const { return m_prefs; }
    const AIKeyStore &keys() const { return m_keys; }

    // Newest first after loading; a new conversation goes to the front.
    const QList<Conversation> &conversations() const { return m_conversations; }
    void setConversations(QList<Conversation> conversations);
    const std::optional<QUuid> &currentID() const { return m_currentID; }
    void setCurrentID(std::optional<QUuid> id);
    std::optional<Conversation> current() const;
    const QString &draft() const { return m_draft; }
    void setDraft(QString draft);
    const std::optional<QString> &composerPrefill() const { return m_composerPrefill; }
    void setComposerPrefill(std::optional<QString> prefill);
    const std::optional<PendingContext> &pendingContext() const { return m_pendingContext; }
    void setPendingContext(std::optional<PendingContext> context);

    const std::optional<QString> &error() const { return m_error; }
    bool errorOpensSettings() const { return m_errorOpensSettings; }
    bool busy() const { return m_busy; }

    // The providers that have a key, with where it comes from, as of the last refreshKeys().
    const std::map<AIProviderID, AIKeySource> &keySources() const { return m_keySources; }
    void refreshKeys() override;
    // The connection the chat uses and shows.
    const AIChoice &choice() const { return m_choice; }
    // Takes the choice of the resolved AI selection, once the command-line tools' lookup has
    // answered (a lookup still running would resolve without Claude Code). The latest request
    // wins; `evenWhileBusy` lets a preference change through during a turn.
    void restoreChoice(bool evenWhileBusy = false) override;

    // Set when the app is being removed: from then on nothing is written, so the erased folder
    // is not made again.
    bool discarded() const { return m_discarded; }
    void setDiscarded(bool discarded) override { m_discarded = discarded; }
    // Stops the running turn, if any.
    void stop() override;
    // Starts over: the next message sent opens a new conversation, with the chosen AI
    // connection and no pending context. The draft, the prefill and the conversations stay.
    void newChat();

signals:
    void changed();

private:
    void persist();
    void load();
    void migrateLegacyChats();
    void setChoice(const AIChoice &choice);
    void markChanged();
    QCoro::Task<> resolveChoice(std::uint64_t generation, bool evenWhileBusy);

    std::optional<AppWorkspace> m_workspace;
    AIPreferences m_prefs;
    AIKeyStore m_keys;
    QList<Conversation> m_conversations;
    std::optional<QUuid> m_currentID;
    QString m_draft;
    std::optional<QString> m_composerPrefill;
    std::optional<PendingContext> m_pendingContext;
    std::optional<QString> m_error;
    bool m_errorOpensSettings = false;
    bool m_busy = false;
    std::map<AIProviderID, AIKeySource> m_keySources;
    AIChoice m_choice;
    std::uint64_t m_choiceGeneration = 0;
    bool m_loading = false;
    bool m_discarded = false;
    bool m_changePosted = false;
};

} // namespace Orvane
