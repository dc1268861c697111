/*
 * Runs a listing check as a coroutine through the engine, and turns one finding into a chat draft.
 * A check takes its sender, locale and keyword text from the app state before its first
 * suspension, saves the keyword text if there is any, and then asks for the lint result. The
 * hand-off runs no check: it works from a result the caller already holds.
 */
#include "Listing/ListingLintLoader.h"

#include "Chat/ChatStore.h"
#include "Engine/EngineError.h"
#include "EngineAPI/ListingAPI.h"
#include "State/AppState.h"

namespace Orvane {

QCoro::Task<ListingLint> ListingLintLoader::load(QPointer<AppState> state, std::int64_t appID,
                                                 std::optional<EngineRequests::SenderRef> given)
{
    if (!state)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    // Settled before the first co_await, so the calls below don't reach through `state`, which can
    // be destroyed while the coroutine is suspended.
    const EngineRequests::SenderRef engine = given ? *given : state->requests().sender().ref();
    // The key of this check, read once at its start.
    const QString locale = ListingLint::localeForStorefront(state->navigation().storefront());
    const QString keywords = state->defaults()
                                 ->value(QStringLiteral("keywordField.") + QString::number(appID))
                                 .value_or(JSONValue())
                                 .stringOr(QString());
    // A missing or empty value skips the write, so the check doesn't overwrite the engine's
    // keyword text with nothing.
    if (!keywords.isEmpty()) {
        try {
            QCoro::Task<> saving = engine.write(ListingAPI::setKeywordField, {appID, keywords});
            co_await std::move(saving);
        } catch (...) {
            // The check runs with whatever keyword text the engine already has.
        }
        // The QPointer reads null if the state was destroyed during the write. This test sits
        // outside the try block, so its throw reaches the caller instead of being swallowed.
        if (!state)
            throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    }
    QCoro::Task<ListingLint> checking = engine.call(ListingAPI::lintListing, {appID, locale});
    co_return co_await std::move(checking);
}

QString ListingLintLoader::contextLabel(const QString &appName, const QString &locale,
                                        const QString &field)
{
    return QStringLiteral("Listing check · ") + appName + QStringLiteral(" · ") + locale +
           QStringLiteral(" · ") + ListingLint::fieldLabel(field);
}

void ListingLintLoader::fixWithAI(AppState &state, const SavedApp &app, const ListingLint &result,
                                  const ListingLint::Finding &finding)
{
    ChatStore *chat = ChatStore::of(state);
    if (chat) {
        const QString context = ListingLint::chatContext(finding, app.id, app.name, result.locale,
                                                         std::nullopt);
        // A new chat, so the next message starts a conversation (each step saves the store).
        chat->newChat();
        chat->setPendingContext(ChatStore::PendingContext{
            context, contextLabel(app.name, result.locale, finding.field)});
        chat->setComposerPrefill(ListingLint::chatPrompt(finding));
    }
    // Outside the test above: the route changes even when there is no chat store to fill.
    state.navigation().setRoute(Route::Chat);
}

} // namespace Orvane
