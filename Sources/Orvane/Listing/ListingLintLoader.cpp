#include "Listing/ListingLintLoader.h"

#include "Chat/ChatStore.h"
#include "Engine/EngineError.h"
#include "State/AppState.h"

namespace Orvane {

QCoro::Task<ListingLint> ListingLintLoader::load(QPointer<AppState> state, std::int64_t appID)
{
    if (!state)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    const QString app = QString::number(appID);
    // The key of this check, read once at its start.
    const QString locale = ListingLint::localeForStorefront(state->storefront());
    const QString keywords =
        state->defaults()->value(QStringLiteral("keywordField.") + app).value_or(JSONValue()).stringOr(QString());
    if (!keywords.isEmpty()) {
        const QString tool = QStringLiteral("set_keyword_field");
        JSONValue::Object arguments{{QStringLiteral("app_id"), JSONValue(app)},
                                    {QStringLiteral("value"), JSONValue(keywords)}};
        try {
            QCoro::Task<JSONValue> saving = state->call(tool, std::move(arguments));
            co_await std::move(saving);
        } catch (...) {
            // The check runs with whatever keyword text the engine already has.
        }
        if (!state)
            throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    }
    const QString tool = QStringLiteral("lint_listing");
    JSONValue::Object arguments{{QStringLiteral("app_id"), JSONValue(app)},
                                {QStringLiteral("locale"), JSONValue(locale)}};
    QCoro::Task<JSONValue> checking = state->call(tool, std::move(arguments));
    const JSONValue answer = co_await std::move(checking);
    std::optional<ListingLint> lint = ListingLint::decode(answer);
    if (!lint)
        throw EngineError::protocolError(QStringLiteral("lint_listing returned no score"));
    co_return std::move(*lint);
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
    ChatStore *chat = state.chat();
    if (chat) {
        const QString context = ListingLint::chatContext(finding, app.id, app.name, result.locale,
                                                         std::nullopt);
        // A new chat, so the next message starts a conversation (each step saves the store).
        chat->newChat();
        chat->setPendingContext(ChatStore::PendingContext{
            context, contextLabel(app.name, result.locale, finding.field)});
        chat->setComposerPrefill(ListingLint::chatPrompt(finding));
    }
    state.setRoute(Route::Chat);
}

} // namespace Orvane
