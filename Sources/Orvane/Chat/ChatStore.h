#pragma once

#include "AI/AIChoice.h"
#include "AI/AIKeyStore.h"
#include "AI/AIModelCatalog.h"
#include "AI/AIPreferences.h"
#include "AI/AIProvider.h"
#include "AI/AITransport.h"
#include "AI/ClaudeCLI.h"
#include "AI/ClaudeClient.h"
#include "AI/CodexCLI.h"
#include "Chat/ChatToasts.h"
#include "Chat/Conversation.h"
#include "Errors/UserFacingError.h"
#include "State/ActionRunner.h"
#include "State/ChatSession.h"
#include "State/ScreenLoader.h"
#include "Storage/AppWorkspace.h"
#include "Engine/EngineClient.h"
#include "Support/CancellationToken.h"

#include <QCoroTask>
#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace Orvane {

class AppState;
class EngineRequests;

// The chat of one application state: the workspace's conversations with the composer's draft,
// selection, prefill and pending context, kept in the workspace's chats.json (a store without
// a workspace keeps nothing on disk), and the AI connection the chat uses. Main thread only;
// `changed` is emitted once per event-loop turn after the state really changed, with what
// changed in that turn.
class ChatStore final : public QObject, public ChatSession {
    Q_OBJECT

public:
    // What a change covers, so that a view redraws only the part that shows it.
    enum class Change : unsigned {
        // The composer's draft: nothing else shows it.
        Draft = 0x1,
        // Anything else: the conversations and the selection, the running turn, the error
        // line, the connection, the prefill and the pending context.
        Chat = 0x2,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    // Context that the next sent message carries, with the label the composer shows.
    struct PendingContext {
        QString text;
        QString label;
        bool operator==(const PendingContext &) const = default;
    };

    // Where the command-line tools are, asked afresh on every use.
    struct Tools {
        std::function<std::optional<QString>()> claude;
        std::function<std::optional<QString>()> codex;
        // The agent the tools start as their MCP server; unset: the one beside this program.
        std::function<std::optional<QString>()> agent;
        // The tools as this process found them.
        static Tools installed();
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
    // The selected conversation, none without one; good until the conversations change.
    const Conversation *current() const;
    // Counts the times the conversations were set anew. While it stays, the messages of a
    // conversation only grow at their end or have their last one replaced (a command-line
    // tool's answer joins its blocks), so a view can keep what it made of the earlier ones.
    std::uint64_t conversationsRevision() const { return m_conversationsRevision; }
    const QString &draft() const { return m_draft; }
    // Written once typing pauses for `draftPause`, and only when it changed.
    void setDraft(QString draft);
    static void setDraftPause(std::chrono::milliseconds pause);
    static std::chrono::milliseconds draftPause();
    const std::optional<QString> &composerPrefill() const { return m_composerPrefill; }
    void setComposerPrefill(std::optional<QString> prefill);
    const std::optional<PendingContext> &pendingContext() const { return m_pendingContext; }
    void setPendingContext(std::optional<PendingContext> context);

    const std::optional<QString> &error() const { return m_error; }
    bool errorOpensSettings() const { return m_errorOpensSettings; }
    // While a turn runs, in the app or through a command-line tool.
    bool busy() const { return m_turns.busy() || m_cliTurns.busy(); }

    // The providers that have a key, with where it comes from, as of the last refreshKeys().
    const std::map<AIProviderID, AIKeySource> &keySources() const { return m_keySources; }
    void refreshKeys() override;
    // The connection the chat uses and shows.
    const AIChoice &choice() const { return m_choice; }
    // Whether the provider has a key, as of the last refreshKeys().
    bool connected(AIProviderID provider) const { return m_keySources.count(provider) > 0; }
    // Whether the current selection can answer at all: its tool was found, or its key (and,
    // for the compatible endpoint, a valid base URL) is there. Worked out on every call.
    bool ready() const;
    // The connections the settings offer, in their order, whatever is installed.
    static QList<AIChoice> choices();
    // Makes the connection the active one for the whole application and clears the error line.
    void setChoice(const AIChoice &choice);
    // Clears the chat's error line and its offer to open the settings.
    void clearError();
    // Tells the views that follow the store to redraw (after a write through the preferences,
    // which the store does not watch itself).
    void announceChange() { markChanged(); }

    std::optional<QString> cliBinary() const { return m_tools.claude ? m_tools.claude() : std::nullopt; }
    std::optional<QString> codexBinary() const { return m_tools.codex ? m_tools.codex() : std::nullopt; }
    std::optional<QString> agentHelper() const;
    // Tests hand the store their own tools and an HTTP layer that reaches a local server.
    void setTools(Tools tools) { m_tools = std::move(tools); }
    void setTransport(std::shared_ptr<const AITransport> transport) { m_transport = std::move(transport); }

    // The providers whose key test is running.
    std::set<AIProviderID> testing() const;
    // Tests the provider's stored or environment key; the outcome arrives as a toast. A key
    // missing, or a provider that cannot be built, is reported at once and starts no request.
    // A test of a provider already being tested takes the mark over; both report.
    void test(AIProviderID provider);
    // The live model list of the active choice. Ends with what the catalogue throws; nothing of
    // the store changes either way.
    Completion<std::vector<AIModelCatalog::Model>> fetchModels(CancellationToken cancel = {}) const;

    // Takes the choice of the resolved AI selection, once the command-line tools' lookup has
    // answered (a lookup still running would resolve without Claude Code). The latest request
    // wins; `evenWhileBusy` lets a preference change through during a turn.
    void restoreChoice(bool evenWhileBusy = false) override;
    // A restoreChoice() lookup has not answered yet; its answer is a change of the chat.
    bool restoringChoice() const { return m_choiceLookup.loading(); }

    // Set when the app is being removed: from then on nothing is written, so the erased folder
    // is not made again.
    bool discarded() const { return m_discarded; }
    // Also forgets a write still waiting.
    void setDiscarded(bool discarded) override;
    // Every change is written soon after on the shared background writer; this writes what
    // waits now and returns once it is on disk.
    void flush();
    // Stops the running turn, if any.
    void stop() override;
    // Starts over: the next message sent opens a new conversation, with the chosen AI
    // connection and no pending context. The draft, the prefill and the conversations stay.
    void newChat();

    // MARK: Turns

    // The answer being produced, its blocks not yet appended.
    const JSONValue::Array &live() const { return m_live; }
    // Ids of the tool calls now running.
    const std::set<QString> &runningTools() const { return m_runningTools; }
    // A passing progress line (a rate-limit retry).
    const std::optional<QString> &status() const { return m_status; }

    // Checks and records the message in the selected conversation (or a new one, also when the
    // selection names no conversation) and runs a turn with the global AI connection. Does
    // nothing for an empty message, while a turn runs, or for a state of another workspace;
    // a message the connection cannot take is refused with an error and nothing recorded.
    void send(const QString &text, AppState &state);
    // Selects a conversation; an id that names none clears the selection.
    void select(const QUuid &id);
    void remove(const QUuid &id);
    // Sends again the request that stopped because App Store Connect was not connected.
    void retryBlockedRequest(AppState &state);

    struct BlockedRequest {
        QString text;
        std::optional<PendingContext> context;
        bool operator==(const BlockedRequest &) const = default;
    };
    // The last typed request when a tool result after it ended the turn for a missing App Store
    // Connect connection (or asked to open its settings).
    static std::optional<BlockedRequest> blockedRequest(const JSONValue::Array &messages);
    // The first line of the text, at most 48 characters with an ellipsis.
    static QString title(const QString &text);
    // The model's standing instructions and where the user is in the app, as two texts.
    static QStringList systemPrompt(const AppState &state, const QString &backgroundStatus,
                                    const QDate &today, const QLocale &locale = QLocale());
    // Model requests one turn makes at most.
    static constexpr int stepLimit = 25;
    // {"type": "tool_result", ...} as the loop records it.
    static JSONValue makeResult(const QString &id, const QString &text, bool isError);
    // The Claude Code tool's failure texts as the user reads them.
    static QString friendlyCLIError(const QString &text);
    // One tool call of the model as its result block: refused (an approval tool, input that
    // did not parse, no engine) or run through `engine`. `ended(id)`, if set, is told as the
    // call ends.
    static QCoro::Task<JSONValue> runTool(std::function<void(const QString &)> ended,
                                          QPointer<EngineRequests> engine, JSONValue call,
                                          std::optional<QString> invalid, CancellationToken cancel);

signals:
    void changed(ChatStore::Changes what);

private:
    enum class Write { Soon, AfterPause };
    void persist(Write when = Write::Soon);
    void load();
    void migrateLegacyChats();
    void showChoice(const AIChoice &choice);
    void markChanged(Changes what = Change::Chat);
    // Posts the outcome of a key test, whether or not the store is still there.
    static QCoro::Task<> runTest(std::shared_ptr<AIProvider> provider, QString key, AIProviderID id);
    void append(JSONValue message);
    void appendDisconnectedNotice();
    void handle(const AIEvent &event);

    // What a running in-app turn tells the store as it goes, applied in the order told: the
    // streamed answer or a retry, a message for the turn's conversation, calls that started,
    // a call that ended.
    struct TurnMessage {
        JSONValue message;
    };
    struct ToolsRunning {
        std::vector<QString> ids;
    };
    struct ToolEnded {
        QString id;
    };
    using TurnReport = std::variant<AIEvent, TurnMessage, ToolsRunning, ToolEnded>;
    // How a turn ended: the error line it leaves, if any, and the engine's tools as it read them.
    struct TurnEnd {
        std::optional<QString> error;
        bool opensSettings = false;
        std::optional<std::vector<AITool>> tools;
    };
    // What a turn starts from, taken at the send.
    struct TurnInputs {
        std::shared_ptr<AIProvider> provider;
        QPointer<AppState> state;
        JSONValue::Array messages;
        std::optional<std::vector<AITool>> tools;
    };
    // The loop itself: it touches nothing of the store, and ends soon after `stop` with what
    // was recorded so far and its open calls closed.
    static QCoro::Task<TurnEnd> runTurn(TurnInputs inputs, CancellationToken stop,
                                        ActionProgress<TurnReport> progress);
    static QCoro::Task<std::vector<AITool>> toolDefinitions(QPointer<EngineRequests> engine);
    void applyTurn(TurnReport report);
    void endTurn(TurnEnd end);
    // Command-line turns: the tool runs the loop, its events are folded in here.
    void runCLI(QString prompt, QString model, QPointer<AppState> state);
    void runCodex(QString prompt, QString model, QPointer<AppState> state, bool allowSessionRecovery);
    // How a command-line turn's tool is started and stopped; the runner lives with the turn.
    struct CommandLineLaunch {
        QPointer<AppState> state;
        std::function<QCoro::Task<>(QString system, ClaudeCLI::LineHandler, ClaudeCLI::ExitHandler)> start;
        std::function<void()> stop;
    };
    // How it ended: stopped (or its state gone) before the tool started, the tool failing to
    // start, or the tool's exit with its status and error tail.
    struct CommandLineEnd {
        std::optional<QString> startFailure;
        std::optional<std::pair<int, QString>> exit;
    };
    // The turn as an action: the background status and system prompt, then the tool, whose
    // event lines are its reports; it ends with the tool's exit.
    static QCoro::Task<CommandLineEnd> runCommandLine(CommandLineLaunch launch, CancellationToken stop,
                                                      ActionProgress<JSONValue> progress);
    void startCommandLine(CommandLineLaunch launch, std::function<void(const JSONValue &)> onEvent,
                          std::function<void(CommandLineEnd)> onEnd);
    void handleCLI(const JSONValue &event, const QUuid &conversation);
    void cliExited(int status, const QString &errorText);
    void handleCodex(const JSONValue &event, const QUuid &conversation);
    void codexExited(int status, const QString &errorText, const QUuid &conversation,
                     bool allowSessionRecovery, std::optional<QString> session, QString prompt,
                     QPointer<AppState> state, std::optional<QString> model);
    void finishCLI(std::optional<QString> error = std::nullopt);
    Conversation *conversation(const QUuid &id);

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
    std::map<AIProviderID, AIKeySource> m_keySources;
    AIChoice m_choice;
    Tools m_tools = Tools::installed();
    std::shared_ptr<const AITransport> m_transport;
    // Each provider's key test, run as an action of the connection (its busy is the mark).
    std::map<AIProviderID, std::unique_ptr<ActionRunner>> m_keyTests;
    // The resolved selection's lookup: the newest request wins, an older one that answers late
    // is dropped. Its loading and error show nowhere: the choice is what it brings.
    struct ChoiceLookup {
        bool operator==(const ChoiceLookup &) const = default;
    };
    ScreenLoader<ChoiceLookup> m_choiceLookup;
    bool m_loading = false;
    bool m_discarded = false;
    // What changed since the last change signal; a signal is on its way while it is not empty.
    Changes m_changes;
    std::uint64_t m_conversationsRevision = 0;
    JSONValue::Array m_live;
    std::set<QString> m_runningTools;
    std::optional<QString> m_status;
    std::optional<std::vector<AITool>> m_toolCache;
    // The in-app turn: one at a time; the user's stop goes through its own token so that the
    // turn still lands what it recorded and closes its open calls.
    ActionRunner m_turns{this, [this] { markChanged(); }};
    std::optional<CancellationToken> m_turnStop;
    // The conversation the running in-app turn writes to, whichever is selected meanwhile.
    QUuid m_turnConversation;
    // The command-line turn: one at a time; a stopped or finished run's late events and exit
    // land nowhere. Its stop token stops the tool; it is dropped once the turn has finished.
    ActionRunner m_cliTurns{this, [this] { markChanged(); }};
    std::optional<CancellationToken> m_cliStop;
    bool m_codexTurn = false;
    ClaudeClient::Accumulator m_cliAccumulator;
    bool m_cliGotResult = false;
    bool m_cliCancelled = false;
    // A model Codex refused: from then on its turns run without a model option.
    std::optional<QString> m_codexRejectedModel;
    std::optional<QString> m_codexResumeSession;
    std::optional<QString> m_codexSessionError;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ChatStore::Changes)

} // namespace Orvane
