#pragma once

#include "EngineAPI/DiscoveryRow.h"
#include "EngineAPI/KeywordsAPI.h"
#include "Keywords/Discover/BulkRow.h"
#include "Kit/Clock.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "State/ScreenMemory.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

// The keyword Discover tab's state and actions: one keyword's analysis and related searches,
// the bulk comparison, tracking from the tab and the competitor keyword ideas. Everything but
// the query (a per-app setting) and the discovery sheet's open flag is kept in the state for
// its life, per storefront (the comparison's sort order per app), so a rebuilt screen finds it
// as it was; every run writes to the storefront it started in. The runs' loaders live in that
// memory too, so a run finishes after its screen is gone; their busy flags, not locks, keep a
// second run from starting. Main thread only; `changed` comes at most once per event-loop turn.
class KeywordDiscoverStore final : public QObject {
    Q_OBJECT

public:
    // The shortest time an analysis, a tracking request and a comparison show as busy.
    static constexpr std::chrono::milliseconds minimumBusy{500};
    static constexpr int visibleSuggestionLimit = 20;
    // The stored setting that holds the query, per app.
    static constexpr const char *queryKey = "lastKeywordQuery";
    // The operation id of the comparison batch.
    static constexpr const char *comparisonOperation = "keywords";

    explicit KeywordDiscoverStore(AppState &state,
                                  ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                                  std::shared_ptr<Clock> clock = Clock::system(),
                                  QObject *parent = nullptr);
    ~KeywordDiscoverStore() override;

    AppState *state() const { return m_state.data(); }

    // MARK: Fields

    // The field's text as typed, stored under "lastKeywordQuery".
    QString query() const;
    void setQuery(QString query);

    // Kept per storefront.
    std::optional<KeywordsAPI::KeywordAnalysis> analysis() const { return screen().analysis; }
    QStringList suggestions() const { return screen().suggestions; }
    QList<BulkRow> bulk() const { return screen().bulk; }
    bool loading() const { return runs().running(Run::Kind::Analysis); }
    bool bulkLoading() const { return runs().running(Run::Kind::Comparison); }
    bool bulkCancelled() const { return screen().bulkCancelled; }
    std::int64_t bulkRequested() const { return screen().bulkRequested; }
    std::int64_t bulkErrors() const { return screen().bulkErrors; }
    QStringList trackingKeywords() const;
    QSet<QString> trackedSet() const { return screen().trackedSet; }
    std::optional<QString> error() const { return errorText(researchError()); }
    // Whether running the analysis again could mend the failure shown: not for a keyword that
    // is too long, nor for what the engine refuses as it stands.
    bool retryHelps() const;
    // The longest keyword the store can analyse, in characters.
    static int keywordLimit();
    // The same failure with its occurrence: a run that fails again with the same text is new.
    std::optional<ScreenError> researchError() const;
    std::optional<QString> notice() const { return screen().notice; }
    bool discovering() const { return runs().discovering(); }
    QList<DiscoveryRow> discoveryRows() const { return screen().discoveryRows; }
    std::optional<QString> discoveryError() const;
    std::optional<QString> discoveryStatus() const { return screen().discoveryStatus; }
    // How many competitor listings the ideas were drawn from.
    std::int64_t discoveryCompetitors() const { return screen().discoveryCompetitors; }
    // "Using the first 20 of your 23 competitors." when there were more than the engine takes.
    std::optional<QString> discoveryNote() const { return screen().discoveryNote; }
    // The keyword being untracked, from whichever control started it.
    std::optional<QString> untrackingKeyword() const { return screen().untrackingKeyword; }
    // Kept per app.
    QList<BulkSort> bulkSort() const { return m_memory->bulkSort; }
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

    Completion<> analyze();
    QCoro::Task<> loadTracked();
    QCoro::Task<> track(QStringList keywords);
    Completion<> untrack(QString keyword);
    QCoro::Task<> compareAll();
    void cancelComparison();
    QCoro::Task<> discoverCompetitorTerms();
    // The keywords as shown (not lower-cased), one "watch_add" at a time; toasts say how it
    // ended.
    Completion<> trackDiscoveredKeywords(QStringList keywords);
    // The discovery rows not tracked yet, in row order.
    QStringList untrackedDiscoveryKeywords() const;
    // Closes the sheet and hands the search for competitors to a new chat, then opens the chat.
    void findCompetitorsInChat();

signals:
    void changed();

private:
    QCoro::Task<> trackingDiscovered(QStringList keywords);
    QCoro::Task<> untracking(QString keyword);
    QCoro::Task<> analyzing();
    // What the tab shows in one storefront.
    struct Screen {
        std::optional<KeywordsAPI::KeywordAnalysis> analysis;
        QStringList suggestions;
        QList<BulkRow> bulk;
        bool bulkCancelled = false;
        std::int64_t bulkRequested = 0;
        std::int64_t bulkErrors = 0;
        // The ideas being added; a tracking run's keywords are its key.
        QStringList trackingKeywords;
        QSet<QString> trackedSet;
        std::optional<QString> notice;
        QList<DiscoveryRow> discoveryRows;
        std::optional<QString> discoveryStatus;
        std::int64_t discoveryCompetitors = 0;
        std::optional<QString> discoveryNote;
        std::optional<QString> untrackingKeyword;
        // The analysis failed on the keyword as typed, before any call.
        bool keywordRefused = false;
    };
    // What a run of one storefront does; its loader owns its busy flag and its error.
    struct Run {
        enum class Kind { Analysis, Comparison, Tracking, Discovery };
        Kind kind = Kind::Analysis;
        QStringList keywords;
        bool operator==(const Run &) const = default;
    };
    // One storefront's runs, kept with the memory so they finish after the screen is gone.
    // Analysis, comparison and tracking share the screen's error and never overlap (the busy
    // check keeps a second from starting), so they are one loader.
    struct Runs {
        Runs(QObject *owner, const std::function<void()> &notify) : main(owner, notify), discovery(owner, notify) {}
        ScreenLoader<Run> main;
        ScreenLoader<Run> discovery;
        bool running(Run::Kind kind) const { return main.loading() && main.key() && main.key()->kind == kind; }
        bool discovering() const { return discovery.loading(); }
    };
    // Kept by the state for its life. A run outlives the store that began it, so the stores of
    // this screen alive in the state are told of every write: the screen rebuilt meanwhile
    // must redraw.
    struct Memory {
        // Bound to the memory, not to a store: the runs' answers land while the memory lives.
        QObject owner;
        MemoryByKey<QString, Screen> storefronts;
        std::map<QString, std::unique_ptr<Runs>> runs;
        QList<BulkSort> bulkSort{BulkSort{BulkSort::Key::Opportunity, false}};
        QList<QPointer<KeywordDiscoverStore>> live;
        void announce() const;
        Runs &runsOf(const QString &storefront);
    };

    // One storefront's values, taken when a run starts, so every write of the run lands there.
    struct Places {
        std::shared_ptr<Memory> memory;
        QString storefront;

        const Screen &screen() const { return memory->storefronts[storefront]; }
        Runs &runs() const { return memory->runsOf(storefront); }
        bool busy() const;
        template <typename T, typename V> void write(T Screen::*field, V value) const
        {
            memory->storefronts[storefront].*field = T(std::move(value));
            memory->announce();
        }
    };
    Places currentPlaces() const;
    Screen screen() const;
    const Runs &runs() const;

    struct TrackedKey {
        std::int64_t appID = 0;
        QString storefront;
        bool operator==(const TrackedKey &) const = default;
    };

    Completion<> loadTrackedInto(Places target);
    void storefrontChanged();
    void reloadTrackedIfKeyChanged();
    TrackedKey trackedKey() const;
    void markChanged();

    QPointer<AppState> m_state;
    QPointer<ErrorToastCenter> m_toasts;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Memory> m_memory;

    bool m_discoveryPresented = false;
    bool m_started = false;
    // Whether the tracked set was loaded for the current key while started.
    bool m_trackedFresh = false;
    ChangeNotifier m_notifier;
    ScreenLoader<TrackedKey> m_trackedLoads{this, m_notifier};
};

} // namespace Orvane
