#pragma once

#include "Competitors/CompetitorSort.h"
#include "Competitors/ScreenKey.h"
#include "Kit/Clock.h"
#include "State/Kept.h"
#include "EngineAPI/AppRow.h"
#include "EngineAPI/StoreDataAPI.h"
#include "Support/ChangeNotifier.h"
#include "Support/KeyedTask.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;

// The watch list of the competitors page: the storefront's tracked competitors, the App Store
// search that adds one, and the engine's suggestions for the selected app. Tables, suggestions
// and errors are kept per storefront; the sort and the search text for all of them.
//
// Loads and searches are bound to their key (storefront, app, last sync; the search text): a
// newer one cancels the older, and one that was cancelled, superseded or outlived by a change
// of storefront writes nothing, so no answer lands in another storefront's values.
class CompetitorWatchStore final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds searchDelay{350};
    static constexpr int shownMatches = 5;
    static constexpr int shownSuggestions = 8;

    // What one answer of "get_similar_apps" suggests.
    struct Suggestions {
        QList<AppRow> rows;
        bool inferred = false;
        QMap<std::int64_t, QString> reasons;
        bool operator==(const Suggestions &) const = default;
    };

    explicit CompetitorWatchStore(AppState &state, std::shared_ptr<Clock> clock = Clock::system(),
                                  QObject *parent = nullptr);
    ~CompetitorWatchStore() override;

    AppState *state() const { return m_state; }

    QList<AppRow> rows() const { return m_rows.value(); }
    // The rows in the table's order.
    QList<AppRow> sortedRows() const { return sortOrder().sorted(rows()); }
    std::optional<std::int64_t> selection() const { return m_selection.value(); }
    void setSelection(std::optional<std::int64_t> id);
    CompetitorSort sortOrder() const { return m_sortOrder.value(); }
    void setSortOrder(CompetitorSort order);
    QList<AppRow> suggestions() const { return m_suggestions.value(); }
    bool suggestionsAreInferred() const { return m_inferred.value(); }
    QMap<std::int64_t, QString> reasons() const { return m_reasons.value(); }
    QSet<std::int64_t> watched() const { return m_watched.value(); }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error.value(); }

    QString addText() const { return m_addText.value(); }
    // Every edit restarts the search.
    void setAddText(const QString &text);
    const QList<AppRow> &matches() const { return m_matches; }
    const QString &matchedQuery() const { return m_matchedQuery; }
    bool searching() const { return m_searching; }
    const std::optional<QString> &searchProblem() const { return m_searchProblem; }
    // Whether the match list shows at all (two characters or more).
    bool showsMatchList() const;
    // The app Add would add: an id read from the text, else the first untracked match of the
    // current text.
    std::optional<std::int64_t> addTarget() const;
    // The product profile card shows for a selected app outside the tour.
    bool showsProfileCard() const;

    // The screen came on screen: loads for the current key (and again whenever it changes) and
    // searches the kept text.
    void start();
    // Loads again now (retry, after an add, after the profile changed).
    void reload();
    // Add, Return, a click on a match: empties the field and tracks the app.
    QCoro::Task<> choose(std::int64_t id);
    // Add and Return in the field: the add target, if any.
    QCoro::Task<> addFromField();
    // "Track" on a suggestion.
    QCoro::Task<> track(std::int64_t id);
    // "Stop Tracking": at once, without reloading.
    QCoro::Task<> remove(std::int64_t id);
    void openDetails(std::int64_t id);
    void readReviews(std::int64_t id);

    static QString footer(int count);
    static Suggestions readSuggestions(const StoreDataAPI::SimilarApps &answer,
                                       const QSet<std::int64_t> &watched,
                                       std::optional<std::int64_t> ownApp);
    static QString noMatchesText();
    static QString searchFailedText();

signals:
    void changed();

private:
    struct SearchKey {
        QString text;
        QString storefront;
        std::int64_t appID = 0;
        bool operator==(const SearchKey &) const = default;
    };

    void stateChanged();
    void beginLoad();
    void beginSearch();
    bool isCurrent(const CancellationToken &token, const ScreenKey &key) const;
    bool isCurrentSearch(const CancellationToken &token, const SearchKey &key) const;
    void notify() { m_notifier.notify(); }
    static QCoro::Task<> runLoad(QPointer<CompetitorWatchStore> self, ScreenKey key,
                                 CancellationToken token);
    static QCoro::Task<> runSearch(QPointer<CompetitorWatchStore> self, SearchKey key,
                                   CancellationToken token, std::shared_ptr<Clock> clock);
    static QCoro::Task<> runAdd(QPointer<CompetitorWatchStore> self, std::int64_t id);
    static QCoro::Task<> runRemove(QPointer<CompetitorWatchStore> self, std::int64_t id);

    QPointer<AppState> m_state;
    std::shared_ptr<Clock> m_clock;
    ChangeNotifier m_notifier;

    Kept<QList<AppRow>> m_rows;
    Kept<std::optional<std::int64_t>> m_selection;
    Kept<CompetitorSort> m_sortOrder;
    Kept<QList<AppRow>> m_suggestions;
    Kept<bool> m_inferred;
    Kept<QMap<std::int64_t, QString>> m_reasons;
    Kept<QString> m_addText;
    Kept<QSet<std::int64_t>> m_watched;
    Kept<std::optional<QString>> m_error;

    QList<AppRow> m_matches;
    QString m_matchedQuery;
    bool m_searching = false;
    std::optional<QString> m_searchProblem;
    bool m_loading = false;

    bool m_started = false;
    KeyedTask<ScreenKey> m_loads{this};
    KeyedTask<SearchKey> m_searches{this};
};

} // namespace Orvane
