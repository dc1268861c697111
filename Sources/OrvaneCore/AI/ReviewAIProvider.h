#pragma once

#include "AI/AIProvider.h"
#include "AI/AITransport.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace Orvane {

// The answer of a one-shot completion: the JSON text as collected, neither parsed nor checked,
// and the answering model when the provider knows it.
struct ReviewAICompletion {
    QString json;
    std::optional<QString> model;

    bool operator==(const ReviewAICompletion &) const = default;
};

// A one-shot request (system text, user text, JSON Schema) answered by one JSON text: what
// review analysis, the listing editor's AI review and the agent's one-shot command need of an
// AI connection. Implementations are immutable; several tasks may use one at once.
class ReviewAIProvider {
public:
    virtual ~ReviewAIProvider() = default;

    // For the user: "Codex · gpt-6.1-sol".
    virtual QString label() const = 0;
    // In tokens; the analyzer sizes its chunks from it.
    virtual int contextTokens() const = 0;
    // Throws ReviewAnalysisError (refused, truncated, provider), AIError, CancellationError,
    // or the transport's and the process runner's errors.
    virtual QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user,
                                                         JSONValue schema,
                                                         CancellationToken cancel = {}) const = 0;

    // Compact, with every object's keys sorted.
    static QString sortedJSON(const JSONValue &value);
};

// Through any chat provider: the schema goes into the system text.
class ChatModelReviewProvider final : public ReviewAIProvider {
public:
    explicit ChatModelReviewProvider(std::shared_ptr<const AIProvider> base)
        : m_base(std::move(base))
    {
    }

    const AIProvider &base() const { return *m_base; }

    QString label() const override;
    int contextTokens() const override { return 128000; }
    QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user, JSONValue schema,
                                                 CancellationToken cancel = {}) const override;

private:
    std::shared_ptr<const AIProvider> m_base;
};

// Through the Anthropic Messages API with a structured-output request.
class AnthropicReviewProvider final : public ReviewAIProvider {
public:
    // Does no I/O. The transport defaults to the network, `base` to the API host.
    AnthropicReviewProvider(QString apiKey, QString model,
                            std::shared_ptr<const AITransport> transport = nullptr,
                            std::optional<QUrl> base = std::nullopt);

    const QString &apiKey() const { return m_apiKey; }
    const QString &model() const { return m_model; }

    QString label() const override;
    int contextTokens() const override;
    QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user, JSONValue schema,
                                                 CancellationToken cancel = {}) const override;

    AIHTTPRequest request(const QString &system, const QString &user,
                          const JSONValue &schema) const;

private:
    QString m_apiKey;
    QString m_model;
    std::shared_ptr<const AITransport> m_transport;
    QUrl m_base;
};

} // namespace Orvane
