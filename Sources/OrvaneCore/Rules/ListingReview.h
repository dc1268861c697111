#pragma once

#include "Support/CancellationToken.h"
#include "Rules/BulkEdit.h"
#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <set>
#include <vector>

// "Fix with AI": the model reviews one locale's whole listing and may only propose changed
// field texts. Its answer is checked against the listing it was given and the field rules
// before anyone sees it; nothing is written to the listing here.
namespace Orvane {
class ReviewAIProvider;
}

namespace Orvane::ListingOptimization {

// One proposed field change. The member names are also the JSON keys.
struct Change {
    QString field;  // one of editableFields()
    QString before; // the field's current text as the model saw it
    QString after;  // the complete new text
    QString reason;

    const QString &id() const { return field; }
    bool operator==(const Change &) const = default;
};

// The model's answer. The member names are also the JSON keys.
struct Review {
    bool needs_changes = false;
    QString summary;
    std::vector<Change> changes;
    QStringList unresolved; // problems that editing text cannot fix, URLs for example

    // The same four keys that validate reads, so a stored answer can be checked again.
    JSONValue toJSON() const;
    bool operator==(const Review &) const = default;
};

// A rejected answer. The caller's draft stays as it was.
class Failure final : public OrvaneError {
public:
    static Failure invalid(const QString &message) { return Failure(message); }

    const QString &message() const { return m_message; }
    const QString &errorDescription() const { return description(); }

private:
    explicit Failure(const QString &message);
    QString m_message;
};

const QString &systemPrompt();
// The JSON Schema of the answer.
const JSONValue &schema();

// The user message: {"available_evidence", "current_listing", "read_only_fields"} as compact
// JSON with sorted keys and escaped slashes.
QByteArray userMessage(const BulkEdit::Values &current, const JSONValue &context,
                       const std::set<QString> &readOnly);

// Decodes the answer text and checks it against the listing and the field rules; returns the
// decoded review unchanged or throws Failure with the first problem found.
Review validate(const QString &json, const BulkEdit::Values &current,
                const std::set<QString> &readOnly);

// Asks the provider to review the listing and returns its validated answer. `current` holds
// only the fields the listing has; `context` is the supporting data the caller gathered
// (research, check results, reviews), passed on unchanged; `readOnly` fields must not change.
// Throws the provider's errors unchanged, CancellationError when cancelled before the request
// or after the answer, and Failure for a rejected answer.
QCoro::Task<Review> review(std::shared_ptr<const ReviewAIProvider> provider, BulkEdit::Values current,
                           JSONValue context, std::set<QString> readOnly,
                           CancellationToken cancel = {});

} // namespace Orvane::ListingOptimization
