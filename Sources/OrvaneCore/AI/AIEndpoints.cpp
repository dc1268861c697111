#include "AI/AIEndpoints.h"

namespace Orvane::AIEndpoints {

namespace {

// The compatible endpoint has no host of its own: the user configures its address.
EndpointTable<AIProviderID> &endpoints()
{
    static EndpointTable<AIProviderID> table{
        {AIProviderID::Anthropic, "https://api.anthropic.com"},
        {AIProviderID::OpenAI, "https://api.openai.com/v1"},
        {AIProviderID::Gemini, "https://generativelanguage.googleapis.com"},
        {AIProviderID::OpenRouter, "https://openrouter.ai/api/v1"},
    };
    return table;
}

} // namespace

QUrl productionBase(AIProviderID provider)
{
    return endpoints().productionBase(provider);
}

QUrl base(AIProviderID provider)
{
    return endpoints().base(provider);
}

void setOverride(AIProviderID provider, const std::optional<QUrl> &base)
{
    endpoints().setOverride(provider, base);
}

} // namespace Orvane::AIEndpoints
