#include "AI/AIEndpoints.h"

#include <QMutex>

#include <map>

namespace Orvane {

namespace {

QMutex &overrideLock()
{
    static QMutex lock;
    return lock;
}

std::map<int, QUrl> &overrides()
{
    static std::map<int, QUrl> table;
    return table;
}

} // namespace

namespace AIEndpoints {

QUrl productionBase(AIProviderID provider)
{
    switch (provider) {
    case AIProviderID::Anthropic: return QUrl(QStringLiteral("https://api.anthropic.com"));
    case AIProviderID::OpenAI: return QUrl(QStringLiteral("https://api.openai.com/v1"));
    case AIProviderID::Gemini:
        return QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
    case AIProviderID::OpenRouter: return QUrl(QStringLiteral("https://openrouter.ai/api/v1"));
    case AIProviderID::Compatible: return QUrl();
    }
    return QUrl();
}

QUrl base(AIProviderID provider)
{
    {
        const QMutexLocker locker(&overrideLock());
        const auto found = overrides().find(int(AIProviderID::Value(provider)));
        if (found != overrides().end())
            return found->second;
    }
    return productionBase(provider);
}

void setOverride(AIProviderID provider, const std::optional<QUrl> &base)
{
    const QMutexLocker locker(&overrideLock());
    if (base)
        overrides()[int(AIProviderID::Value(provider))] = *base;
    else
        overrides().erase(int(AIProviderID::Value(provider)));
}

QUrl appending(const QUrl &base, const QString &encodedPiece)
{
    QByteArray text = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (text.endsWith('/'))
        text.chop(1);
    QByteArray piece = encodedPiece.toUtf8();
    while (piece.startsWith('/'))
        piece.remove(0, 1);
    return QUrl::fromEncoded(text + '/' + piece, QUrl::TolerantMode);
}

} // namespace AIEndpoints

} // namespace Orvane
