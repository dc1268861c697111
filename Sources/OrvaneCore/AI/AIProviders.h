#pragma once

#include "AI/AIProvider.h"
#include "AI/AIProviderID.h"
#include "AI/AITransport.h"

#include <QString>

#include <memory>

namespace Orvane {

// Builds the HTTP client of one provider from a key, a model and a transport.
namespace AIProviders {

// The compatible provider needs an endpoint this does not take: it gets a stand-in whose every
// request says the endpoint is not configured.
std::unique_ptr<AIProvider> make(AIProviderID provider, const QString &apiKey, const QString &model,
                                 std::shared_ptr<const AITransport> transport);

} // namespace AIProviders

} // namespace Orvane
