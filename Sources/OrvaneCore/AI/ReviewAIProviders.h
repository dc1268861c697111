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

// Resolves the active selection (which may store it) and gives its provider: none when the
// chosen tool was not found, there is no key, or the chat provider cannot be built. There is no
// fallback to another connection. `strictChoice` is accepted from callers and changes nothing.
std::unique_ptr<ReviewAIProvider> preferred(const AIKeyStore &keys, const AIPreferences &prefs,
                                            const std::optional<QString> &claudeBinary,
                                            const std::optional<QString> &codexBinary,
                                            bool strictChoice = false);

} // namespace ReviewAIProviders

} // namespace Orvane
