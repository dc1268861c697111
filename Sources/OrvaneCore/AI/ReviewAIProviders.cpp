/*
 * Resolves the active selection and builds its provider from it, passing the same keys and binary
 * paths to both steps so that they judge by the same inputs.
 */
#include "AI/ReviewAIProviders.h"

namespace Orvane::ReviewAIProviders {

std::unique_ptr<ReviewAIProvider> preferred(const AIKeyStore &keys, const AIPreferences &prefs,
                                            const std::optional<QString> &claudeBinary,
                                            const std::optional<QString> &codexBinary,
                                            bool /*strictChoice*/)
{
    return prefs.resolveSelection(keys, claudeBinary, codexBinary)
        .completionProvider(keys, claudeBinary, codexBinary);
}

} // namespace Orvane::ReviewAIProviders
