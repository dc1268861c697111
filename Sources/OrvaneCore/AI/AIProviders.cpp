#include "AI/AIProviders.h"

#include "AI/ClaudeClient.h"
#include "AI/GeminiClient.h"
#include "AI/OpenAIClient.h"
#include "AI/OpenRouterClient.h"
#include "AI/ReviewAnalysisError.h"

namespace Orvane {

namespace {

// The compatible provider before the user has set its endpoint.
class UnconfiguredCompatibleProvider final : public AIProvider {
public:
    explicit UnconfiguredCompatibleProvider(QString model) : m_model(std::move(model)) {}

    AIProviderID providerID() const override { return AIProviderID::Compatible; }
    QString model() const override { return m_model; }
    QCoro::Task<AITurn> stream(AIChatRequest, AIEventHandler, CancellationToken) const override
    {
        // The co_return after the throw makes this a coroutine, so the error is held in the task
        // and surfaces when the caller awaits it, not at the call.
        throw ReviewAnalysisError::provider(
            QString::fromUtf8("Configure the compatible endpoint in Settings → AI."));
        co_return AITurn{};
    }
    QCoro::Task<QString> test(CancellationToken) const override
    {
        throw ReviewAnalysisError::provider(
            QString::fromUtf8("Configure and select the compatible endpoint in Settings → AI."));
        co_return QString();
    }

private:
    QString m_model;
};

} // namespace

namespace AIProviders {

std::unique_ptr<AIProvider> make(AIProviderID provider, const QString &apiKey, const QString &model,
                                 std::shared_ptr<const AITransport> transport)
{
    switch (provider) {
    case AIProviderID::Anthropic:
        return std::make_unique<ClaudeClient>(apiKey, model, std::move(transport));
    case AIProviderID::OpenAI:
        return std::make_unique<OpenAIClient>(apiKey, model, std::move(transport));
    case AIProviderID::Gemini:
        return std::make_unique<GeminiClient>(apiKey, model, std::move(transport));
    case AIProviderID::OpenRouter:
        // Base and ID are passed explicitly because the same client class also serves the
        // compatible provider.
        return std::make_unique<OpenRouterClient>(apiKey, model, std::move(transport),
                                                  OpenRouterClient::openRouterBase(),
                                                  AIProviderID::OpenRouter);
    case AIProviderID::Compatible:
        break;
    }
    return std::make_unique<UnconfiguredCompatibleProvider>(model);
}

} // namespace AIProviders

} // namespace Orvane
