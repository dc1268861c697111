#pragma once

#include "ReviewAnalysis/ReviewAnalysis.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace Orvane {

// The validated answer for one chunk of reviews.
struct ChunkResult {
    int reviewCount = 0;
    OverallSentiment sentiment;
    std::vector<ReviewTopic> topics;
    std::vector<ReviewFinding> findings;
    std::vector<VersionChange> versionChanges;
    std::vector<DroppedItem> dropped;

    bool operator==(const ChunkResult &) const = default;
};

// The two pure steps around the AI calls: cutting the reviews into chunks that fit one request,
// and merging the chunks' answers, where topics and findings from different chunks that say
// the same thing become one.
namespace ReviewChunker {

struct Merged {
    OverallSentiment sentiment;
    std::vector<ReviewTopic> topics;
    std::vector<ReviewFinding> findings;
    std::vector<VersionChange> versionChanges;
    std::vector<DroppedItem> dropped;
};

// In input order, never empty chunks; a review that alone exceeds `maxTokens` sits alone, and
// `maxReviews` of 0 or less gives one review per chunk.
std::vector<std::vector<ReviewInput>> chunks(const std::vector<ReviewInput> &reviews,
                                             int maxReviews, int maxTokens);
Merged merge(const std::vector<ChunkResult> &results);

// Lower-cased word pieces, a trailing "s" cut from pieces over 3 characters, stop words removed.
QSet<QString> words(const QString &text);
// Word sets overlapping by at least half (Jaccard), or equal texts when either has no words.
bool similar(const QString &a, const QString &b);
// `a`, then what of `b` is new, each once.
QStringList unite(const QStringList &a, const QStringList &b);

} // namespace ReviewChunker

} // namespace Orvane
