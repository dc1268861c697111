#pragma once

#include "Competitors/CompetitorSort.h"
#include "Competitors/ScreenKey.h"
#include "Kit/Clock.h"
#include "EngineAPI/AppRow.h"
#include "EngineAPI/StoreDataAPI.h"
#include "State/AppState.h"
#include "State/ChangeNotifier.h"
#include "State/ScreenLoader.h"
#include "State/ScreenMemory.h"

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

    // What one storefront's list shows.
    struct Screen {
        QList<AppRow> rows;
        std::optional<std::int64_t> selection;
        QList<AppRow> suggestions;
        bool inferred = false;
        QMap<std::int64_t, QString> reasons;
        QSet<std::int64_t> watched;
        // The failure of the latest suggestions load, as the engine wrote it; none once one answers.
        std::optional<QString> suggestionsProblem;
    };
    // Kept by the state while the page is away: the sort and the search text for all storefronts.
    struct Memory {
        MemoryByKey<QString, Screen> storefronts;
        CompetitorSort sortOrder;
        QString addText;
    };

    explicit CompetitorWatchStore(AppState &state, std::shared_ptr<Clock> clock = Clock::system(),
                                  QObject *parent = nullptr);
    ~CompetitorWatchStore() override;

    AppState *state() const { return m_state; }

    QList<AppRow> rows() const { return screen().rows; }
    // The rows in the table's order.
    QList<AppRow> sortedRows() const { return sortOrder().sorted(rows()); }
    std::optional<std::int64_t> selection() const { return screen().selection; }
    void setSelection(std::optional<std::int64_t> id);
    CompetitorSort sortOrder() const { return m_memory->sortOrder; }
    void setSortOrder(CompetitorSort order);
    QList<AppRow> suggestions() const { return screen().suggestions; }
    bool suggestionsAreInferred() const { return screen().inferred; }
    std::optional<QString> suggestionsProblem() const { return screen().suggestionsProblem; }
    QMap<std::int64_t, QString> reasons() const { return screen().reasons; }
    QSet<std::int64_t> watched() const { return screen().watched; }
    bool loading() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }

    QString addText() const { return m_memory->addText; }
    // Every edit restarts the search.
    void setAddText(const QString &text);
    const QList<AppRow> &matches() const { return m_matches; }
    const QString &matchedQuery() const { return m_matchedQuery; }
    bool searching() const { return m_search.loading(); }
    std::optional<QString> searchProblem() const;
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
    Completion<> choose(std::int64_t id);
    // Add and Return in the field: the add target, if any.
    Completion<> addFromField();
    // "Track" on a suggestion.
    Completion<> track(std::int64_t id);
    // "Stop Tracking": at once, without reloading.
    Completion<> remove(std::int64_t id);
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

    // What one load found; a failure of the suggestions alone keeps the table.
    struct Loaded {
        QList<std::int64_t> ids;
        QList<AppRow> rows;
        std::optional<Suggestions> suggestions;
        std::exception_ptr suggestionsFailure;
    };

    void stateChanged();
    void beginLoad();
    void beginSearch();
    void applyLoad(const ScreenKey &key, Loaded loaded);
    Screen screen() const
    {
        return m_state ? m_memory->storefronts.value(m_state->navigation().storefront()) : Screen{};
    }
    Screen &screen(const QString &storefront) { return m_memory->storefronts[storefront]; }
    void notify() { m_notifier.notify(); }
    static QCoro::Task<Loaded> load(QPointer<AppState> state, ScreenKey key);
    static QCoro::Task<QList<AppRow>> search(QPointer<AppState> state, SearchKey key, CancellationToken token,
                                             std::shared_ptr<Clock> clock);
    static QCoro::Task<> runAdd(QPointer<CompetitorWatchStore> self, std::int64_t id);
    static QCoro::Task<> runRemove(QPointer<CompetitorWatchStore> self, std::int64_t id);

    QPointer<AppState> m_state;
    std::shared_ptr<Clock> m_clock;
    ChangeNotifier m_notifier;
    std::shared_ptr<Memory> m_memory;

    QList<AppRow> m_matches;
    QString m_matchedQuery;

    bool m_started = false;
    ScreenLoader<ScreenKey> m_loader{this, m_notifier};
    // A failed search is its error; the match list shows its text.
    ScreenLoader<SearchKey> m_search{this, m_notifier};
};

} // namespace Orvane
