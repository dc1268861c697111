// The chat's AI connection: the choice, the keys and their tests, the model list.
#include "Chat/ChatStore.h"

#include "AI/AIError.h"
#include "AI/AISelection.h"
#include "AI/ReviewAIProvider.h"
#include "Secrets/Redactor.h"
#include "Support/Completion.h"

#include <QPointer>

namespace Orvane {

namespace {

// The provider's own words, shown as they stand rather than reworded from their phrases.
UserFacingError asWritten(const QString &title, const QString &text)
{
    return UserFacingError{title, text, QString(), std::nullopt};
}

} // namespace

void ChatStore::refreshKeys()
{
    std::map<AIProviderID, AIKeySource> sources;
    for (AIProviderID provider : AIProviderID::allCases()) {
        if (std::optional<AIKeySource> source = m_keys.source(provider))
            sources.emplace(provider, *source);
    }
    // Announced even when the sources read the same: a key saved over another of the same
    // source is news to the rows that show whether it works.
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

Completion<std::vector<AIModelCatalog::Model>> ChatStore::fetchModels(CancellationToken cancel) const
{
    // Everything the catalogue needs is copied here: the store may go while it runs.
    const AIChoice choice = m_choice;
    const AIKeyStore keys = m_keys;
    const std::optional<QString> endpoint = m_prefs.compatibleEndpoint();
    const std::optional<QString> codex = codexBinary();
    const std::shared_ptr<const AITransport> transport = m_transport;
    return Async::completionOf(AIModelCatalog::fetch(choice, keys, endpoint, codex, transport, std::move(cancel)));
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
    std::unique_ptr<ActionRunner> &runner = m_keyTests[provider];
    if (!runner)
        runner = std::make_unique<ActionRunner>(this, [this] { markChanged(); });
    // A test begun while another runs (a key saved over the one being tested) takes its mark:
    // the one before still reports, since its toast is posted by the test itself.
    runner->cancel();
    runner->run(
        [client = std::move(client), key = *key, provider](CancellationToken) -> QCoro::Task<> {
            QCoro::Task<> testing = runTest(client, key, provider);
            co_await testing;
        },
        [] {});
}

std::set<AIProviderID> ChatStore::testing() const
{
    std::set<AIProviderID> running;
    for (const auto &[provider, runner] : m_keyTests) {
        if (runner->busy())
            running.insert(provider);
    }
    return running;
}

QCoro::Task<> ChatStore::runTest(std::shared_ptr<AIProvider> provider, QString key, AIProviderID id)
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
}

void ChatStore::restoreChoice(bool evenWhileBusy)
{
    m_choiceLookup.run(
        ChoiceLookup{},
        // A copy of the preferences: the store may go while the lookup is awaited.
        [prefs = m_prefs](ChoiceLookup, CancellationToken) -> QCoro::Task<AISelection> {
            QCoro::Task<AISelection> looking = prefs.selectionAsync();
            co_return co_await looking;
        },
        [this, evenWhileBusy](AISelection selection) {
            // The tools' lookup has its final answer now: views that show whether Claude Code
            // is installed redraw, whatever the choice.
            markChanged();
            if (busy() && !evenWhileBusy)
                return;
            showChoice(selection.choice);
        });
}

} // namespace Orvane
