#pragma once

#include "AI/AIKeyStore.h"
#include "AI/AIPreferences.h"
#include "AI/ReviewAIProvider.h"

#include <QString>

#include <memory>
#include <optional>

namespace Orvane {

// Turns the user's one AI connection into its one-shot JSON provider.
namespace ReviewAIProviders {

// Resolves (and may store) the active selection; none when its tool or key is missing or its
// provider cannot be built, with no fallback to another connection. `strictChoice` is ignored.
std::unique_ptr<ReviewAIProvider> preferred(const AIKeyStore &keys, const AIPreferences &prefs,
                                            const std::optional<QString> &claudeBinary,
                                            const std::optional<QString> &codexBinary,
                                            bool strictChoice = false);

} // namespace ReviewAIProviders

} // namespace Orvane
