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
    return []() -> std::shared_ptr<const ReviewAIProvider> {
        return ReviewAIProviders::preferred(AIKeyStore::shared(), AIPreferences::standard(), ClaudeCLI::binary(),
                                            CodexCLI::binary());
    };
}

void ReviewAIModel::refreshProvider()
{
    const std::shared_ptr<const ReviewAIProvider> provider = m_resolve();
    std::optional<QString> label = provider ? std::optional(provider->label()) : std::nullopt;
    if (label == m_providerLabel)
        return;
    m_providerLabel = std::move(label);
    emit changed();
}

void ReviewAIModel::load(std::int64_t appID, const QString &country, const std::vector<ReviewInput> &reviews)
{
    const QString key = QString::number(appID) + u'|' + country + u'|' + ReviewAnalysisPrompt::fingerprint(reviews);
    if (key != m_key) {
        cancel();
        m_key = key;
        m_error.reset();
    }
    refreshProvider();
    if (std::optional<ReviewAnalysis> fresh = ReviewAnalysisCache::fresh(appID, country, reviews, m_dataDirectory)) {
        m_analysis = std::move(fresh);
        m_stale = false;
    } else if (std::optional<ReviewAnalysis> saved = ReviewAnalysisCache::load(appID, country, m_dataDirectory)) {
        m_analysis = std::move(saved);
        m_stale = true;
    } else {
        m_analysis.reset();
        m_stale = false;
    }
    emit changed();
}

void ReviewAIModel::run(std::int64_t appID, const QString &country, const std::optional<QString> &appName,
                        const std::vector<ReviewInput> &reviews)
{
    if (m_running)
        return;
    std::shared_ptr<const ReviewAIProvider> provider = m_resolve();
    if (!provider) {
        refreshProvider();
        m_error = unavailableText;
        emit changed();
        return;
    }
    m_error.reset();
    m_running = true;
    m_progress = 0.02;
    m_message = QStringLiteral("Preparing %1 reviews\u2026").arg(reviews.size());
    m_runID = QUuid::createUuid();
    Run run{m_key, m_runID, CancellationToken(), m_dataDirectory};
    m_task = run.cancel;
    emit changed();
    Async::detach(perform(QPointer(this), m_factory(std::move(provider)), std::move(run), reviews, appID, country,
                          appName));
}

void ReviewAIModel::cancel()
{
    m_runID = QUuid::createUuid();
    if (m_task)
        m_task->cancel();
    m_task.reset();
    const bool changedAnything = m_running || m_progress != 0;
    m_running = false;
    m_progress = 0;
    if (changedAnything)
        emit changed();
}

void ReviewAIModel::setProgress(const ReviewAnalysisProgress &progress, const QString &key, const QUuid &token)
{
    if (key != m_key || token != m_runID)
        return;
    m_progress = progress.fraction;
    m_message = progress.message;
    emit changed();
}

QCoro::Task<> ReviewAIModel::reported(QPointer<ReviewAIModel> self, ReviewAnalysisProgress progress, QString key,
                                      QUuid token)
{
    if (self)
        self->setProgress(progress, key, token);
    co_return;
}

QCoro::Task<> ReviewAIModel::perform(QPointer<ReviewAIModel> self, ReviewAnalyzer analyzer, Run run,
                                     std::vector<ReviewInput> reviews, std::int64_t appID, QString country,
                                     std::optional<QString> appName)
{
    const ReviewAnalysisProgressHandler progress = [self, key = run.key, token = run.token](ReviewAnalysisProgress p) {
        return reported(self, std::move(p), key, token);
    };
    std::optional<ReviewAnalysis> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<ReviewAnalysis> analysing =
            analyzer.analyze(std::move(reviews), appID, std::move(country), std::move(appName), progress, run.cancel);
        ReviewAnalysis analysed = co_await analysing;
        run.cancel.throwIfCancelled();
        result = std::move(analysed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (result) {
        try {
            ReviewAnalysisCache::save(*result, run.dataDirectory);
        } catch (const std::exception &) {
            // The result is shown all the same; the next run saves again.
        }
        if (self && self->current(run)) {
            self->m_analysis = std::move(result);
            self->m_stale = false;
        }
    } else if (failure && !CancellationError::matches(failure) && self && self->current(run)
               && !run.cancel.isCancelled()) {
        self->m_error = UserFacingError::describe(failure);
    }
    if (self && self->current(run)) {
        self->m_running = false;
        self->m_task.reset();
        emit self->changed();
    }
}

} // namespace Orvane
