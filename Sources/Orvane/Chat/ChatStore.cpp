#include "Chat/ChatStore.h"

#include "State/AppState.h"

#include "AI/AIError.h"
#include "AI/AISelection.h"
#include "AI/ClaudeCLI.h"
#include "AI/CodexCLI.h"
#include "AI/NetworkTransport.h"
#include "AI/ReviewAIProvider.h"
#include "Secrets/IntegrationSecrets.h"
#include "Secrets/Redactor.h"
#include "Storage/StoredForm.h"
#include "Support/Completion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>

namespace Orvane {

namespace {

std::optional<JSONValue> readJSONFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        return JSONValue::parse(file.readAll());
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

// The provider's own words, shown as they stand rather than reworded from their phrases.
UserFacingError asWritten(const QString &title, const QString &text)
{
    return UserFacingError{title, text, QString(), std::nullopt};
}

} // namespace

ChatToasts &ChatToasts::shared()
{
    static ChatToasts *relay = new ChatToasts;
    return *relay;
}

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
      m_transport(std::make_shared<NetworkTransport>())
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
}

ChatStore::~ChatStore() = default;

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

void ChatStore::markChanged()
{
    if (m_changePosted)
        return;
    m_changePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePosted = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

void ChatStore::setConversations(QList<Conversation> conversations)
{
    if (conversations == m_conversations)
        return;
    m_conversations = std::move(conversations);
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

std::optional<Conversation> ChatStore::current() const
{
    if (!m_currentID)
        return std::nullopt;
    for (const Conversation &conversation : m_conversations) {
        if (conversation.id == *m_currentID)
            return conversation;
    }
    return std::nullopt;
}

void ChatStore::setDraft(QString draft)
{
    if (draft != m_draft) {
        m_draft = std::move(draft);
        markChanged();
    }
    persist();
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

void ChatStore::refreshKeys()
{
    std::map<AIProviderID, AIKeySource> sources;
    for (AIProviderID provider : AIProviderID::allCases()) {
        if (std::optional<AIKeySource> source = m_keys.source(provider))
            sources.emplace(provider, *source);
    }
    if (sources == m_keySources)
        return;
    m_keySources = std::move(sources);
    markChanged();
}

void ChatStore::showChoice(const AIChoice &choice)
{
    if (choice == m_choice)
        return;
    m_choice = choice;
    markChanged();
}

bool ChatStore::ready() const
{
    const std::optional<QString> claude = cliBinary();
    const std::optional<QString> codex = codexBinary();
    const AISelection selection = m_prefs.resolveSelection(m_keys, claude, codex);
    return selection.completionProvider(m_keys, claude, codex) != nullptr;
}

QList<AIChoice> ChatStore::choices()
{
    QList<AIChoice> all{AIChoice::codex(), AIChoice::claudeCode()};
    for (AIProviderID provider : AIProviderID::allCases())
        all.append(AIChoice::api(provider));
    return all;
}

void ChatStore::setChoice(const AIChoice &choice)
{
    showChoice(choice);
    m_prefs.setDefaultChoice(choice);
    clearError();
}

void ChatStore::clearError()
{
    if (!m_error && !m_errorOpensSettings)
        return;
    m_error.reset();
    m_errorOpensSettings = false;
    markChanged();
}

QCoro::Task<std::vector<AIModelCatalog::Model>> ChatStore::fetchModels(CancellationToken cancel) const
{
    // Everything the catalogue needs is copied here: the store may go while it runs.
    const AIChoice choice = m_choice;
    const AIKeyStore keys = m_keys;
    const std::optional<QString> endpoint = m_prefs.compatibleEndpoint();
    const std::optional<QString> codex = codexBinary();
    const std::shared_ptr<const AITransport> transport = m_transport;
    return AIModelCatalog::fetch(choice, keys, endpoint, codex, transport, std::move(cancel));
}

void ChatStore::test(AIProviderID provider)
{
    const std::optional<QString> key = m_keys.key(provider);
    if (!key) {
        const QString text = AIError::noKey(provider).description();
        ChatToasts::shared().post({ChatToast::Kind::Error, text, asWritten(QStringLiteral("No API key"), text)});
        return;
    }
    AISelection selection;
    selection.choice = AIChoice::api(provider);
    selection.model = m_prefs.model(provider);
    if (provider == AIProviderID::Compatible)
        selection.endpoint = m_prefs.compatibleEndpoint();
    std::shared_ptr<AIProvider> client;
    try {
        client = selection.chatProvider(m_keys, m_transport);
    } catch (const std::exception &failure) {
        ChatToasts::shared().post(
            {ChatToast::Kind::Error, UserFacingError::describe(failure), UserFacingError::from(failure)});
        return;
    }
    m_testing.insert(provider);
    markChanged();
    Async::detach(runTest(QPointer<ChatStore>(this), std::move(client), *key, provider));
}

QCoro::Task<> ChatStore::runTest(QPointer<ChatStore> store, std::shared_ptr<AIProvider> provider,
                                 QString key, AIProviderID id)
{
    ChatToast toast;
    try {
        QCoro::Task<QString> testing = provider->test();
        const QString text = co_await testing;
        toast = {ChatToast::Kind::Success, id.displayName() + QStringLiteral(": ") + text, {}};
    } catch (const std::exception &failure) {
        const QString text = Redactor::redact(UserFacingError::describe(failure), key);
        toast = {ChatToast::Kind::Error, text, asWritten(QStringLiteral("Key test failed"), text)};
    } catch (...) {
        const QString text = UserFacingError::describe(std::current_exception());
        toast = {ChatToast::Kind::Error, text, asWritten(QStringLiteral("Key test failed"), text)};
    }
    ChatToasts::shared().post(toast);
    if (!store)
        co_return;
    // Two tests of one provider may overlap; the first to end clears the mark.
    if (store->m_testing.erase(id) > 0)
        store->markChanged();
}

void ChatStore::restoreChoice(bool evenWhileBusy)
{
    Async::detach(resolveChoice(++m_choiceGeneration, evenWhileBusy));
}

QCoro::Task<> ChatStore::resolveChoice(std::uint64_t generation, bool evenWhileBusy)
{
    QPointer<ChatStore> self(this);
    // A copy in this frame: the store may go while the lookup is awaited.
    const AIPreferences prefs = m_prefs;
    const AISelection selection = co_await prefs.selectionAsync();
    if (!self || generation != self->m_choiceGeneration)
        co_return;
    // The tools' lookup has its final answer now: views that show whether Claude Code is
    // installed redraw, whatever the choice.
    self->markChanged();
    if (self->m_busy && !evenWhileBusy)
        co_return;
    self->showChoice(selection.choice);
}

void ChatStore::stop()
{
    // Turns arrive with the chat engine; with none running there is nothing to end.
    if (!m_busy)
        return;
    m_busy = false;
    markChanged();
}

void ChatStore::newChat()
{
    stop();
    setCurrentID(std::nullopt);
    showChoice(m_prefs.selection().choice);
    clearError();
    setPendingContext(std::nullopt);
}

void ChatStore::persist()
{
    if (m_loading || m_discarded || !m_workspace)
        return;
    JSONValue::Array conversations;
    for (const Conversation &conversation : m_conversations) {
        if (!conversation.messages.empty())
            conversations.push_back(conversation.json());
    }
    JSONValue::Object document{{"appID", JSONValue(m_workspace->appID())},
                               {"conversations", JSONValue(std::move(conversations))},
                               {"draft", m_draft}};
    if (m_currentID)
        document.emplace("selectedChat", StoredForm::uuid(*m_currentID));
    if (m_composerPrefill)
        document.emplace("prefill", *m_composerPrefill);
    if (m_pendingContext)
        document.emplace("context", JSONValue(JSONValue::Object{
                                        {"text", m_pendingContext->text},
                                        {"label", m_pendingContext->label}}));
    // A failed write is silent; the next save writes the whole state again.
    writeJSONFile(*file(), JSONValue(std::move(document)));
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
