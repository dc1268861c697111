#pragma once

#include "AI/AIChoice.h"
#include "AI/AIKeyStore.h"
#include "AI/AIProvider.h"
#include "AI/AITransport.h"
#include "Support/JSONValue.h"

#include <QString>

#include <memory>
#include <optional>

namespace Orvane {

class ReviewAIProvider;

// The active AI connection: its kind, the model to use and, for the compatible provider, the
// base URL (kept as the text the user saved, since its scheme is checked as written).
struct AISelection {
    AIChoice choice = AIChoice::api(AIProviderID::Anthropic);
    QString model;
    std::optional<QString> endpoint;

    bool operator==(const AISelection &) const = default;

    // {"choice": <AIChoice form>, "model": ..., "endpoint": ... (only when present)}.
    JSONValue encode() const;
    // "choice" and "model" are required, other members ignored. Throws AIDecodeError.
    static AISelection decode(const JSONValue &value);

    // A base URL the compatible provider may be sent to: https, or http only to localhost,
    // 127.0.0.1 or [::1] exactly as written; a host, and no user info, query or fragment.
    static bool validEndpoint(const QString &url);

    // The chat provider of an API selection over the transport. Throws AIError::noKey without
    // a key, and ReviewAnalysisError::provider for the tools and for a compatible selection
    // without a valid endpoint.
    std::unique_ptr<AIProvider> chatProvider(const AIKeyStore &keys,
                                             std::shared_ptr<const AITransport> transport) const;
    // The one-shot JSON provider of the selection, or none when it cannot answer (tool not
    // found, no key, no valid endpoint). Never fails.
    std::unique_ptr<ReviewAIProvider>
    completionProvider(const AIKeyStore &keys, const std::optional<QString> &claudeBinary,
                       const std::optional<QString> &codexBinary) const;
};

} // namespace Orvane
