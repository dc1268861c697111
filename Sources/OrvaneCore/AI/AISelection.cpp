/*
 * Stores an AI selection as JSON, checks the compatible endpoint and turns the selection into a
 * provider that can be called. chatProvider reports a selection it cannot serve by throwing, while
 * completionProvider builds on it for most API providers and answers null instead. The endpoint
 * check works on the text as written, with QUrl used only for the general shape.
 */
#include "AI/AISelection.h"

#include "AI/AIError.h"
#include "AI/AIProviders.h"
#include "AI/NetworkTransport.h"
#include "AI/OpenRouterClient.h"
#include "AI/CommandLineReviewProviders.h"
#include "AI/ReviewAnalysisError.h"

#include <QUrl>

namespace Orvane {

JSONValue AISelection::encode() const
{
    JSONValue::Object members = {
        {QStringLiteral("choice"), choice.encode()},
        {QStringLiteral("model"), model},
    };
    // Without an endpoint the member is left out, and decode reads its absence back as none.
    if (endpoint)
        members[QStringLiteral("endpoint")] = *endpoint;
    return JSONValue(std::move(members));
}

AISelection AISelection::decode(const JSONValue &value)
{
    const std::optional<JSONValue> choice = value.find(QStringLiteral("choice"));
    const std::optional<JSONValue> model = value.find(QStringLiteral("model"));
    if (!choice || !model || !model->isString())
        throw AIDecodeError(QStringLiteral("A stored AI selection needs a choice and a model."));
    AISelection selection;
    selection.choice = AIChoice::decode(*choice);
    selection.model = *model->string();
    // An explicit null counts as absent; any other value that is not a string is refused.
    if (const std::optional<JSONValue> endpoint = value.find(QStringLiteral("endpoint"));
        endpoint && !endpoint->isNull()) {
        if (!endpoint->isString())
            throw AIDecodeError(QStringLiteral("A stored endpoint must be a URL."));
        selection.endpoint = endpoint->string();
    }
    return selection;
}

namespace {

// The authority as the text writes it (QUrl lowers hosts and rewrites address forms), or
// none when the text has no "scheme://".
std::optional<QStringView> writtenAuthority(const QString &text)
{
    const qsizetype start = text.indexOf(QLatin1String("://"));
    if (start < 0)
        return std::nullopt;
    const QStringView rest = QStringView(text).mid(start + 3);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#')
        ++end;
    return rest.left(end);
}

// The host of a written authority without its port; an IPv6 host keeps its brackets.
QStringView writtenHost(QStringView authority)
{
    // An IPv6 address contains colons itself, so the closing bracket marks its end: "[::1]:8080"
    // gives "[::1]". Without a closing bracket the whole authority comes back, which matches none
    // of the hosts allowed for http.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        return close < 0 ? authority : authority.left(close + 1);
    }
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    return colon < 0 ? authority : authority.left(colon);
}

} // namespace

// QUrl rejects malformed text first; the later checks read the raw text, because QUrl's normalised
// form would hide how the user wrote the scheme and host.
bool AISelection::validEndpoint(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return false;
    const std::optional<QStringView> authority = writtenAuthority(text);
    // Even an empty user name before "@" is refused.
    if (!authority || authority->contains(QLatin1Char('@')))
        return false;
    const QStringView scheme = QStringView(text).left(text.indexOf(QLatin1Char(':')));
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QStringView host = writtenHost(*authority);
    // Whole-host equality keeps names that merely begin like a local one out:
    // "localhost.example.com" and "127.1" both fail over http.
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
           host == QLatin1String("[::1]");
}

std::unique_ptr<AIProvider>
AISelection::chatProvider(const AIKeyStore &keys,
                          std::shared_ptr<const AITransport> transport) const
{
    const std::optional<AIProviderID> provider = choice.provider();
    if (!provider)
        throw ReviewAnalysisError::provider(
            QStringLiteral("This connection uses its account-backed CLI adapter."));
    const std::optional<QString> key = keys.key(*provider);
    // The key is looked up before the endpoint is checked, so a compatible selection lacking both
    // reports the missing key.
    if (!key)
        throw AIError::noKey(*provider);
    if (*provider != AIProviderID::Compatible)
        return AIProviders::make(*provider, *key, model, std::move(transport));
    // Preferences store the endpoint unchecked, so it is validated here, before a client that
    // would send the key to it exists.
    if (!endpoint || !validEndpoint(*endpoint))
        throw ReviewAnalysisError::provider(QString::fromUtf8(
            "Set a valid HTTPS compatible API base URL in Settings → AI (HTTP is allowed for "
            "localhost)."));
    return std::make_unique<OpenRouterClient>(*key, model, std::move(transport), QUrl(*endpoint),
                                              AIProviderID::Compatible);
}

std::unique_ptr<ReviewAIProvider>
AISelection::completionProvider(const AIKeyStore &keys, const std::optional<QString> &claudeBinary,
                                const std::optional<QString> &codexBinary) const
{
    switch (choice.kind()) {
    case AIChoice::Kind::Codex:
        // A null result means the selection cannot answer, so callers must test for it before use.
        if (!codexBinary)
            return nullptr;
        return std::make_unique<CodexCompletionProvider>(*codexBinary, model);
    case AIChoice::Kind::ClaudeCode:
        if (!claudeBinary)
            return nullptr;
        return std::make_unique<ClaudeCodeReviewProvider>(*claudeBinary, model);
    case AIChoice::Kind::API:
        break;
    }
    // Anthropic has its own review provider, which takes the key directly; the remaining API
    // providers are wrapped around their chat client below.
    if (choice.provider() == AIProviderID::Anthropic) {
        const std::optional<QString> key = keys.key(AIProviderID::Anthropic);
        if (!key)
            return nullptr;
        return std::make_unique<AnthropicReviewProvider>(*key, model);
    }
    try {
        return std::make_unique<ChatModelReviewProvider>(
            chatProvider(keys, std::make_shared<NetworkTransport>()));
    } catch (const OrvaneError &) {
        // A missing key or invalid endpoint, which chatProvider throws for, becomes null here.
        return nullptr;
    }
}

} // namespace Orvane
