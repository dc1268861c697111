#pragma once

#include "AI/AIEndpoints.h"
#include "AI/AIProvider.h"
#include "AI/AITransport.h"
#include "AI/StreamingClient.h"

#include <map>
#include <memory>

namespace Orvane {

class AIStreamDecoder;

// The provider for the streaming chat-completions connections, OpenRouter and the user's
// compatible endpoint; the provider id decides their few differences.
class OpenRouterClient final : public AIProvider {
public:
    struct Call {
        std::int64_t index = 0;
        QString id;
        QString name;
        QString arguments;
        bool operator==(const Call &) const = default;
    };

    // The accumulator of one streamed answer.
    class StreamState {
    public:
        // How far past the calls that have arrived a fragment may name its call; one beyond
        // that is ignored, as an index no answer could mean.
        static constexpr std::int64_t maxCallGap = 256;

        // Folds one chunk in; true when the visible answer or the tool calls changed. Throws the
        // failure of an error chunk.
        bool apply(const JSONValue &chunk, const QString &key, const QString &model,
                   AIProviderID provider);
        std::vector<JSONValue> canonical(bool final) const;
        // The native assistant message, for replay.
        JSONValue message() const;
        QString stopReason() const;
        // The calls in index order, an empty id replaced by "call_" and the index.
        std::vector<Call> sortedCalls() const;

    private:
        QString m_text;
        std::vector<JSONValue> m_reasoningDetails;
        std::map<std::int64_t, Call> m_calls;
        std::optional<QString> m_finishReason;
    };

    // Creating a client does no I/O and cannot fail.
    OpenRouterClient(QString apiKey, QString model, std::shared_ptr<const AITransport> transport,
                     QUrl baseURL, AIProviderID providerID);

    // The OpenRouter API base ("…/api/v1"); tests may point it elsewhere.
    static QUrl openRouterBase() { return AIEndpoints::base(AIProviderID::OpenRouter); }
    // The product's web address, sent to OpenRouter as the referring page.
    static QByteArray productURL() { return "https://orvane.app"; }

    AIProviderID providerID() const override { return m_providerID; }
    QString model() const override { return m_model; }
    const QUrl &baseURL() const { return m_baseURL; }

    // The line decoder of this provider's turn stream (the fuzz targets drive it directly).
    static std::shared_ptr<AIStreamDecoder> streamDecoder(QString key, QString model,
                                                         AIProviderID provider);

    QCoro::Task<AITurn> stream(AIChatRequest request, AIEventHandler onEvent = {},
                               CancellationToken cancel = {}) const override;
    QCoro::Task<QString> test(CancellationToken cancel = {}) const override;

    AIHTTPRequest makeRequest(const AIChatRequest &request) const;
    // Canonical history as chat-completions messages (without the leading system message).
    static std::vector<JSONValue> messages(const std::vector<JSONValue> &history,
                                           AIProviderID provider);

private:
    StreamingClient::Connection connection() const;

    QString m_apiKey;
    QString m_model;
    std::shared_ptr<const AITransport> m_transport;
    QUrl m_baseURL;
    AIProviderID m_providerID;
};

} // namespace Orvane
