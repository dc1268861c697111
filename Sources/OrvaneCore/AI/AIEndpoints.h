#pragma once

#include "AI/AIProviderID.h"
#include "Support/EndpointTable.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace Orvane {

// The providers' API base addresses; tests point a provider at a local server with `setOverride`.
namespace AIEndpoints {

// The override when set, else the provider's own host (none for the compatible endpoint,
// whose address the user configures).
QUrl base(AIProviderID provider);
QUrl productionBase(AIProviderID provider);
void setOverride(AIProviderID provider, const std::optional<QUrl> &base);

} // namespace AIEndpoints

} // namespace Orvane
