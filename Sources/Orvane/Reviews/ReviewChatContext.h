#pragma once

#include "Reviews/ReviewExplorer.h"
#include "ReviewAnalysis/ReviewAnalysis.h"

#include <QString>

#include <vector>

// The text the chat receives with "Ask about these reviews": the analysis on screen and the
// reviews its findings and version changes cite, in one tagged block. Everything in the block
// came from strangers' reviews or from a model quoting them, so every string in it has its angle
// signs made full-width and none can close the tag.
namespace Orvane::ReviewChatContext {

QString make(const ReviewAnalysis &analysis, const std::vector<ReviewsAPI::StoreReview> &reviews);

// The label of the attached context: "Review analysis · FitTrack · US · 250 reviews".
QString label(const ReviewAnalysis &analysis, const std::optional<QString> &appName);

// "What should I fix or build first, and why?"
QString suggestedQuestion();

} // namespace Orvane::ReviewChatContext
