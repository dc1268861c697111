/*
 * Runs one analysis from the reviews to the finished result. analyze copies the analyzer's state
 * into Settings and starts run, whose task it wraps in redacting, so the error types handled there
 * pass through the redactor on their way out. run cuts the reviews into chunks and takes them
 * strictly in turn: report progress, build the labels and message, ask the provider, validate. The
 * results stay in chunk order for the merge, and the ReviewAnalysis is filled in only once every
 * chunk has succeeded.
 */
#include "ReviewAnalysis/ReviewAnalyzer.h"

#include "AI/ReviewAnalysisError.h"
#include "ReviewAnalysis/ReviewAnalysisPrompt.h"
#include "ReviewAnalysis/ReviewAnalysisValidator.h"
#include "ReviewAnalysis/ReviewChunker.h"
#include "Secrets/Redactor.h"
#include "Support/ChildProcess.h"
#include "Support/NetworkError.h"

#include <algorithm>

namespace Orvane {

namespace {

constexpr int tokenCeiling = 120000;

// index counts from 0 but is shown from 1: index 1 of 3 reads as batch 2 of 3.
QString progressMessage(int index, int count, size_t reviews)
{
    if (count == 1)
        return QStringLiteral("Analysing %1 reviews\u2026").arg(reviews);
    return QStringLiteral("Analysing batch %1 of %2 (%3 reviews)\u2026")
        .arg(index + 1)
        .arg(count)
        .arg(reviews);
}

// Keeps the kind and replaces the text. A kind not listed comes back unchanged, so a new one that
// carries free text needs its own case here.
ReviewAnalysisError redacted(const ReviewAnalysisError &error)
{
    const QString text = Redactor::redact(error.text());
    switch (error.kind()) {
    case ReviewAnalysisError::Kind::NotJSON:
        return ReviewAnalysisError::notJSON(text);
    case ReviewAnalysisError::Kind::Schema:
        return ReviewAnalysisError::schema(text);
    case ReviewAnalysisError::Kind::Provider:
        return ReviewAnalysisError::provider(text);
    default:
        return error;
    }
}

struct Settings {
    std::shared_ptr<const ReviewAIProvider> provider;
    int maxReviews = 0;
    int tokenBudget = 0;
    std::function<QDateTime()> clock;
};

// The parameters are taken by value because they must outlive each suspension; a reference could
// dangle after the first co_await.
QCoro::Task<ReviewAnalysis> run(Settings settings, std::vector<ReviewInput> reviews,
                                std::int64_t appID, QString country, std::optional<QString> appName,
                                ReviewAnalysisProgressHandler progress, CancellationToken cancel)
{
    const std::vector<std::vector<ReviewInput>> chunks =
        ReviewChunker::chunks(reviews, settings.maxReviews, settings.tokenBudget);
    const int count = int(chunks.size());
    // Chunking gives nothing only for an empty input, so this comes before any progress report or
    // provider call.
    if (count == 0)
        throw ReviewAnalysisError::schema(QStringLiteral("no reviews to analyse"));

    const QString system = ReviewAnalysisPrompt::system();
    const JSONValue schema = ReviewAnalysisPrompt::schema();
    std::vector<ChunkResult> results;
    results.reserve(chunks.size());
    std::optional<QString> model;

    for (int i = 0; i < count; ++i) {
        const std::vector<ReviewInput> &chunk = chunks[size_t(i)];
        cancel.throwIfCancelled();
        if (progress) {
            // Multiplying by 0.85 first makes the division a floating-point one. With 4 chunks the
            // reports are 0.05, 0.2625, 0.475 and 0.6875.
            const ReviewAnalysisProgress report{0.05 + (i * 0.85) / count,
                                                progressMessage(i, count, chunk.size())};
            co_await progress(report);
        }

        QStringList refLabels;
        ReviewRefs refs;
        refs.reserve(qsizetype(chunk.size()));
        // Labels start again at r1 in each chunk, so an answer makes sense only against the refs
        // of its own chunk. The message and the hash must use the same labels.
        for (size_t r = 0; r < chunk.size(); ++r) {
            const QString label = QStringLiteral("r%1").arg(r + 1);
            refLabels.append(label);
            refs.insert(label, chunk[r]);
        }
        const QString message =
            ReviewAnalysisPrompt::userMessage(chunk, refLabels, appName, country, i + 1, count);

        std::optional<ChunkResult> result;
        // At most two requests per chunk: a first retryable failure leaves result empty and the
        // loop sends the same message again, a second one is rethrown and ends the whole analysis.
        // The catch also covers a ReviewAnalysisError thrown by the provider; other exception
        // types leave at once.
        for (int attempt = 0; !result; ++attempt) {
            cancel.throwIfCancelled();
            try {
                const ReviewAICompletion answer =
                    co_await settings.provider->completeJSON(system, message, schema, cancel);
                // Noted before the check: the model of an answer that then fails still counts.
                if (!model && answer.model)
                    model = answer.model;
                const JSONValue json = ReviewAnalysisValidator::extractJSON(answer.json);
                result = ReviewAnalysisValidator::validate(json, refs);
            } catch (const ReviewAnalysisError &error) {
                if (!error.isRetryable() || attempt > 0)
                    throw;
            }
        }
        results.push_back(std::move(*result));
    }

    cancel.throwIfCancelled();
    if (progress) {
        const ReviewAnalysisProgress report{
            0.95, count == 1 ? QStringLiteral("Checking quotes\u2026")
                             : QStringLiteral("Merging %1 batches\u2026").arg(count)};
        co_await progress(report);
    }

    ReviewChunker::Merged merged = ReviewChunker::merge(results);
    ReviewAnalysis analysis;
    analysis.appID = appID;
    analysis.country = country.toUpper();
    analysis.appName = appName;
    analysis.createdAt = settings.clock ? settings.clock() : QDateTime::currentDateTimeUtc();
    analysis.provider = settings.provider->label();
    analysis.model = model;
    analysis.promptVersion = ReviewAnalysis::currentPromptVersion;
    // Taken over the full input and not per chunk, so the chunk limits have no influence on it.
    analysis.fingerprint = ReviewAnalysisPrompt::fingerprint(reviews);
    analysis.reviewCount = int(reviews.size());
    analysis.chunkCount = count;
    analysis.sentiment = std::move(merged.sentiment);
    analysis.topics = std::move(merged.topics);
    analysis.findings = std::move(merged.findings);
    analysis.versionChanges = std::move(merged.versionChanges);
    analysis.dropped = std::move(merged.dropped);
    co_return analysis;
}

// Failure texts may carry a tool's output or a request address: they leave the analysis only
// through the redactor. Errors without free text, and AIError (redacted where it is made),
// pass as they are.
QCoro::Task<ReviewAnalysis> redacting(QCoro::Task<ReviewAnalysis> task)
{
    // An exception from run is held in its task and comes out at this co_await, even if it was
    // thrown before the first suspension. Each handler throws the same type again, so callers can
    // still tell the failures apart.
    try {
        co_return co_await std::move(task);
    } catch (const ReviewAnalysisError &error) {
        throw redacted(error);
    } catch (const NetworkError &error) {
        throw NetworkError(error.code(), Redactor::redact(error.description()));
    } catch (const ProcessLaunchError &error) {
        throw ProcessLaunchError(Redactor::redact(error.description()));
    }
}

} // namespace

ReviewAnalyzer::ReviewAnalyzer(std::shared_ptr<const ReviewAIProvider> provider,
                               int maxReviewsPerChunk)
    : m_provider(std::move(provider)), m_maxReviewsPerChunk(maxReviewsPerChunk)
{
}

int ReviewAnalyzer::chunkTokenBudget() const
{
    // A context of 200,000 gives 100,000; one of 400,000 would give 200,000 and is held at
    // 120,000.
    return std::min(m_provider->contextTokens() / 2, tokenCeiling);
}

QCoro::Task<ReviewAnalysis> ReviewAnalyzer::analyze(std::vector<ReviewInput> reviews,
                                                    std::int64_t appID, QString country,
                                                    std::optional<QString> appName,
                                                    ReviewAnalysisProgressHandler progress,
                                                    CancellationToken cancel) const
{
    // Not a coroutine itself: the analysis keeps copies, so this analyzer may go at once.
    Settings settings{m_provider, m_maxReviewsPerChunk, chunkTokenBudget(), m_clock};
    return redacting(run(std::move(settings), std::move(reviews), appID, std::move(country),
                         std::move(appName), std::move(progress), std::move(cancel)));
}

} // namespace Orvane
