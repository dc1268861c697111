#pragma once

#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "State/Kept.h"
#include "Support/KeyedTask.h"
#include "Tracking/ListingText.h"
#include "Tracking/TrackingCards.h"
#include "Tracking/TrackingFilter.h"
#include "Tracking/TrackingInsight.h"
#include "Tracking/TrackingStats.h"
#include "Tracking/TrackingSuggestion.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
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

    QList<TrackedKeyword> items() const { return m_items.value(); }
    // Not per storefront: ids carry their storefront, so another storefront's match no row.
    QSet<QString> selection() const { return m_selection.value(); }
    void setSelection(QSet<QString> selection);
    // Not per storefront.
    QList<Sort> sortOrder() const { return m_sortOrder.value(); }
    void setSortOrder(QList<Sort> order);
    // Not per storefront.
    TrackingFilter filter() const { return m_filter.value(); }
    void setFilter(TrackingFilter filter);
    // Not per storefront.
    QString search() const { return m_search.value(); }
    void setSearch(QString search);
    std::optional<QString> error() const { return m_error.value(); }
    std::optional<ListingText> listing() const { return m_listing.value(); }
    bool listingLoaded() const { return m_listingLoaded.value(); }
    std::optional<std::int64_t> loadedAppID() const { return m_loadedAppID.value(); }
    QList<ListingChange> changes() const { return m_changes.value(); }
    bool difficultyLoaded() const { return m_difficultyLoaded.value(); }
    QList<TrackingSuggestion> suggestions() const { return m_suggestions.value(); }
    bool suggestionsLoaded() const { return m_suggestionsLoaded.value(); }
    QSet<QString> busyKeywords() const { return m_busyKeywords.value(); }

    // MARK: The tab's own state

    // True while the keyword list loads; false again whenever the tab is built.
    bool loading() const { return m_loading; }
    // The newest measurement of the held keywords, for the page header.
    const std::optional<QDateTime> &lastChecked() const { return m_lastChecked; }
    // Raised by the page once the add-keywords sheet has saved keywords.
    int reloadToken() const { return m_reloadToken; }
    void setReloadToken(int token);

    // MARK: Derived

    // The latest measurement of the held keywords, else the current time: every current and
    // week-ago figure of the tab is anchored to it.
    QDateTime now() const;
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
    // Changes whenever one of its pieces does; none without a selected app.
    std::optional<QString> loadKey() const;

    // MARK: Loading and actions

    // The tab is shown: loads now and again on every change of the load key.
    void start();
    // The tab is gone: cancels the running load.
    void stop();
    // The error banner's retry: a fresh load for the selected app.
    void retry();

    // Never throw: a failure becomes `error`, or is absorbed where it only adds a figure.
    QCoro::Task<> load(std::int64_t appID);
    QCoro::Task<> loadListing(std::int64_t appID);
    QCoro::Task<> loadDifficulty();
    QCoro::Task<> loadSuggestions(std::optional<SavedApp> app);
    QCoro::Task<> trackSuggestions(QStringList keywords, std::int64_t appID);
    QCoro::Task<> remove(TrackedKeyword keyword, std::int64_t appID);
    // With the difficulty known for the keyword's own storefront, or none.
    static TrackedKeyword withCachedDifficulty(TrackedKeyword keyword);

signals:
    void changed();

private:
    // The per-storefront values of one storefront, taken when an operation starts.
    struct Places {
        Kept<QList<TrackedKeyword>>::Binding items;
        Kept<std::optional<QString>>::Binding error;
        Kept<std::optional<ListingText>>::Binding listing;
        Kept<bool>::Binding listingLoaded;
        Kept<std::optional<std::int64_t>>::Binding loadedAppID;
        Kept<QList<ListingChange>>::Binding changes;
        Kept<bool>::Binding difficultyLoaded;
        Kept<QList<TrackingSuggestion>>::Binding suggestions;
        Kept<bool>::Binding suggestionsLoaded;
        Kept<QSet<QString>>::Binding busyKeywords;
    };
    Places currentPlaces() const;

    // Everything, or after a sync only what a sync changes: the ranks (the listing and its
    // changes come from App Store Connect, which a sync does not touch).
    enum class Reload { Everything, Ranks };
    QCoro::Task<> loadInto(std::int64_t appID, Places target, CancellationToken token,
                           Reload what = Reload::Everything);
    QCoro::Task<> loadListingInto(std::int64_t appID, Places target, CancellationToken token);
    QCoro::Task<> loadDifficultyInto(Places target, CancellationToken token);
    QCoro::Task<> loadSuggestionsInto(std::optional<SavedApp> app, Places target);

    void stateChanged(AppState::Changes what);
    void reloadIfKeyChanged();
    // Whether two load keys differ only in the time of the last sync.
    static bool onlySyncDiffers(const QString &before, const QString &after);
    void setLastChecked(const QList<TrackedKeyword> &items);
    void markChanged();

    template <typename T> void write(const typename Kept<T>::Binding &slot, T value)
    {
        slot.set(std::move(value));
        markChanged();
    }

    QPointer<AppState> m_state;
    QPointer<ErrorToastCenter> m_toasts;

    Kept<QList<TrackedKeyword>> m_items;
    Kept<QSet<QString>> m_selection;
    Kept<QList<Sort>> m_sortOrder;
    Kept<TrackingFilter> m_filter;
    Kept<QString> m_search;
    Kept<std::optional<QString>> m_error;
    Kept<std::optional<ListingText>> m_listing;
    Kept<bool> m_listingLoaded;
    Kept<std::optional<std::int64_t>> m_loadedAppID;
    Kept<QList<ListingChange>> m_changes;
    Kept<bool> m_difficultyLoaded;
    Kept<QList<TrackingSuggestion>> m_suggestions;
    Kept<bool> m_suggestionsLoaded;
    Kept<QSet<QString>> m_busyKeywords;

    bool m_loading = false;
    std::optional<QDateTime> m_lastChecked;
    int m_reloadToken = 0;
    bool m_started = false;
    // The key of the load tied to the tab; none before the first and after stop().
    std::optional<std::optional<QString>> m_loadedKey;
    KeyedTask<QString> m_loads{this};
    bool m_changePending = false;

    // The figures of the held keywords, worked out again only when they change.
    struct Figures {
        QList<TrackedKeyword> items;
        std::optional<ListingText> listing;
        QList<ListingChange> changes;
        std::optional<TrackingStats> stats;
        std::optional<TrackingSparklines> sparklines;
        std::optional<QList<TrackingInsight>> insights;
    };
    Figures &figures() const;
    mutable Figures m_figures;
};

} // namespace Orvane
