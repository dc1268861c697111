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

// The answer of one one-shot completion: the JSON text as collected (not parsed or checked)
// and the model that answered, when the provider knows it.
struct ReviewAICompletion {
    QString json;
    std::optional<QString> model;

    bool operator==(const ReviewAICompletion &) const = default;
};

// One request made of a system text, a user text and a JSON Schema, answered by one JSON text:
// what review analysis, the listing editor's AI review and the agent's one-shot command need
// of an AI connection. Implementations hold only what they were built with; any task may use
// them, and several at once.
class ReviewAIProvider {
public:
    virtual ~ReviewAIProvider() = default;

    // The connection and its model, for the user ("Codex · gpt-6.1-sol").
    virtual QString label() const = 0;
    // The model's context window in tokens; the analyzer sizes its chunks from it.
    virtual int contextTokens() const = 0;
    // Throws ReviewAnalysisError (refused, truncated, provider), AIError, CancellationError,
    // or the transport's and the process runner's errors.
    virtual QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user,
                                                         JSONValue schema,
                                                         CancellationToken cancel = {}) const = 0;

    // Compact JSON text with the keys of every object sorted, whatever order it was read in.
    static QString sortedJSON(const JSONValue &value);
};

// A one-shot completion through any chat provider: the schema goes into the system text.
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

// A one-shot completion through the Anthropic Messages API with a structured-output request.
class AnthropicReviewProvider final : public ReviewAIProvider {
public:
    // Creating it does no I/O. The transport defaults to the network; the base to the API host
    // (tests point it elsewhere).
    AnthropicReviewProvider(QString apiKey, QString model,
                            std::shared_ptr<const AITransport> transport = nullptr,
                            std::optional<QUrl> base = std::nullopt);

    const QString &apiKey() const { return m_apiKey; }
    const QString &model() const { return m_model; }

    QString label() const override;
    int contextTokens() const override;
    QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user, JSONValue schema,
                                                 CancellationToken cancel = {}) const override;

    // The request for one completion.
    AIHTTPRequest request(const QString &system, const QString &user,
                          const JSONValue &schema) const;

private:
    QString m_apiKey;
    QString m_model;
    std::shared_ptr<const AITransport> m_transport;
    QUrl m_base;
};

} // namespace Orvane
