#pragma once

#include "Kit/Clock.h"
#include "Kit/ErrorToastCenter.h"
#include "Research/BulkRow.h"
#include "EngineAPI/DiscoveryRow.h"
#include "EngineAPI/KeywordsAPI.h"
#include "State/AppState.h"
#include "State/Kept.h"
#include "Support/CancellationToken.h"
#include "Support/ChangeNotifier.h"
#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

// The keyword research tab's state and actions: one keyword's analysis and related searches,
// the bulk comparison, tracking from research and the competitor keyword ideas. Everything but
// the query (a per-app setting) and the discovery sheet's open flag is kept in the state for
// its life, per storefront (the comparison's sort order per app), so a rebuilt screen finds it
// as it was; every run writes to the storefront it started in. Busy flags, not locks, keep a
// second run from starting. Main thread only; `changed` comes at most once per event-loop turn.
class KeywordResearchStore final : public QObject {
    Q_OBJECT

public:
    // The shortest time an analysis, a tracking request and a comparison show as busy.
    static constexpr std::chrono::milliseconds minimumBusy{500};
    static constexpr int visibleSuggestionLimit = 20;
    // The stored setting that holds the query, per app.
    static constexpr const char *queryKey = "lastKeywordQuery";
    // The operation id of the comparison batch.
    static constexpr const char *comparisonOperation = "keywords";

    explicit KeywordResearchStore(AppState &state,
                                  ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                                  std::shared_ptr<Clock> clock = Clock::system(),
                                  QObject *parent = nullptr);
    ~KeywordResearchStore() override;

    AppState *state() const { return m_state.data(); }

    // MARK: Fields

    // The field's text as typed, stored under "lastKeywordQuery".
    QString query() const;
    void setQuery(QString query);

    // Kept per storefront.
    std::optional<KeywordsAPI::KeywordAnalysis> analysis() const { return m_analysis.value(); }
    QStringList suggestions() const { return m_suggestions.value(); }
    QList<BulkRow> bulk() const { return m_bulk.value(); }
    bool loading() const { return m_loading.value(); }
    bool bulkLoading() const { return m_bulkLoading.value(); }
    bool bulkCancelled() const { return m_bulkCancelled.value(); }
    std::int64_t bulkRequested() const { return m_bulkRequested.value(); }
    std::int64_t bulkErrors() const { return m_bulkErrors.value(); }
    QStringList trackingKeywords() const { return m_trackingKeywords.value(); }
    QSet<QString> trackedSet() const { return m_trackedSet.value(); }
    std::optional<QString> error() const { return m_error.value(); }
    std::optional<QString> notice() const { return m_notice.value(); }
    bool discovering() const { return m_discovering.value(); }
    QList<DiscoveryRow> discoveryRows() const { return m_discoveryRows.value(); }
    std::optional<QString> discoveryError() const { return m_discoveryError.value(); }
    std::optional<QString> discoveryStatus() const { return m_discoveryStatus.value(); }
    // Kept per app.
    QList<BulkSort> bulkSort() const { return m_bulkSort.value(); }
    void setBulkSort(QList<BulkSort> order);

    // Plain view state: false whenever the store is made.
    bool discoveryPresented() const { return m_discoveryPresented; }
    void setDiscoveryPresented(bool presented);

    // MARK: Derived

    // The first 20 related searches.
    QStringList visibleSuggestions() const;
    // The trimmed, lower-cased query (possibly empty), then the visible related searches
    // unchanged: no duplicate is dropped.
    QStringList comparisonKeywords() const;
    // `bulk` in `bulkSort` order.
    QList<BulkRow> sortedBulk() const;
    // An analysis, a comparison or a tracking request runs.
    bool busy() const;
    // Whether the comparison panel shows: rows, a running, cancelled or partly failed run.
    bool showsComparison() const;
    // The query as analysed: spaces and tabs trimmed, lower case.
    static QString normalized(const QString &query);

    // MARK: Screen triggers

    // The screen is shown: takes a handed-over keyword, analyses when nothing is shown, loads
    // the tracked set; then, while started, takes every new keyword request, analyses on a
    // storefront change when that storefront has nothing, and reloads the tracked set whenever
    // the selected app or the storefront changes.
    void start();
    // The screen is gone; running operations finish into their kept slots.
    void stop();
    // Starts an analysis when this storefront has none, the query is not empty, none runs and
    // no error is shown.
    void analyzeIfEmpty();
    // Takes AppState::keywordRequest: clears it (and its stored copy), puts it in the query and
    // starts an analysis.
    void consumeRequest();

    // MARK: Operations (never throw; failures end in `error`, `discoveryError` or a toast)

    QCoro::Task<> analyze();
    QCoro::Task<> loadTracked();
    QCoro::Task<> track(QStringList keywords);
    QCoro::Task<> untrack(QString keyword);
    QCoro::Task<> compareAll();
    void cancelComparison();
    QCoro::Task<> discoverCompetitorTerms();
    // The keywords as shown (not lower-cased), one "watch_add" at a time; toasts say how it
    // ended.
    QCoro::Task<> trackDiscoveredKeywords(QStringList keywords);
    // The discovery rows not tracked yet, in row order.
    QStringList untrackedDiscoveryKeywords() const;
    // Closes the sheet and hands the search for competitors to a new chat, then opens the chat.
    void findCompetitorsInChat();

signals:
    void changed();

private:
    // The stores of this screen alive in the state, told of every write of a run: a run
    // outlives the store that began it, and the screen rebuilt meanwhile must redraw.
    struct Stores {
        QList<QPointer<KeywordResearchStore>> live;
        void announce() const;
    };

    // The per-storefront slots of one storefront, taken when a run starts, so every write of
    // the run lands there.
    struct Places {
        std::shared_ptr<Stores> stores;
        Kept<std::optional<KeywordsAPI::KeywordAnalysis>>::Binding analysis;
        Kept<QStringList>::Binding suggestions;
        Kept<QList<BulkRow>>::Binding bulk;
        Kept<bool>::Binding loading;
        Kept<bool>::Binding bulkLoading;
        Kept<bool>::Binding bulkCancelled;
        Kept<std::int64_t>::Binding bulkRequested;
        Kept<std::int64_t>::Binding bulkErrors;
        Kept<QStringList>::Binding trackingKeywords;
        Kept<QSet<QString>>::Binding trackedSet;
        Kept<std::optional<QString>>::Binding error;
        Kept<std::optional<QString>>::Binding notice;
        Kept<bool>::Binding discovering;
        Kept<QList<DiscoveryRow>>::Binding discoveryRows;
        Kept<std::optional<QString>>::Binding discoveryError;
        Kept<std::optional<QString>>::Binding discoveryStatus;

        bool busy() const;
        template <typename T> void write(const typename Kept<T>::Binding &slot, T value) const
        {
            slot.set(std::move(value));
            if (stores)
                stores->announce();
        }
    };
    Places currentPlaces() const;

    QCoro::Task<> loadTrackedInto(Places target, CancellationToken token);
    void stateChanged(AppState::Changes what);
    void reloadTrackedIfKeyChanged();
    QString trackedKey() const;
    void markChanged();

    QPointer<AppState> m_state;
    QPointer<ErrorToastCenter> m_toasts;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Stores> m_stores;

    Kept<std::optional<KeywordsAPI::KeywordAnalysis>> m_analysis;
    Kept<QStringList> m_suggestions;
    Kept<QList<BulkRow>> m_bulk;
    Kept<bool> m_loading;
    Kept<bool> m_bulkLoading;
    Kept<bool> m_bulkCancelled;
    Kept<std::int64_t> m_bulkRequested;
    Kept<std::int64_t> m_bulkErrors;
    Kept<QStringList> m_trackingKeywords;
    Kept<QSet<QString>> m_trackedSet;
    Kept<std::optional<QString>> m_error;
    Kept<std::optional<QString>> m_notice;
    Kept<bool> m_discovering;
    Kept<QList<DiscoveryRow>> m_discoveryRows;
    Kept<std::optional<QString>> m_discoveryError;
    Kept<std::optional<QString>> m_discoveryStatus;
    Kept<QList<BulkSort>> m_bulkSort;

    bool m_discoveryPresented = false;
    bool m_started = false;
    // The app and storefront the tracked set was last loaded for while started.
    std::optional<QString> m_trackedKey;
    CancellationToken m_trackedLoad;
    ChangeNotifier m_notifier;
};

} // namespace Orvane
