#pragma once

#include "AI/ReviewAIProvider.h"
#include "ReviewAnalysis/ReviewAnalysis.h"
#include "Support/CancellationToken.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane {

struct ReviewAnalysisProgress {
    double fraction = 0; // 0.05 at the first chunk, 0.95 before the merge; never 1
    QString message;

    bool operator==(const ReviewAnalysisProgress &) const = default;
};

// Awaited before the analysis goes on.
using ReviewAnalysisProgressHandler = std::function<QCoro::Task<>(ReviewAnalysisProgress)>;

// Turns the reviews of one app in one storefront into one validated ReviewAnalysis: chunk by
// chunk, one provider call at a time, each answer checked against its own chunk and asked for
// once more when it is unreadable, off the schema or cut off. Stores nothing; callers keep the
// result in the analysis cache. A plain value: an analysis in flight keeps what it needs.
class ReviewAnalyzer final {
public:
    explicit ReviewAnalyzer(std::shared_ptr<const ReviewAIProvider> provider,
                            int maxReviewsPerChunk = 250);

    const ReviewAIProvider &provider() const { return *m_provider; }
    int maxReviewsPerChunk() const { return m_maxReviewsPerChunk; }
    // Half the provider's context, at most 120,000 estimated tokens of review text.
    int chunkTokenBudget() const;

    // For tests: the time stamped into the result (the current time by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Throws ReviewAnalysisError, CancellationError, or what the provider throws; every failure
    // text leaves here redacted. Nothing partial is returned.
    QCoro::Task<ReviewAnalysis> analyze(std::vector<ReviewInput> reviews, std::int64_t appID,
                                        QString country, std::optional<QString> appName,
                                        ReviewAnalysisProgressHandler progress = {},
                                        CancellationToken cancel = {}) const;

private:
    std::shared_ptr<const ReviewAIProvider> m_provider;
    int m_maxReviewsPerChunk;
    std::function<QDateTime()> m_clock;
};

} // namespace Orvane
