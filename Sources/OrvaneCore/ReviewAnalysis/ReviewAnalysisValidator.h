#pragma once

#include "ReviewAnalysis/ReviewChunker.h"
#include "Support/JSONValue.h"

#include <QHash>
#include <QString>

namespace Orvane {

// The reviews of one chunk by the labels the user message gave them ("r1", "r2", ...).
using ReviewRefs = QHash<QString, ReviewInput>;

// Checks the AI's answer for one chunk before anything of it reaches the user: every cited
// review must be one of the chunk's, every quote must occur in a cited review, every version
// must occur among the chunk's reviews. A fault of the whole answer throws
// ReviewAnalysisError (notJSON, schema), which the analyzer answers by asking once more; a fault
// of one item drops only that item, with its reason.
namespace ReviewAnalysisValidator {

constexpr int maxQuoteCharacters = 400;
constexpr int maxQuoteWords = 25;

// The JSON object in the answer text: the whole text, or from its first "{" to its last "}".
JSONValue extractJSON(const QString &text);
ChunkResult validate(const JSONValue &json, const ReviewRefs &refs);
// Case-sensitive, canonically equivalent substring of the review's text or title; quotes under
// 4 characters never count. Full-width angle brackets in the quote read as ASCII ones.
bool quoteIsIn(const QString &quote, const ReviewInput &review);

} // namespace ReviewAnalysisValidator

} // namespace Orvane
