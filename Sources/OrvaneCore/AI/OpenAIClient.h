#pragma once

#include "AI/AIEndpoints.h"
#include "AI/AIProvider.h"
#include "AI/AITransport.h"
#include "AI/StreamingClient.h"

#include <map>
#include <memory>

namespace Orvane {

class AIStreamDecoder;

// The provider for an OpenAI API key: one streaming Responses request per turn, nothing stored
// on the server; the raw output items go back verbatim as the turn's provider state.
class OpenAIClient final : public AIProvider {
public:
    // The accumulator of one streamed answer.
    class StreamState {
    public:
        // How far past what has arrived an output slot or content part may be named; an event
        // beyond that is ignored, so a broken stream cannot make the client allocate unbounded.
        static constexpr std::int64_t maxSlotGap = 256;
        static constexpr std::int64_t maxPartGap = 256;

        // Folds one event in; true when it stored an item or applied a text delta. Throws the
        // stream's failure.
        bool apply(const JSONValue &event, const QString &key, const QString &model);
        // Stores the item in its slot; a negative or far index is ignored.
        void set(std::int64_t index, const JSONValue &item);
        std::vector<JSONValue> canonical(bool final) const;

        const std::vector<std::optional<JSONValue>> &items() const { return m_items; }
        std::vector<JSONValue> filledItems() const;
        const std::optional<QString> &stopReason() const { return m_stopReason; }
        bool done() const { return m_done; }

    private:
        bool applyTextDelta(const JSONValue &event);
        bool withinReach(std::int64_t index) const;
        QString finishedReason() const;

        std::vector<std::optional<JSONValue>> m_items;
        std::map<std::int64_t, QString> m_arguments;
        std::optional<QString> m_stopReason;
        bool m_done = false;
    };

    // Creating a client does no I/O and cannot fail. `base` is the API base ("…/v1"); only
    // tests set it.
    OpenAIClient(QString apiKey, QString model, std::shared_ptr<const AITransport> transport,
                 QUrl base = AIEndpoints::base(AIProviderID::OpenAI));

    static QUrl productionBase() { return AIEndpoints::productionBase(AIProviderID::OpenAI); }

    AIProviderID providerID() const override { return AIProviderID::OpenAI; }
    QString model() const override { return m_model; }
    bool isReasoningModel() const;

    // The line decoder of this provider's turn stream (the fuzz targets drive it directly).
    static std::shared_ptr<AIStreamDecoder> streamDecoder(QString key, QString model);

    QCoro::Task<AITurn> stream(AIChatRequest request, AIEventHandler onEvent = {},
                               CancellationToken cancel = {}) const override;
    QCoro::Task<QString> test(CancellationToken cancel = {}) const override;

    AIHTTPRequest makeRequest(const AIChatRequest &request) const;
    // Canonical history as Responses input items.
    static std::vector<JSONValue> input(const std::vector<JSONValue> &history);

private:
    StreamingClient::Connection connection() const;

    QString m_apiKey;
    QString m_model;
    std::shared_ptr<const AITransport> m_transport;
    QUrl m_base;
};

} // namespace Orvane
