/*
 * Runs the AI analysis of one app's reviews and holds what the screen shows of it: the result,
 * whether it is stale, the progress and the error. load() fills the result from the cache for an
 * app, country and set of reviews; run() resolves a provider and hands the work to m_runner, whose
 * callbacks write progress and result back here. The work itself is perform(), which uses no model
 * state, so it can finish and save after the model is gone.
 */
#include "Reviews/ReviewAIModel.h"

#include "AI/AIKeyStore.h"
#include "AI/AIPreferences.h"
#include "AI/ClaudeCLI.h"
#include "AI/CodexCLI.h"
#include "AI/ReviewAIProviders.h"
#include "Errors/UserFacingError.h"
#include "ReviewAnalysis/ReviewAnalysisCache.h"
#include "ReviewAnalysis/ReviewAnalysisPrompt.h"
#include "Support/Completion.h"

namespace Orvane {

const QString ReviewAIModel::unavailableText =
    QStringLiteral("Selected AI connection unavailable. Open Settings \u2192 AI to fix it.");

// An empty resolver selects the default one.
ReviewAIModel::ReviewAIModel(QString dataDirectory, Resolver resolver, QObject *parent)
    : QObject(parent),
      m_dataDirectory(std::move(dataDirectory)),
      m_resolve(resolver ? std::move(resolver) : defaultResolver()),
      m_factory([](std::shared_ptr<const ReviewAIProvider> provider) { return ReviewAnalyzer(std::move(provider), 250); })
{
}

ReviewAIModel::~ReviewAIModel()
{
    // A run goes on without its model (it still saves its result), so nothing is cancelled.
}

ReviewAIModel::Resolver ReviewAIModel::defaultResolver()
{
    // The lookup happens at each call, so a changed key or preference counts from the next resolve
    // on.
    return []() -> std::shared_ptr<const ReviewAIProvider> {
        return ReviewAIProviders::preferred(AIKeyStore::shared(), AIPreferences::standard(), ClaudeCLI::binary(),
                                            CodexCLI::binary());
    };
}

void ReviewAIModel::refreshProvider()
{
    const std::shared_ptr<const ReviewAIProvider> provider = m_resolve();
    std::optional<QString> label = provider ? std::optional(provider->label()) : std::nullopt;
    // Only labels are compared: a different provider with the same label emits nothing. That is
    // harmless to run(), which resolves again for itself.
    if (label == m_providerLabel)
        return;
    m_providerLabel = std::move(label);
    emit changed();
}

void ReviewAIModel::load(std::int64_t appID, const QString &country, const std::vector<ReviewInput> &reviews)
{
    const QString key = QString::number(appID) + u'|' + country + u'|' + ReviewAnalysisPrompt::fingerprint(reviews);
    // Loading the same app, country and reviews again leaves a running analysis and its error
    // alone. Any difference in the key stops the old run before the new key is set.
    if (key != m_key) {
        cancel();
        m_key = key;
        m_runner.clearError();
    }
    refreshProvider();
    if (std::optional<ReviewAnalysis> fresh = ReviewAnalysisCache::fresh(appID, country, reviews, m_dataDirectory)) {
        m_analysis = std::move(fresh);
        m_stale = false;
    } else if (std::optional<ReviewAnalysis> saved = ReviewAnalysisCache::load(appID, country, m_dataDirectory)) {
        // Saved for this app and country but not fresh for these reviews, so it is shown and
        // marked stale.
        m_analysis = std::move(saved);
        m_stale = true;
    } else {
        m_analysis.reset();
        m_stale = false;
    }
    emit changed();
}

std::optional<QString> ReviewAIModel::error() const
{
    const std::optional<ScreenError> &error = m_runner.error();
    return error ? std::optional(error->text) : std::nullopt;
}

void ReviewAIModel::run(std::int64_t appID, const QString &country, const std::optional<QString> &appName,
                        const std::vector<ReviewInput> &reviews)
{
    if (m_runner.busy())
        return;
    std::shared_ptr<const ReviewAIProvider> provider = m_resolve();
    if (!provider) {
        // Brings the label in line with the missing provider before the error is reported.
        refreshProvider();
        m_runner.report(unavailableText);
        return;
    }
    // Must not be 0, which cancel() reads as "no progress to clear".
    m_progress = 0.02;
    m_message = QStringLiteral("Preparing %1 reviews\u2026").arg(reviews.size());
    // The run obeys this token, not the runner's, which the lambda below ignores. Copies go to the
    // run and to m_stop, so only cancel() stops the work.
    const CancellationToken stop;
    m_stop = stop;
    // The work captures copies and never this, because it may outlive the model. The callbacks
    // after it do use this.
    m_runner.runWithProgress<ReviewAnalysisProgress>(
        [analyzer = m_factory(std::move(provider)), reviews, appID, country, appName, directory = m_dataDirectory,
         stop](CancellationToken, ActionProgress<ReviewAnalysisProgress> progress) mutable {
            return perform(std::move(analyzer), std::move(reviews), appID, std::move(country), std::move(appName),
                           std::move(directory), stop, std::move(progress));
        },
        [this](ReviewAnalysisProgress progress) { setProgress(progress); },
        [this](ReviewAnalysis analysis) {
            m_stop.reset();
            m_analysis = std::move(analysis);
            m_stale = false;
            emit changed();
        },
        [this](const QString &) { m_stop.reset(); });
}

void ReviewAIModel::cancel()
{
    if (m_stop)
        m_stop->cancel();
    m_stop.reset();
    const bool wasRunning = m_runner.busy();
    const bool hadProgress = m_progress != 0;
    m_progress = 0;
    m_runner.cancel();
    // A finished run leaves its last fraction in m_progress, so a later cancel() clears it and
    // emits here. Cancelling a busy run emits nothing from this line.
    if (hadProgress && !wasRunning)
        emit changed();
}

void ReviewAIModel::setProgress(const ReviewAnalysisProgress &progress)
{
    m_progress = progress.fraction;
    m_message = progress.message;
    emit changed();
}

// Parameters are taken by value so that they live in the coroutine frame; references could dangle
// after the first suspension.
QCoro::Task<ReviewAnalysis> ReviewAIModel::perform(ReviewAnalyzer analyzer, std::vector<ReviewInput> reviews,
                                                   std::int64_t appID, QString country,
                                                   std::optional<QString> appName, QString dataDirectory,
                                                   CancellationToken stop,
                                                   ActionProgress<ReviewAnalysisProgress> progress)
{
    const ReviewAnalysisProgressHandler report = [progress](ReviewAnalysisProgress step) -> QCoro::Task<> {
        progress(std::move(step));
        co_return;
    };
    QCoro::Task<ReviewAnalysis> analysing =
        analyzer.analyze(std::move(reviews), appID, std::move(country), std::move(appName), report, stop);
    ReviewAnalysis analysed = co_await analysing;
    // Checked before saving, so a run cancelled by now leaves the cache as it was.
    stop.throwIfCancelled();
    try {
        ReviewAnalysisCache::save(analysed, dataDirectory);
    } catch (const std::exception &) {
        // The result is shown all the same; the next run saves again.
    }
    co_return analysed;
}

} // namespace Orvane
