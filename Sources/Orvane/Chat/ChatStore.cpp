// The chat's conversations and the composer's state, and their file, chats.json.
#include "Chat/ChatStore.h"

#include "AI/AISelection.h"
#include "AI/ClaudeCLI.h"
#include "AI/CodexCLI.h"
#include "AI/NetworkTransport.h"
#include "Secrets/IntegrationSecrets.h"
#include "Secrets/SecretStore.h"
#include "State/AppState.h"
#include "Storage/BackgroundWriter.h"
#include "Storage/StoredForm.h"
#include "Support/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>

namespace Orvane {

namespace {

// Far beyond any conversations kept: a larger file is taken for damaged, not read whole.
constexpr qint64 largestFileBytes = qint64(1024) * 1024 * 1024;

std::optional<JSONValue> readJSONFile(const QString &path)
{
    const RegularFile::Contents file = RegularFile::read(path, largestFileBytes, RegularFile::Links::Follow);
    if (!file.isRead())
        return std::nullopt;
    try {
        return JSONValue::parse(file.bytes);
    } catch (const JSONParseError &) {
        return std::nullopt;
    }
}

// Redacted, then written in one step. Gives the reason of a failure, none on success.
std::optional<QString> writeJSONFile(const QString &path, const JSONValue &document)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 could not be created.").arg(folder);
    const QByteArray bytes = IntegrationSecrets::redact(document).serialize();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

// Long enough to gather a typed word into one write, short enough that little is lost in a crash.
std::atomic<std::int64_t> &draftPauseMs()
{
    static std::atomic<std::int64_t> pause{500};
    return pause;
}

} // namespace

ChatStore::Tools ChatStore::Tools::installed()
{
    return Tools{[] { return ClaudeCLI::binary(); }, [] { return CodexCLI::binary(); }};
}

ChatStore::ChatStore(std::optional<AppWorkspace> workspace, AIPreferences prefs, AIKeyStore keys,
                     QObject *parent)
    : QObject(parent),
      m_workspace(std::move(workspace)),
      m_prefs(std::move(prefs)),
      m_keys(std::move(keys)),
      m_choice(m_prefs.defaultChoice().value_or(AIChoice::api(AIProviderID::Anthropic))),
      m_transport(std::make_shared<NetworkTransport>()),
      m_choiceLookup(this, [] {})
{
    migrateLegacyChats();
    load();
    refreshKeys();
    restoreChoice();
    connect(&AISelectionNotifier::shared(), &AISelectionNotifier::changed, this,
            [this] {
                refreshKeys();
                restoreChoice(true);
            },
            Qt::QueuedConnection);
    // A key whose save failed is gone again.
    connect(&SecretSaveFailures::shared(), &SecretSaveFailures::failed, this,
            [this] { refreshKeys(); }, Qt::QueuedConnection);
}

ChatStore::~ChatStore()
{
    // A turn still running stops asking the model; nothing of it lands any more.
    if (m_turnStop)
        m_turnStop->cancel();
    if (m_cliStop)
        m_cliStop->cancel();
    // The app's folder may go once its store has; nothing of it may be written after.
    flush();
}

void ChatStore::setDraftPause(std::chrono::milliseconds pause)
{
    draftPauseMs().store(pause.count());
}

std::chrono::milliseconds ChatStore::draftPause()
{
    return std::chrono::milliseconds(draftPauseMs().load());
}

void ChatStore::flush()
{
    if (const std::optional<QString> path = file())
        BackgroundWriter::shared().flush(*path);
}

void ChatStore::setDiscarded(bool discarded)
{
    m_discarded = discarded;
    // A write still waiting would make the erased folder again.
    if (discarded && file())
        BackgroundWriter::shared().cancel(*file());
}

ChatStore *ChatStore::of(AppState &state)
{
    if (auto *kept = dynamic_cast<ChatStore *>(state.chat()))
        return kept;
    ChatStore *store = nullptr;
    if (state.isDemo()) {
        AIKeyStore none;
        none.read = [](const QString &) -> std::optional<QByteArray> { return std::nullopt; };
        none.write = [](const QByteArray &, const QString &) {};
        none.remove = [](const QString &) {};
        none.environment = [] { return std::map<QString, QString>(); };
        store = new ChatStore(state.workspace(), AIPreferences(state.defaults()), std::move(none),
                              &state);
    } else {
        store = new ChatStore(state.workspace(), AIPreferences::standard(), AIKeyStore::shared(),
                              &state);
    }
    state.setChat(store);
    return store;
}

std::optional<QString> ChatStore::file() const
{
    if (!m_workspace)
        return std::nullopt;
    return m_workspace->directory() + QStringLiteral("/chats.json");
}

void ChatStore::markChanged(Changes what)
{
    const bool posted = bool(m_changes);
    m_changes |= what;
    if (posted)
        return;
    QMetaObject::invokeMethod(
        this, [this] { emit changed(std::exchange(m_changes, Changes())); }, Qt::QueuedConnection);
}

void ChatStore::setConversations(QList<Conversation> conversations)
{
    if (conversations == m_conversations)
        return;
    m_conversations = std::move(conversations);
    ++m_conversationsRevision;
    markChanged();
    persist();
}

void ChatStore::setCurrentID(std::optional<QUuid> id)
{
    if (id != m_currentID) {
        m_currentID = id;
        markChanged();
    }
    persist();
}

const Conversation *ChatStore::current() const
{
    if (!m_currentID)
        return nullptr;
    for (const Conversation &conversation : m_conversations) {
        if (conversation.id == *m_currentID)
            return &conversation;
    }
    return nullptr;
}

void ChatStore::setDraft(QString draft)
{
    // Called at every keystroke: an unchanged draft writes nothing, a changed one once typing
    // pauses.
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    markChanged(Change::Draft);
    persist(Write::AfterPause);
}

void ChatStore::setComposerPrefill(std::optional<QString> prefill)
{
    if (prefill != m_composerPrefill) {
        m_composerPrefill = std::move(prefill);
        markChanged();
    }
    persist();
}

void ChatStore::setPendingContext(std::optional<PendingContext> context)
{
    if (context != m_pendingContext) {
        m_pendingContext = std::move(context);
        markChanged();
    }
    persist();
}

void ChatStore::newChat()
{
    stop();
    setCurrentID(std::nullopt);
    showChoice(m_prefs.selection().choice);
    clearError();
    setPendingContext(std::nullopt);
}

void ChatStore::select(const QUuid &id)
{
    if (m_currentID == id)
        return;
    stop();
    const bool known = std::any_of(m_conversations.begin(), m_conversations.end(),
                                   [&](const Conversation &c) { return c.id == id; });
    // An id that names no conversation is no selection: the next message starts a new one
    // rather than going into a conversation nobody can see.
    setCurrentID(known ? std::optional<QUuid>(id) : std::nullopt);
    clearError();
    // The picker shows the connection chosen now, as a new chat would.
    restoreChoice();
}

void ChatStore::remove(const QUuid &id)
{
    if (m_currentID == id)
        newChat();
    QList<Conversation> kept = m_conversations;
    kept.removeIf([&](const Conversation &c) { return c.id == id; });
    setConversations(std::move(kept));
    persist();
}

Conversation *ChatStore::conversation(const QUuid &id)
{
    for (Conversation &candidate : m_conversations) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

void ChatStore::persist(Write when)
{
    if (m_loading || m_discarded || !m_workspace)
        return;
    // The state as it is now, in shared copies; the document is made and written on the writer's
    // thread, so that the GUI thread never waits on the file.
    const QString path = *file();
    const auto write = [path, appID = m_workspace->appID(),
                        conversations = m_conversations, draft = m_draft,
                        selected = m_currentID, prefill = m_composerPrefill,
                        context = m_pendingContext] {
        JSONValue::Array kept;
        for (const Conversation &conversation : conversations) {
            if (!conversation.messages.empty())
                kept.push_back(conversation.json());
        }
        JSONValue::Object document{{"appID", JSONValue(appID)},
                                   {"conversations", JSONValue(std::move(kept))},
                                   {"draft", draft}};
        if (selected)
            document.emplace("selectedChat", StoredForm::uuid(*selected));
        if (prefill)
            document.emplace("prefill", *prefill);
        if (context)
            document.emplace("context", JSONValue(JSONValue::Object{{"text", context->text},
                                                                    {"label", context->label}}));
        // A failed write is silent; the next save writes the whole state again.
        writeJSONFile(path, JSONValue(std::move(document)));
    };
    BackgroundWriter::shared().write(
        path, write,
        when == Write::AfterPause ? BackgroundWriter::When{draftPause(), true}
                                  : BackgroundWriter::When{});
}

void ChatStore::load()
{
    m_loading = true;
    const auto finish = qScopeGuard([this] { m_loading = false; });
    if (!m_workspace)
        return;
    const std::optional<JSONValue> document = readJSONFile(*file());
    if (!document || (*document)["appID"].intValue() != m_workspace->appID())
        return;

    // A secret registered since the file was written is hidden from what is shown, too.
    const JSONValue stored = IntegrationSecrets::redact((*document)["conversations"]);
    QList<Conversation> conversations;
    for (const JSONValue &element : stored.arrayValue()) {
        if (std::optional<Conversation> conversation = Conversation::fromJSON(element))
            conversations.append(std::move(*conversation));
    }
    std::stable_sort(conversations.begin(), conversations.end(),
                     [](const Conversation &a, const Conversation &b) {
                         return a.updated > b.updated;
                     });
    setConversations(std::move(conversations));

    std::optional<QUuid> selected;
    if (std::optional<QString> text = (*document)["selectedChat"].string())
        selected = StoredForm::uuidFrom(*text);
    setCurrentID(selected);
    if (!current())
        setCurrentID(std::nullopt);
    setDraft((*document)["draft"].string().value_or(QString()));
    setComposerPrefill((*document)["prefill"].string());
    const JSONValue context = (*document)["context"];
    if (context["text"].isString() && context["label"].isString())
        setPendingContext(PendingContext{*context["text"].string(), *context["label"].string()});
}

void ChatStore::migrateLegacyChats()
{
    // Another store of this workspace may still have its last change on the way.
    if (m_workspace)
        flush();
    if (!m_workspace || QFileInfo::exists(*file())
        || QFileInfo::exists(m_workspace->removedMarker()))
        return;
    const std::optional<JSONValue> legacy =
        readJSONFile(m_workspace->root() + QStringLiteral("/chats.json"));
    if (!legacy || !legacy->isArray())
        return;
    JSONValue::Array kept;
    for (const JSONValue &element : legacy->arrayValue()) {
        if (element["appID"].intValue() != m_workspace->appID())
            continue;
        if (std::optional<Conversation> conversation = Conversation::fromJSON(element))
            kept.push_back(conversation->json());
    }
    if (kept.empty())
        return;
    const JSONValue document(JSONValue::Object{{"appID", JSONValue(m_workspace->appID())},
                                               {"conversations", JSONValue(std::move(kept))}});
    if (std::optional<QString> failure = writeJSONFile(*file(), document)) {
        m_error = QStringLiteral("Could not migrate this app's chats: ") + *failure;
        m_errorOpensSettings = false;
    }
}

} // namespace Orvane
