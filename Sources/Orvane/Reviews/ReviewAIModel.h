#pragma once

#include "AI/ReviewAIProvider.h"
#include "ReviewAnalysis/ReviewAnalysis.h"
#include "ReviewAnalysis/ReviewAnalyzer.h"
#include "State/ActionRunner.h"
#include "Support/CancellationToken.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane {

// The AI analysis behind the Reviews page: the saved analysis of the loaded app, storefront and
// reviews (stale when made from other reviews or an older prompt), and at most one run at a
// time with its progress, cancel and error. Every finished run is saved in the analysis cache.
// One per app state, kept while the state lives, so a run outlives the screen. A run changes
// what is shown only while it is still the current one: a new review set or Stop ends it.
// Main thread only.
class ReviewAIModel final : public QObject {
    Q_OBJECT

public:
    using Resolver = std::function<std::shared_ptr<const ReviewAIProvider>()>;
    // For tests: the analyzer of a run (the provider, 250 reviews a chunk by default).
    using AnalyzerFactory = std::function<ReviewAnalyzer(std::shared_ptr<const ReviewAIProvider>)>;

    static const QString unavailableText;

    // `dataDirectory` holds the analysis cache. The resolver is asked anew every time a
    // connection is needed; the default asks the user's one AI connection.
    explicit ReviewAIModel(QString dataDirectory, Resolver resolver = {}, QObject *parent = nullptr);
    ~ReviewAIModel() override;

    static Resolver defaultResolver();
    void setAnalyzerFactory(AnalyzerFactory factory) { m_factory = std::move(factory); }

    const std::optional<ReviewAnalysis> &analysis() const { return m_analysis; }
    bool stale() const { return m_stale; }
    bool running() const { return m_runner.busy(); }
    double progress() const { return m_progress; }
    const QString &message() const { return m_message; }
    std::optional<QString> error() const;
    const std::optional<QString> &providerLabel() const { return m_providerLabel; }
    // "<app>|<country>|<fingerprint>" of the last load.
    const QString &key() const { return m_key; }

    void refreshProvider();
    // Shows the saved analysis for these reviews; a new review set ends a run in progress.
    void load(std::int64_t appID, const QString &country, const std::vector<ReviewInput> &reviews);
    // Starts an analysis unless one is running; returns at once.
    void run(std::int64_t appID, const QString &country, const std::optional<QString> &appName,
             const std::vector<ReviewInput> &reviews);
    void cancel();

signals:
    void changed();

private:
    void setProgress(const ReviewAnalysisProgress &progress);
    static QCoro::Task<ReviewAnalysis> perform(ReviewAnalyzer analyzer, std::vector<ReviewInput> reviews,
                                               std::int64_t appID, QString country,
                                               std::optional<QString> appName, QString dataDirectory,
                                               CancellationToken stop,
                                               ActionProgress<ReviewAnalysisProgress> progress);

    QString m_dataDirectory;
    Resolver m_resolve;
    AnalyzerFactory m_factory;
    std::optional<ReviewAnalysis> m_analysis;
    bool m_stale = false;
    double m_progress = 0;
    QString m_message;
    std::optional<QString> m_providerLabel;
    QString m_key;
    // Stop's token for the analyzer. The runner's own token also ends with the model, and a run
    // outliving its model goes on to save its result, so only Stop or a new review set ends it.
    std::optional<CancellationToken> m_stop;
    ActionRunner m_runner{this, [this] { emit changed(); }};
};

} // namespace Orvane
