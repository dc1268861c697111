#pragma once

#include "AI/AIEndpoints.h"
#include "AI/AIProvider.h"
#include "AI/AITransport.h"
#include "AI/StreamingClient.h"

#include <map>
#include <memory>

namespace Orvane {

class AIStreamDecoder;

// The provider for a Google Gemini API key: one streaming "streamGenerateContent" request per
// turn; the raw answer parts (thought signatures too) go back as the turn's provider state.
class GeminiClient final : public AIProvider {
public:
    // The accumulator of one streamed answer.
    class StreamState {
    public:
        // Folds one chunk in; true when it carried at least one part. Throws the classified
        // failure of an error chunk.
        bool apply(const JSONValue &chunk, const QString &key, const QString &model);
        void append(const JSONValue &part);
        std::vector<JSONValue> canonical() const;
        QString stopReason() const;

        const std::vector<JSONValue> &parts() const { return m_parts; }

    private:
        std::vector<JSONValue> m_parts;
        std::map<size_t, QString> m_callIDs;
        std::optional<QString> m_finishReason;
        bool m_blocked = false;
    };

    // Creating a client does no I/O and cannot fail. `base` is the API host; only tests set it.
    GeminiClient(QString apiKey, QString model, std::shared_ptr<const AITransport> transport,
                 QUrl base = AIEndpoints::base(AIProviderID::Gemini));

    AIProviderID providerID() const override { return AIProviderID::Gemini; }
    QString model() const override { return m_model; }

    // The line decoder of this provider's turn stream (the fuzz targets drive it directly).
    static std::shared_ptr<AIStreamDecoder> streamDecoder(QString key, QString model);

    QCoro::Task<AITurn> stream(AIChatRequest request, AIEventHandler onEvent = {},
                               CancellationToken cancel = {}) const override;
    QCoro::Task<QString> test(CancellationToken cancel = {}) const override;

    AIHTTPRequest makeRequest(const AIChatRequest &request) const;
    // Canonical history as Gemini "contents".
    static std::vector<JSONValue> contents(const std::vector<JSONValue> &history);
    // The model identifier as a path piece: percent-encoded, slashes kept.
    static QString encodedModel(const QString &model);

private:
    StreamingClient::Connection connection() const;

    QString m_apiKey;
    QString m_model;
    std::shared_ptr<const AITransport> m_transport;
    QUrl m_base;
};

} // namespace Orvane
