#pragma once

#include "State/AppState.h"
#include "EngineAPI/AppRow.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/ReviewsAPI.h"
#include "Reviews/ReviewAIModel.h"
#include "Reviews/ReviewExplorer.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "State/ScreenMemory.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane {

class AppState;
class ReviewAIModel;

// The Reviews page: the recent reviews of one app (the user's or a competitor) in the state's
// storefront, the explorer's filters, sort and selection, the insights mode, and the AI model.
// The sample, its id filter and selection are kept per storefront, the target app, the rating
// filter and the sort for all of them; the tab, the insights mode and the search text are stored
// settings. A load writes only while its app and storefront are still the page's.
class ReviewsStore final : public QObject {
    Q_OBJECT

public:
    using Review = ReviewsAPI::StoreReview;
    enum class Tab { Explorer, Insights };
    enum class Mode { Words, AI };
    enum class Content { PickApp, Loading, Failed, Empty, Insights, Explorer };

    struct Sample {
        std::optional<std::int64_t> loadedID;
        std::vector<Review> reviews;
        JSONValue summary;
        QStringList limitations;
        std::optional<AppRow> overall;
        std::optional<ReviewExplorer::IdFilter> idFilter;
        std::optional<QString> selection;
    };

    // Kept by the state while the page is away.
    struct Memory {
        std::optional<std::int64_t> appID;
        MemoryByKey<QString, Sample> samples;
        int ratingFilter = 0;
        ReviewExplorer::SortOrder sortOrder;
        std::unique_ptr<ReviewAIModel> ai;
        ~Memory();
    };

    struct LoadKey {
        std::int64_t appID = 0;
        QString storefront;
        bool operator==(const LoadKey &) const = default;
    };

    static const QString tabKey;
    static const QString modeKey;
    static const QString searchKey;

    explicit ReviewsStore(AppState &state, QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    // The state's one model, made on first use.
    static ReviewAIModel &aiModel(AppState &state);
    ReviewAIModel &ai() const { return *m_ai; }

    std::optional<std::int64_t> appID() const { return m_memory->appID; }
    void setAppID(std::optional<std::int64_t> id);
    QString storefront() const;
    // The current storefront's sample.
    const Sample &sample() const;
    const std::vector<Review> &reviews() const { return sample().reviews; }
    bool loading() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    Content content() const;
    // The store row's name, else the saved app's, else none.
    std::optional<QString> appName() const;
    QString subtitle() const;
    QStringList shownLimitations() const;

    Tab tab() const;
    void setTab(Tab tab);
    Mode mode() const;
    void setMode(Mode mode);
    QString search() const;
    void setSearch(const QString &text);
    int ratingFilter() const { return m_memory->ratingFilter; }
    void setRatingFilter(int rating);
    std::optional<ReviewExplorer::IdFilter> idFilter() const { return sample().idFilter; }
    void setIdFilter(std::optional<ReviewExplorer::IdFilter> filter);
    std::optional<QString> selection() const { return sample().selection; }
    void setSelection(std::optional<QString> id);
    ReviewExplorer::SortOrder sortOrder() const { return m_memory->sortOrder; }
    void setSortOrder(ReviewExplorer::SortOrder order);
    ReviewExplorer::Filters filters() const;
    std::vector<Review> filtered() const;
    // The selected review while it passes the filters.
    std::optional<Review> selectedReview() const;

    // Loads once shown, and again whenever the app or the storefront changes.
    void start();
    Completion<> load();
    void consumeRequest();

    // The insights' actions: the explorer with a search, or with the reviews behind a finding.
    void searchFor(const QString &term);
    void showReviews(const QString &title, const QStringList &ids);
    void backToAnalysis();
    void clearFilters();
    // The insights header's button: the AI mode, and a run unless a current analysis is shown.
    void analyzeWithAI();
    void runAI();

    // "reviewReplyDraft.<app>.<storefront>.<review id>" in the state's settings.
    std::optional<QString> replyDraftKey(const QString &reviewID) const;
    QString replyDraft(const QString &reviewID) const;
    void setReplyDraft(const QString &reviewID, const QString &text);

signals:
    void changed();

private:
    std::shared_ptr<UserDefaults> settings() const;
    struct Loaded {
        ReviewsAPI::AppReviews answer;
        std::optional<AppRow> overall;
    };
    Sample &currentSample();
    void storefrontChanged();
    void notify() { m_notifier.notify(); }
    static QCoro::Task<Loaded> fetch(EngineRequests::SenderRef engine, QPointer<AppState> state, LoadKey key,
                                     CancellationToken token);

    QPointer<AppState> m_state;
    // What the page sends ends with it; a change already sent goes on.
    EngineRequests::Sender m_engine;
    ChangeNotifier m_notifier;
    std::shared_ptr<Memory> m_memory;
    QPointer<ReviewAIModel> m_ai;
    ScreenLoader<LoadKey> m_loader{this, m_notifier};
    bool m_started = false;
};

} // namespace Orvane
