#pragma once

#include "Rules/ListingLint.h"
#include "State/EngineRequests.h"
#include "State/Models/SavedApp.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <cstdint>

namespace Orvane {

class AppState;

// The one routine that runs a full listing check through the engine, and the hand-off of one
// finding to the chat.
struct ListingLintLoader {
    // Sends the keyword field the user saved for the app first (its failure is ignored), then
    // checks the listing in the locale of the state's storefront. Throws the check's failure,
    // or a protocol error when the answer has no score.
    // Its calls go through `engine`, a store's sender, or else the state's own.
    static QCoro::Task<ListingLint> load(QPointer<AppState> state, std::int64_t appID,
                                         std::optional<EngineRequests::SenderRef> engine = std::nullopt);

    // "Listing check · Pulse · en-US · Keywords".
    static QString contextLabel(const QString &appName, const QString &locale, const QString &field);
    // Opens a new chat with the finding attached and the request in the composer; nothing is
    // sent to the model.
    static void fixWithAI(AppState &state, const SavedApp &app, const ListingLint &result,
                          const ListingLint::Finding &finding);
};

} // namespace Orvane
