#pragma once

#include "AI/AIProviderID.h"
#include "Support/NetworkError.h"
#include "Support/OrvaneError.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <exception>
#include <map>
#include <optional>

namespace Orvane {

// Response headers: names in lower case, values as text.
using AIHeaders = std::map<QString, QString>;

// The failures of an AI provider, each with a fixed message that names the provider and says
// where to fix it.
class AIError final : public OrvaneError {
public:
    enum class Kind {
        NoKey,
        Unauthorized,
        RateLimited,
        ToolsUnsupported,
        ModelNotFound,
        NoCredits,
        Overloaded,
        Http,
        Stream,
        Offline,
    };

    static AIError noKey(AIProviderID provider);
    static AIError unauthorized(AIProviderID provider);
    static AIError rateLimited(AIProviderID provider, std::optional<double> retryAfter);
    static AIError toolsUnsupported(AIProviderID provider, const QString &model);
    static AIError modelNotFound(AIProviderID provider, const QString &model);
    static AIError noCredits(AIProviderID provider);
    static AIError overloaded(AIProviderID provider);
    static AIError http(AIProviderID provider, int status, const QString &message);
    static AIError stream(AIProviderID provider, const QString &message);
    static AIError offline();
    // A connection `endpoint` refused. A host on this computer or the local network is a server
    // the user runs, not the internet: the same kind, its text naming the endpoint (also kept
    // as `message`). Any other host gives `offline`.
    static AIError refused(const QUrl &endpoint);

    Kind kind() const { return m_kind; }
    // None only for `offline`.
    std::optional<AIProviderID> provider() const { return m_provider; }
    std::optional<double> retryAfter() const { return m_retryAfter; }
    const QString &model() const { return m_model; }
    int status() const { return m_status; }
    const QString &message() const { return m_message; }

    const QString &errorDescription() const { return description(); }
    // True for the failures the user fixes in the AI settings (no key through no credits).
    bool opensSettings() const;

    bool operator==(const AIError &other) const;

    // Decides which failure an HTTP answer is. Never fails; an unreadable body is still searched
    // as text and an unknown status ends in `http`.
    static AIError classify(AIProviderID provider, int status, const AIHeaders &headers,
                            const QString &body, const QString &model,
                            const std::optional<QString> &key);
    // The wait a rate-limited answer asks for, in seconds, or none when it names none readable.
    static std::optional<double> retryAfter(const AIHeaders &headers);
    static std::optional<double> retryAfter(const AIHeaders &headers, const QDateTime &now);
    // Transport failures of the network layer become `offline`; everything else is unchanged.
    static std::exception_ptr map(std::exception_ptr error);

private:
    AIError(Kind kind, std::optional<AIProviderID> provider, QString description);

    Kind m_kind;
    std::optional<AIProviderID> m_provider;
    std::optional<double> m_retryAfter;
    QString m_model;
    int m_status = 0;
    QString m_message;
};

} // namespace Orvane
