#pragma once

#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace Orvane {

// One answer of a one-shot JSON completion: the text exactly as collected, not parsed, and
// the model that answered when the provider knows it.
struct ReviewAICompletion {
    QString json;
    std::optional<QString> model;

    bool operator==(const ReviewAICompletion &) const = default;
};

// A one-shot JSON completion over one AI connection: one system text, one user text and a JSON
// Schema in, one JSON text out. Review analysis, the listing editor's AI review and the agent's
// completion command share it. A provider never checks the answer against the schema; the
// caller validates the text itself.
class ReviewAIProvider {
public:
    virtual ~ReviewAIProvider() = default;

    // The connection and its model, as shown to the user.
    virtual QString label() const = 0;
    // The model's context window in tokens.
    virtual int contextTokens() const = 0;
    // Throws the provider's errors unchanged (a refusal, an answer cut off at the token limit,
    // transport errors) and CancellationError when cancelled.
    virtual QCoro::Task<ReviewAICompletion>
    completeJSON(QString system, QString user, JSONValue schema,
                 CancellationToken cancel = {}) const = 0;
};

} // namespace Orvane
