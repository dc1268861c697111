#pragma once

#include "State/ChangeNotifier.h"
#include "Kit/ErrorToastCenter.h"
#include "State/ActionRunner.h"
#include "State/AppState.h"
#include "State/ScreenLoader.h"
#include "State/ScreenMemory.h"
#include "RankFigures/ListingText.h"
#include "Tracking/TrackingCards.h"
#include "Tracking/TrackingFilter.h"
#include "RankFigures/TrackingInsight.h"
#include "Tracking/TrackingStats.h"
#include "Tracking/TrackingSuggestion.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace Orvane {

// The tracking tab's state and actions: the selected app's tracked keywords in the storefront
// with their listing, listing changes, difficulties and suggestions, the table's filter,
// search, sort and selection, and the figures drawn from them. What must survive navigation
// is kept in the state (per storefront where it depends on it), so a rebuilt tab finds it as
// it was; every load writes to the storefront it started in. While started, the tab reloads
// whenever its load key (app, storefront, last sync, reload token, whether rank checks are
// pending) changes, cancelling the load before. Main thread only; `changed` comes at most once
// per event-loop turn.
class TrackingDashboardStore final : public QObject {
    Q_OBJECT

public:
    enum class SortKey { Keyword, Position, Change7d, Volume, Difficulty };
    struct Sort {
        SortKey key = SortKey::Position;
        bool ascending = true;
        bool operator==(const Sort &) const = default;
    };

    // The file a CSV export suggests, and its text.
    struct Export {
        QString csv;
        QString suggestedName;
    };

    // `scope` keeps the tab's values apart from another instance's.
    explicit TrackingDashboardStore(AppState &state, QString scope = {},
                                    ErrorToastCenter &toasts = ErrorToastCenter::shared(),
                                    QObject *parent = nullptr);
    ~TrackingDashboardStore() override;

    // MARK: Kept state (per storefront unless noted)

    QList<TrackedKeyword> items() const { return screen().items; }
    // Not per storefront: ids carry their storefront, so another storefront's match no row.
    QSet<QString> selection() const { return scope().selection; }
    void setSelection(QSet<QString> selection);
    // Not per storefront.
    QList<Sort> sortOrder() const { return scope().sortOrder; }
    void setSortOrder(QList<Sort> order);
    // Not per storefront.
    TrackingFilter filter() const { return scope().filter; }
    void setFilter(TrackingFilter filter);
    // Not per storefront.
    QString search() const { return scope().search; }
    void setSearch(QString search);
    std::optional<QString> error() const { return screen().error; }
    std::optional<ListingText> listing() const { return screen().listing; }
    bool listingLoaded() const { return screen().listingLoaded; }
    std::optional<std::int64_t> loadedAppID() const { return screen().loadedAppID; }
    QList<ListingChange> changes() const { return screen().changes; }
    bool difficultyLoaded() const { return screen().difficultyLoaded; }
    QList<TrackingSuggestion> suggestions() const { return screen().suggestions; }
    bool suggestionsLoaded() const { return screen().suggestionsLoaded; }
    // The suggestions being tracked in this storefront, until the list holding them has loaded.
    QSet<QString> busyKeywords() const;

    // MARK: The tab's own state

    // True while the keyword list loads; false again whenever the tab is built.
    bool loading() const { return m_loader.loading(); }
    // True while the list or the figures that follow it (listing, difficulties, suggestions) load.
    bool settling() const { return m_loader.loading() || m_details.loading(); }
    // The newest measurement of the held keywords, for the page header.
    const std::optional<QDateTime> &lastChecked() const { return m_lastChecked; }
    // Raised by the page once the add-keywords sheet has saved keywords.
    int reloadToken() const { return m_reloadToken; }
    // Changes of the shown keywords made elsewhere that this tab has heard of.
    int watchListChanges() const { return m_watchListChanges; }
    void setReloadToken(int token);

    // MARK: Derived

    // The latest measurement of the held keywords, else the current time: every current and
    // week-ago figure of the tab is anchored to it.
    QDateTime now() const;
    // The user's current time zone, whose calendar days the series and the chart count in;
    // read at each redraw, so a zone changed while the app runs is followed.
    QTimeZone zone() const { return m_zone(); }
    // Tests give a zone of their own.
    void setZone(std::function<QTimeZone()> zone) { m_zone = std::move(zone); }
    // The held keywords that pass the filter and contain the trimmed, lower-cased search
    // text, stably sorted by the sort order.
    QList<TrackedKeyword> visibleRows() const;
    // "Title, Keywords" and the like, "Missing", or none while it cannot be told.
    std::optional<QString> listingLabel(const TrackedKeyword &keyword) const;
    TrackingStats stats() const;
    TrackingSparklines sparklines() const;
    QList<TrackingStatCard> statCards() const;
    // The insights panel's three lines.
    QList<TrackingInsight> insights() const;
    std::array<qsizetype, 5> filterCounts() const;
    // One line per rank measurement of every held keyword.
    Export exportCSV() const;
    // What the tab's load depends on: a change of any field loads again.
    struct TabKey {
        std::int64_t appID = 0;
        QString storefront;
        // The time of the last sync, to the millisecond; none before the first.
        std::optional<qint64> syncedMs;
        int reloadToken = 0;
        bool rankChecksDone = true;
        // Changes of the watch list made elsewhere since the tab was made.
        int watchListChanges = 0;
        bool operator==(const TabKey &) const = default;
        // Whether the two differ in the time of the last sync and nothing else.
        bool onlySyncDiffers(const TabKey &other) const;
    };
    // None without a selected app.
    std::optional<TabKey> loadKey() const;

    // MARK: Loading and actions

    // The tab is shown: loads now and again on every change of the load key.
    void start();
    // The tab is gone: cancels the running load.
    void stop();
    // The error banner's retry: a fresh load for the selected app.
    void retry();

    // Never throw: a failure becomes `error`, or is absorbed where it only adds a figure.
    Completion<> load(std::int64_t appID);
    Completion<> loadListing(std::int64_t appID);
    Completion<> loadDifficulty();
    Completion<> loadSuggestions(std::optional<SavedApp> app);
    Completion<> trackSuggestions(QStringList keywords, std::int64_t appID);
    Completion<> remove(TrackedKeyword keyword, std::int64_t appID);
    // With the difficulty known for the keyword's own storefront, or none.
    static TrackedKeyword withCachedDifficulty(TrackedKeyword keyword);

signals:
    void changed();

private:
    // What one storefront's tab shows.
    struct Screen {
        QList<TrackedKeyword> items;
        std::optional<QString> error;
        std::optional<ListingText> listing;
        bool listingLoaded = false;
        std::optional<std::int64_t> loadedAppID;
        QList<ListingChange> changes;
        bool difficultyLoaded = false;
        QList<TrackingSuggestion> suggestions;
        bool suggestionsLoaded = false;
    };
    // The figures of the held keywords, worked out again only when they change. Kept with the
    // scope's values, so a tab built again over the same list finds them made.
    struct Figures {
        QList<TrackedKeyword> items;
        std::optional<ListingText> listing;
        QList<ListingChange> changes;
        std::optional<TrackingStats> stats;
        std::optional<TrackingSparklines> sparklines;
        // The zone the sparklines counted days in.
        QByteArray sparklinesZone;
        std::optional<QList<TrackingInsight>> insights;
        std::optional<WeekChanges> weekChanges;
        std::optional<std::array<qsizetype, 5>> filterCounts;
        // The latest check of the list (none without any): `now`, asked several times a redraw.
        std::optional<std::optional<QDateTime>> latest;
        // The rows shown for a search, filter and order: a redraw with the same ones gets the
        // same list (and its buffer, so the table sees its rows unchanged at once).
        struct Visible {
            QString query;
            TrackingFilter filter;
            QList<Sort> order;
            QList<TrackedKeyword> rows;
        };
        std::optional<Visible> visible;
    };
    // One instance's values: per storefront, and the table's settings for all storefronts.
    struct Scope {
        MemoryByKey<QString, Screen> storefronts;
        QSet<QString> selection;
        QList<Sort> sortOrder{Sort{SortKey::Position, true}};
        TrackingFilter filter = TrackingFilter::All;
        QString search;
        // Of the current storefront's list.
        Figures figures;
    };
    // Kept by the state while the tab is away, per scope.
    struct Memory {
        std::map<QString, Scope> scopes;
    };
    // One storefront's values, taken when an operation starts, so its writes land there.
    struct Places {
        std::shared_ptr<Memory> memory;
        QString scope;
        QString storefront;
        Screen &screen() const { return memory->scopes[scope].storefronts[storefront]; }
    };
    Places currentPlaces() const;

    // Everything, or after a sync only what a sync changes: the ranks (the listing and its
    // changes come from App Store Connect, which a sync does not touch).
    enum class Reload { Everything, Ranks };
    struct LoadKey {
        std::int64_t appID = 0;
        QString storefront;
        bool operator==(const LoadKey &) const = default;
    };
    // The keyword list first (the loading flag is its own), then the figures that follow it;
    // the completion resolves once both have ended, whichever way.
    Completion<> beginLoad(std::int64_t appID, Places target, Reload what);
    QCoro::Task<> removing(TrackedKeyword keyword, std::int64_t appID);
    static QCoro::Task<> loadDetails(QPointer<TrackingDashboardStore> self, std::int64_t appID, Places target,
                                     CancellationToken token, Reload what);
    QCoro::Task<> loadListingInto(std::int64_t appID, Places target, CancellationToken token);
    QCoro::Task<> loadDifficultyInto(Places target, CancellationToken token);
    QCoro::Task<> loadSuggestionsInto(std::optional<SavedApp> app, Places target);

    void storefrontChanged();
    void reloadIfKeyChanged();
    // The state's requests say the watch list changed: a change of the shown app's keywords in
    // the shown storefront made elsewhere (the add-keywords sheet, the research tab) loads the
    // tab again; the tab's own changes update it themselves, and others it does not show.
    void watchListChanged(const WatchListChange &change);
    // Held while the tab's own change of the watch list runs.
    struct OwnChange {
        explicit OwnChange(TrackingDashboardStore *store);
        ~OwnChange();
        OwnChange(const OwnChange &) = delete;
        OwnChange &operator=(const OwnChange &) = delete;
        QPointer<TrackingDashboardStore> store;
    };
    void cancelLoad();
    void setLastChecked(const QList<TrackedKeyword> &items);
    void markChanged() { m_notifier.notify(); }

    template <typename T, typename V> void write(const Places &target, T Screen::*field, V value)
    {
        target.screen().*field = T(std::move(value));
        markChanged();
    }
    Scope &scope() const { return m_memory->scopes[m_scope]; }
    Screen screen() const;

    QPointer<AppState> m_state;
    QPointer<ErrorToastCenter> m_toasts;

    QString m_scope;
    std::shared_ptr<Memory> m_memory;

    std::optional<QDateTime> m_lastChecked;
    std::function<QTimeZone()> m_zone = [] { return QTimeZone::systemTimeZone(); };
    int m_reloadToken = 0;
    int m_watchListChanges = 0;
    int m_ownChanges = 0;
    bool m_started = false;
    // The key of the load tied to the tab; none before the first and after stop().
    std::optional<std::optional<TabKey>> m_loadedKey;
    ChangeNotifier m_notifier{this, [this] { emit changed(); }};
    ScreenLoader<LoadKey> m_loader{this, m_notifier};
    // The figures that follow the list; they absorb their own failures.
    ScreenLoader<LoadKey> m_details{this, m_notifier};
    // Tracking suggestions, one save at a time per storefront. An action of this tab, not kept
    // with its values: a tab built anew never shows a save that nobody will finish.
    struct SuggestionSave {
        SuggestionSave(QObject *owner, ChangeNotifier &notifier) : runner(owner, notifier) {}
        ActionRunner runner;
        QSet<QString> keywords;
    };
    std::map<QString, std::unique_ptr<SuggestionSave>> m_saves;

    Figures &figures() const;
    // The held keywords' weekChanges, for the counts, the filter, the sort and the insights.
    const WeekChanges &weekChanges() const;
};

} // namespace Orvane
