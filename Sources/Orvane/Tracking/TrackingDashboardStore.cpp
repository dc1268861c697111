/*
 * Holds the state of the tracking tab, loads it and derives the figures shown. After start(),
 * signals about storefront, app, sync and watch list lead to reloadIfKeyChanged, which compares a
 * TabKey with the last one and calls beginLoad when needed. That reads the keyword list first,
 * then listing and difficulty, or suggestions for an empty list. Results go to the Places noted
 * when the work began, so a storefront switch on the way doesn't misplace them. The getters work
 * lazily through figures(), which drops what a changed list or listing has made stale.
 */
#include "Tracking/TrackingDashboardStore.h"

#include "Errors/UserFacingError.h"
#include "Rules/CSV.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingData.h"
#include "Tracking/TrackingInsights.h"
#include "RankFigures/TrackingMetrics.h"
#include "Support/MemoryTrim.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <vector>

namespace Orvane {

namespace {

// Looks only at the last entry of each series, so it depends on the entries being in time order.
// None when no keyword has a check.
std::optional<QDateTime> latestMeasurement(const QList<TrackedKeyword> &items)
{
    // Compared as instants; only the latest one is made a date.
    std::optional<qsizetype> latest;
    std::int64_t latestMs = 0;
    for (qsizetype k = 0; k < items.size(); ++k) {
        const RankSeries &points = items[k].points;
        if (points.isEmpty())
            continue;
        const std::int64_t msecs = points.msecs(points.size() - 1);
        // The test on `latest` lets the first series in whatever its time is; after that only a
        // later instant wins, so the first of equals stays.
        if (!latest || msecs > latestMs)
            latest = k, latestMs = msecs;
    }
    if (!latest)
        return std::nullopt;
    const RankSeries &points = items[*latest].points;
    return points.date(points.size() - 1);
}

// What one check of a history took while it was read: its part of the answer's text and of the
// values parsed from it, all freed once the history is decoded.
constexpr std::size_t answerBytesPerCheck = 100;

// The memory a load of these histories used on the way and has freed by now.
std::size_t transientBytes(const QList<TrackedKeyword> &items)
{
    std::size_t checks = 0;
    for (const TrackedKeyword &keyword : items)
        checks += std::size_t(keyword.points.size());
    // Three keywords with 200 checks each count as 600 checks, or 60000 bytes.
    return checks * answerBytesPerCheck;
}

QString optionalNumber(const std::optional<std::int64_t> &number)
{
    // A missing number becomes an empty cell, which keeps it apart from a real 0.
    return number ? QString::number(*number) : QString();
}

// Whitespace of a single line: spaces and tabs, not line breaks.
QString trimmedQuery(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    // The bound on `begin` makes a text of blanks end as an empty string, which visibleRows treats
    // as no search.
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toLower();
}

} // namespace

TrackingDashboardStore::TrackingDashboardStore(AppState &state, QString scope,
                                               ErrorToastCenter &toasts, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_toasts(&toasts),
      m_scope(std::move(scope)),
      m_memory(state.memory<Memory>())
{
    // The connections are made at once, but reloadIfKeyChanged does nothing until start(). A
    // storefront switch has its own slot because it must also drop the derived figures.
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, &TrackingDashboardStore::storefrontChanged);
    connect(&state, &AppState::appsChanged, this, &TrackingDashboardStore::reloadIfKeyChanged);
    connect(&state.sync(), &SyncService::statusChanged, this, &TrackingDashboardStore::reloadIfKeyChanged);
    connect(&state.requests(), &EngineRequests::watchListChanged, this, &TrackingDashboardStore::watchListChanged);
}

// A caller waiting for the figures of a load stops waiting with the tab: the loaders end theirs.
TrackingDashboardStore::~TrackingDashboardStore() = default;

// MARK: Kept state

void TrackingDashboardStore::setSelection(QSet<QString> selection)
{
    // An equal value returns before markChanged, so setting the same thing again announces
    // nothing. The setters below do the same.
    if (selection == scope().selection)
        return;
    scope().selection = std::move(selection);
    markChanged();
}

void TrackingDashboardStore::setSortOrder(QList<Sort> order)
{
    if (order == scope().sortOrder)
        return;
    scope().sortOrder = std::move(order);
    markChanged();
}

void TrackingDashboardStore::setFilter(TrackingFilter filter)
{
    if (filter == scope().filter)
        return;
    scope().filter = filter;
    markChanged();
}

void TrackingDashboardStore::setSearch(QString search)
{
    if (search == scope().search)
        return;
    scope().search = std::move(search);
    markChanged();
}

void TrackingDashboardStore::setReloadToken(int token)
{
    if (token == m_reloadToken)
        return;
    // The token is part of the TabKey, so a new value causes a load even when app and storefront
    // are the same.
    m_reloadToken = token;
    markChanged();
    reloadIfKeyChanged();
}

TrackingDashboardStore::Places TrackingDashboardStore::currentPlaces() const
{
    // A load takes this once and passes it along, so later writes don't ask which storefront is
    // shown by then.
    return {m_memory, m_scope, m_state ? m_state->navigation().storefront() : QString()};
}

TrackingDashboardStore::Screen TrackingDashboardStore::screen() const
{
    // A storefront with nothing loaded gives a default Screen, and asking doesn't add an entry for
    // it.
    return m_state ? scope().storefronts.value(m_state->navigation().storefront()) : Screen{};
}

// MARK: Derived

QDateTime TrackingDashboardStore::now() const
{
    Figures &cached = figures();
    // The outer optional says whether the search was made, the inner one whether it found a check.
    // The fallback to the current time isn't cached, so without checks the result moves on with
    // the clock.
    if (!cached.latest)
        cached.latest = latestMeasurement(cached.items);
    return cached.latest->value_or(QDateTime::currentDateTimeUtc());
}

QList<TrackedKeyword> TrackingDashboardStore::visibleRows() const
{
    Figures &cached = figures();
    // The rows below point into this list, so the copy keeps its buffer alive until they have been
    // copied out.
    const QList<TrackedKeyword> items = cached.items;
    const WeekChanges &changes = weekChanges();
    const QString query = trimmedQuery(scope().search);
    const TrackingFilter filter = scope().filter;
    const QList<Sort> order = scope().sortOrder;
    // Only query, filter and order are compared; figures() has already dropped the result if the
    // list changed.
    if (cached.visible && cached.visible->query == query && cached.visible->filter == filter &&
        cached.visible->order == order)
        return cached.visible->rows;

    // Each row's sort keys are worked out once, not at every comparison.
    struct Row {
        const TrackedKeyword *keyword;
        std::array<std::int64_t, 4> keys;
    };
    std::vector<Row> rows;
    rows.reserve(std::size_t(items.size()));
    for (qsizetype k = 0; k < items.size(); ++k) {
        const TrackedKeyword &keyword = items[k];
        // The changes run parallel to the items, one for each index, so the lookup must use the
        // index in the full list and not in `rows`.
        const std::optional<std::int64_t> change = changes[std::size_t(k)];
        if (!filter.keeps(keyword, change) || (!query.isEmpty() && !keyword.keyword.contains(query)))
            continue;
        // The order of the four keys is the one `compare` indexes: position, change, volume,
        // difficulty. A keyword without a change sorts like one that didn't move. Text matching is
        // case-sensitive against the lower-cased query.
        rows.push_back({&keyword,
                        {keyword.sortPosition(), change.value_or(0), keyword.sortVolume(),
                         keyword.sortDifficulty()}});
    }
    const auto compare = [](const Row &a, const Row &b, SortKey key) {
        switch (key) {
        case SortKey::Keyword:
            return a.keyword->keyword.compare(b.keyword->keyword);
        case SortKey::Position:
            // Gives -1, or the second comparison as 1 or 0: 3 against 8 is -1, 8 against 3 is 1,
            // equal is 0.
            return a.keys[0] < b.keys[0] ? -1 : a.keys[0] > b.keys[0];
        case SortKey::Change7d:
            return a.keys[1] < b.keys[1] ? -1 : a.keys[1] > b.keys[1];
        case SortKey::Volume:
            return a.keys[2] < b.keys[2] ? -1 : a.keys[2] > b.keys[2];
        case SortKey::Difficulty:
            return a.keys[3] < b.keys[3] ? -1 : a.keys[3] > b.keys[3];
        }
        return 0;
    };
    // The first sort entry that tells two rows apart decides, and a descending one flips the test.
    // Rows equal in every entry, or an empty order, keep the list's order.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        for (const Sort &sort : order) {
            const int result = compare(a, b, sort.key);
            if (result != 0)
                return sort.ascending ? result < 0 : result > 0;
        }
        return false;
    });
    QList<TrackedKeyword> visible;
    visible.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        visible.append(*row.keyword);
    cached.visible = Figures::Visible{query, filter, order, visible};
    return visible;
}

std::optional<QString> TrackingDashboardStore::listingLabel(const TrackedKeyword &keyword) const
{
    const std::optional<ListingText> listing = screen().listing;
    // No label at all means the listing isn't known yet or there is no coverage to speak of;
    // "Missing" is a real answer, that the keyword was not found in it.
    if (!screen().listingLoaded || !listing)
        return std::nullopt;
    const std::optional<ListingCoverage> coverage =
        TrackingMetrics::listingCoverage(keyword.keyword, *listing);
    if (!coverage)
        return std::nullopt;
    if (coverage->kind == ListingCoverage::Kind::NotFound)
        return QStringLiteral("Missing");
    QStringList names;
    for (ListingField field : coverage->fields)
        names.append(field.rawValue());
    return names.join(QStringLiteral(", "));
}

TrackingDashboardStore::Figures &TrackingDashboardStore::figures() const
{
    // One set of figures is kept for the scope and serves the storefront shown now. Other getters
    // hold references into it, so it must not be replaced while they work.
    Figures &kept = scope().figures;
    const QList<TrackedKeyword> items = screen().items;
    // The cache holds its own copy of the list, so an unchanged buffer means unchanged rows.
    if (items.constData() != kept.items.constData() || items.size() != kept.items.size())
        kept = Figures{items, {}, {}, {}, {}, {}, {}, {}};
    // A listing whose changes are still being read is not the loaded one yet: the insights
    // would speak of a listing they then take back.
    const std::optional<ListingText> listing = screen().listingLoaded ? screen().listing : std::nullopt;
    const QList<ListingChange> changes = screen().changes;
    // Of the derived figures only the insights read the listing and its changes, so the others
    // stay.
    if (listing != kept.listing || changes != kept.changes) {
        kept.listing = listing;
        kept.changes = changes;
        kept.insights.reset();
    }
    return kept;
}

const WeekChanges &TrackingDashboardStore::weekChanges() const
{
    Figures &cached = figures();
    if (!cached.weekChanges)
        cached.weekChanges = Orvane::weekChanges(cached.items);
    // The reference points into the cached figures and ends with them, when the list changes or
    // the storefront is switched.
    return *cached.weekChanges;
}

TrackingStats TrackingDashboardStore::stats() const
{
    Figures &cached = figures();
    if (!cached.stats) {
        // As with the series below: the tab shown again over the same list at the same latest
        // check finds its figures made.
        static QList<TrackedKeyword> lastItems;
        static QDateTime lastNow;
        static TrackingStats lastStats;
        const QDateTime at = now();
        // Two levels: the scope's own figures first, then this single last result, which all
        // stores share. QDateTime equality compares instants, hence the separate test of the time
        // spec.
        if (cached.items.constData() != lastItems.constData() || cached.items.size() != lastItems.size() ||
            at != lastNow || at.timeSpec() != lastNow.timeSpec()) {
            lastStats = TrackingStats(cached.items, at);
            lastItems = cached.items;
            lastNow = at;
        }
        cached.stats = lastStats;
    }
    return *cached.stats;
}

TrackingSparklines TrackingDashboardStore::sparklines() const
{
    Figures &cached = figures();
    const QTimeZone zone = this->zone();
    // figures() watches the list but not the time zone, so a change of zone over the same list has
    // to be noticed here.
    if (!cached.sparklines || cached.sparklinesZone != zone.id()) {
        // The series change only with the histories and the zone their days are counted in:
        // the tab shown again over the same list (its buffer is shared until a row changes)
        // finds them made. The last list is held so its buffer cannot be reused by another.
        static QList<TrackedKeyword> lastItems;
        static QByteArray lastZone;
        static TrackingSparklines lastSeries;
        if (cached.items.constData() != lastItems.constData() || cached.items.size() != lastItems.size() ||
            zone.id() != lastZone) {
            lastSeries = TrackingSparklines(cached.items, zone);
            lastItems = cached.items;
            lastZone = zone.id();
        }
        cached.sparklines = lastSeries;
        cached.sparklinesZone = zone.id();
    }
    return *cached.sparklines;
}

QList<TrackingStatCard> TrackingDashboardStore::statCards() const
{
    return TrackingStatCard::cards(stats(), sparklines());
}

QList<TrackingInsight> TrackingDashboardStore::insights() const
{
    Figures &cached = figures();
    if (!cached.insights)
        cached.insights =
            TrackingMetrics::insights(cached.items, weekChanges(), cached.listing, cached.changes, now(), 3);
    return *cached.insights;
}

std::array<qsizetype, 5> TrackingDashboardStore::filterCounts() const
{
    Figures &cached = figures();
    // Counts over the whole list, not the visible rows, so neither the search nor the chosen
    // filter changes the numbers.
    if (!cached.filterCounts)
        cached.filterCounts = TrackingFilter::counts(cached.items, weekChanges());
    return *cached.filterCounts;
}

TrackingDashboardStore::Export TrackingDashboardStore::exportCSV() const
{
    const QStringList header{"keyword",        "storefront", "app_id",          "checked_at",
                             "estimated_rank", "results_checked", "7d_change",  "volume_score",
                             "difficulty",     "in_listing", "top_ranking_app"};
    std::vector<QStringList> rows;
    // Writes one row for each check, not for each keyword: keywords with 10, 0 and 5 checks give
    // 15 rows. It reads the loaded list, so filter, search and sort order have no effect on the
    // export.
    for (const TrackedKeyword &keyword : screen().items) {
        if (keyword.points.isEmpty())
            continue;
        // These values belong to the keyword and not to a check, so they are worked out once and
        // repeated in each of its rows.
        const QString change = optionalNumber(keyword.change7d());
        const QString score = optionalNumber(keyword.volume ? keyword.volume->score : std::nullopt);
        const QString difficulty = optionalNumber(keyword.difficulty);
        const QString label = listingLabel(keyword).value_or(QString());
        const QString top = keyword.topAppName().value_or(QString());
        const RankSeries &points = keyword.points;
        for (qsizetype i = 0; i < points.size(); ++i) {
            // The cells must stay in the order of the header above, as nothing else ties them to
            // their columns.
            rows.push_back({keyword.keyword, keyword.country, QString::number(keyword.appID),
                            points.date(i).toString(Qt::ISODate), optionalNumber(points.position(i)),
                            optionalNumber(points.resultsChecked(i)), change, score, difficulty, label,
                            top});
        }
    }
    const QString storefront = m_state ? m_state->navigation().storefront() : QString();
    return {CSV::make(header, rows), QStringLiteral("orvane-tracking-") + storefront + QStringLiteral(".csv")};
}

std::optional<TrackingDashboardStore::TabKey> TrackingDashboardStore::loadKey() const
{
    if (!m_state)
        return std::nullopt;
    const std::optional<SavedApp> app = m_state->selectedApp();
    if (!app)
        return std::nullopt;
    const std::optional<SyncSummary> &sync = m_state->sync().lastSync();
    // Pending checks enter the key only as none or some: going from 5 to 4 changes nothing, while
    // going from 1 to 0 gives a new key and so a reload once the last check is in.
    return TabKey{app->id, m_state->navigation().storefront(),
                  sync ? std::optional(sync->date.toMSecsSinceEpoch()) : std::nullopt,
                  m_reloadToken, m_state->sync().pendingRankChecks() == 0, m_watchListChanges};
}

bool TrackingDashboardStore::TabKey::onlySyncDiffers(const TabKey &other) const
{
    // Gives a copy of the other key this key's sync time; if it then equals this key, nothing else
    // differed. Times 1000 and 2000 with the same rest give true, but false if the reload token
    // differs too.
    TabKey same = other;
    same.syncedMs = syncedMs;
    return same == *this && syncedMs != other.syncedMs;
}

// MARK: Loading

void TrackingDashboardStore::start()
{
    m_started = true;
    // Shown again: loads even under the key of the last load.
    m_loadedKey.reset();
    reloadIfKeyChanged();
}

void TrackingDashboardStore::stop()
{
    // Later signals are ignored from here on; the loaded values stay in place for the next
    // start().
    m_started = false;
    m_loadedKey.reset();
    cancelLoad();
}

void TrackingDashboardStore::cancelLoad()
{
    // The details run under a loader of their own after the list has ended, so both must be
    // cancelled.
    m_loader.cancel();
    m_details.cancel();
}

void TrackingDashboardStore::retry()
{
    if (!m_state)
        return;
    // Goes past the key comparison: a failed load has already recorded its key, so
    // reloadIfKeyChanged alone wouldn't load again.
    if (const std::optional<SavedApp> app = m_state->selectedApp())
        load(app->id);
}

void TrackingDashboardStore::storefrontChanged()
{
    // The per-storefront values are another storefront's now.
    markChanged();
    // Dropped even while the tab is stopped, when the reload below does nothing.
    scope().figures = {};
    reloadIfKeyChanged();
}

void TrackingDashboardStore::watchListChanged(const WatchListChange &change)
{
    // Changes made through this store are skipped: trackSuggestions reloads by itself and
    // removing() edits the list in place.
    if (m_ownChanges > 0 || !m_state)
        return;
    const std::optional<SavedApp> app = m_state->selectedApp();
    if (!app || !change.changesKeywordsOf(app->id, m_state->navigation().storefront()))
        return;
    // The counter is part of the TabKey, so raising it is what makes the call below load.
    ++m_watchListChanges;
    reloadIfKeyChanged();
}

TrackingDashboardStore::OwnChange::OwnChange(TrackingDashboardStore *changing) : store(changing)
{
    // A count and not a flag, as a save and a removal can overlap: when one ends the count goes
    // from 2 to 1, and signals stay ignored until it is 0.
    if (store)
        ++store->m_ownChanges;
}

TrackingDashboardStore::OwnChange::~OwnChange()
{
    // Runs at the end of the scope however it is left, so an exception from the request can't
    // leave the signals ignored for good.
    if (store)
        --store->m_ownChanges;
}

void TrackingDashboardStore::reloadIfKeyChanged()
{
    if (!m_started)
        return;
    const std::optional<TabKey> key = loadKey();
    // The outer optional is empty when nothing was loaded since start(); an inner empty one means
    // there was no selected app the last time.
    if (m_loadedKey && *m_loadedKey == key)
        return;
    const std::optional<TabKey> before = m_loadedKey ? *m_loadedKey : std::nullopt;
    // Recorded before the load begins, so repeated signals with the same key neither start it
    // twice nor repeat one that failed.
    m_loadedKey = key;
    if (!key) {
        cancelLoad();
        return;
    }
    const std::int64_t appID = m_state->selectedApp()->id;
    const Places places = currentPlaces();
    // A sync names what it checked: the ranks are read again only when it checked keywords,
    // and the listing stays as it was loaded.
    Reload what = Reload::Everything;
    // The short way needs a finished earlier list of the same app without an error; otherwise
    // everything is read, as the values held can't be built upon.
    if (before && before->onlySyncDiffers(*key) && !m_loader.loading()
        && places.screen().loadedAppID == appID && !places.screen().error) {
        const std::optional<SyncSummary> &sync = m_state->sync().lastSync();
        // The new key is already recorded, so this sync isn't looked at again.
        if (sync && sync->keywordsChecked == 0)
            return;
        // beginLoad cancels details still running, so a listing that hasn't been loaded must be
        // asked for again with everything else.
        if (places.screen().listingLoaded)
            what = Reload::Ranks;
    }
    beginLoad(appID, places, what);
}

namespace {

// Resolves `ended` once the list has ended and, if it started them, the figures too.
QCoro::Task<> follow(Completion<> listed, std::shared_ptr<std::optional<Completion<>>> detailed, Completion<> ended)
{
    co_await listed;
    // Looked at only after the list has ended, because the success handler fills it. After a
    // failed list it is still empty and there is nothing more to wait for.
    if (*detailed) {
        const Completion<> details = **detailed;
        co_await details;
    }
    ended.resolve();
}

} // namespace

Completion<> TrackingDashboardStore::load(std::int64_t appID)
{
    return beginLoad(appID, currentPlaces(), Reload::Everything);
}

Completion<> TrackingDashboardStore::beginLoad(std::int64_t appID, Places target, Reload what)
{
    QPointer<AppState> state = m_state;
    if (!state)
        return Completion<>::done();
    // Another app's listing must not label these rows, so it is cleared before the new load
    // starts.
    if (target.screen().loadedAppID != appID) {
        write(target, &Screen::listing, std::optional<ListingText>());
        write(target, &Screen::changes, QList<ListingChange>());
        write(target, &Screen::listingLoaded, false);
        write(target, &Screen::loadedAppID, std::optional<std::int64_t>(appID));
    }
    // The figures that follow belong to the load before; this one reads its own.
    m_details.cancel();
    write(target, &Screen::error, std::optional<QString>());
    // Shows the time of the rows already held until the new ones arrive.
    setLastChecked(target.screen().items);
    state->moods().setMood(Bot::Tune, BotMood::Working);
    // Shared because the success handler fills it after this function has returned, while follow()
    // waits to read it.
    const auto detailed = std::make_shared<std::optional<Completion<>>>();
    const Completion<> listed = m_loader.run(
        LoadKey{appID, target.storefront},
        [state](LoadKey key, CancellationToken) -> QCoro::Task<QList<TrackedKeyword>> {
            if (!state)
                throw CancellationError();
            QCoro::Task<QList<TrackedKeyword>> reading = state->requests().trackedKeywords(key.appID);
            QList<TrackedKeyword> loaded = co_await reading;
            // Known difficulties are filled in before the rows are first shown, so only keywords
            // new to the cache wait for the details.
            for (TrackedKeyword &keyword : loaded)
                keyword = withCachedDifficulty(std::move(keyword));
            co_return loaded;
        },
        [this, appID, target, what, detailed](QList<TrackedKeyword> loaded) {
            // Must come before the details start: loadDetails reads the items from the target to
            // choose what to load.
            write(target, &Screen::items, loaded);
            setLastChecked(loaded);
            // A long history leaves the allocator holding the answers it was read from.
            MemoryTrim::released(transientBytes(loaded));
            if (m_state)
                m_state->moods().setMood(Bot::Tune, BotMood::Done);
            *detailed = m_details.run(
                LoadKey{appID, target.storefront},
                [self = QPointer(this), appID, target, what](LoadKey, CancellationToken token) {
                    return loadDetails(self, appID, target, token, what);
                },
                [] {});
        },
        [this, target](const QString &text) {
            write(target, &Screen::error, std::optional<QString>(text));
            if (m_state)
                m_state->moods().setMood(Bot::Tune, BotMood::Idle);
            // No details follow a failed list, so this ends the wait for suggestions that would
            // otherwise go on.
            write(target, &Screen::suggestionsLoaded, true);
        });
    Completion<> ended;
    Async::detach(follow(listed, detailed, ended));
    return ended;
}

QCoro::Task<> TrackingDashboardStore::loadDetails(QPointer<TrackingDashboardStore> self, std::int64_t appID,
                                                  Places target, CancellationToken token, Reload what)
{
    // With rows, a ranks-only reload reads the difficulty alone and a full one the listing too.
    // Without rows the suggestions are loaded, whichever kind of reload was asked for.
    if (!target.screen().items.isEmpty() && what == Reload::Ranks) {
        QCoro::Task<> difficulty = self->loadDifficultyInto(target, token);
        co_await difficulty;
    } else if (!target.screen().items.isEmpty()) {
        // Side by side: each writes its own values and ends whatever happens.
        QCoro::Task<> listing = self->loadListingInto(appID, target, token);
        QCoro::Task<> difficulty = self->loadDifficultyInto(target, token);
        // A QCoro::Task starts when it is called, so both are under way here and the order of
        // these two waits doesn't matter.
        co_await listing;
        co_await difficulty;
    } else if (self->m_state) {
        const std::optional<SavedApp> app = self->m_state->selectedApp();
        QCoro::Task<> suggestions = self->loadSuggestionsInto(app, target);
        co_await suggestions;
    }
}

Completion<> TrackingDashboardStore::loadListing(std::int64_t appID)
{
    // A token nobody cancels, since this call runs outside the loaders.
    const CancellationToken never;
    return Async::completionOf(loadListingInto(appID, currentPlaces(), never));
}

QCoro::Task<> TrackingDashboardStore::loadListingInto(std::int64_t appID, Places target,
                                                      CancellationToken token)
{
    QPointer<TrackingDashboardStore> self(this);
    QPointer<AppState> state = m_state;
    std::optional<TrackingData::Listing> listing;
    try {
        listing = co_await TrackingData::listing(state, appID);
    } catch (...) {
        // Only the listing labels and the chart's markers go without it.
    }
    // After each wait the store may be gone or a newer load may have taken over, so this is
    // checked before anything is written.
    if (!self || token.isCancelled())
        co_return;
    if (!listing) {
        write(target, &Screen::listing, std::optional<ListingText>());
        write(target, &Screen::changes, QList<ListingChange>());
        // Marked as loaded even without a listing, so that nothing goes on waiting; listingLabel
        // then gives no label.
        write(target, &Screen::listingLoaded, true);
        co_return;
    }
    write(target, &Screen::listing, std::optional<ListingText>(listing->text));

    QList<ListingChange> changes;
    try {
        changes = co_await TrackingData::listingChanges(state, appID, listing->locale);
    } catch (...) {
        // A failure here costs only the changes; the listing text written above stays.
        changes.clear();
    }
    if (!self || token.isCancelled())
        co_return;
    write(target, &Screen::changes, changes);
    // Set last: figures() and listingLabel hold the listing back until this is true, so on a first
    // load the text and its changes appear together.
    write(target, &Screen::listingLoaded, true);
}

Completion<> TrackingDashboardStore::loadDifficulty()
{
    const CancellationToken never;
    return Async::completionOf(loadDifficultyInto(currentPlaces(), never));
}

QCoro::Task<> TrackingDashboardStore::loadDifficultyInto(Places target, CancellationToken token)
{
    QPointer<TrackingDashboardStore> self(this);
    QPointer<AppState> state = m_state;
    // Reads the rows from the target at the moment it runs, after the wait. A row removed in the
    // meantime therefore isn't brought back by an older copy.
    const auto rewriteItems = [this, &target] {
        QList<TrackedKeyword> items = target.screen().items;
        for (TrackedKeyword &keyword : items)
            keyword = withCachedDifficulty(std::move(keyword));
        write(target, &Screen::items, items);
        write(target, &Screen::difficultyLoaded, true);
    };

    QStringList missing;
    QSet<QString> asked;
    const QHash<QString, std::int64_t> &cache = TrackingCache::difficulty();
    for (const TrackedKeyword &keyword : target.screen().items) {
        const QString key = TrackingCache::key(keyword.country, keyword.keyword);
        // The same key is asked for once, even when several rows share it.
        if (!cache.contains(key) && !asked.contains(key)) {
            asked.insert(key);
            missing.append(keyword.keyword);
        }
    }
    // With everything in the cache no request is made, but the rows are still rewritten and the
    // flag is set.
    if (missing.isEmpty()) {
        rewriteItems();
        co_return;
    }

    std::optional<QHash<QString, std::int64_t>> found;
    try {
        found = co_await TrackingData::difficulty(state, missing);
    } catch (...) {
        // Keywords without a known difficulty show none; nothing waits for ever.
    }
    // The answer is keyed by the storefront it was asked for, so it is right for the cache
    // even when the tab has moved on.
    if (found) {
        QHash<QString, std::int64_t> &shared = TrackingCache::difficulty();
        // Stored before the cancellation check, so an answer that comes too late for this load
        // still spares the next one the request.
        for (auto entry = found->cbegin(); entry != found->cend(); ++entry)
            shared.insert(entry.key(), entry.value());
    }
    if (!self || token.isCancelled())
        co_return;
    rewriteItems();
}

Completion<> TrackingDashboardStore::loadSuggestions(std::optional<SavedApp> app)
{
    return Async::completionOf(loadSuggestionsInto(std::move(app), currentPlaces()));
}

QCoro::Task<> TrackingDashboardStore::loadSuggestionsInto(std::optional<SavedApp> app, Places target)
{
    QPointer<TrackingDashboardStore> self(this);
    // Each way out with the store still there sets this back to true, after a failure as well.
    write(target, &Screen::suggestionsLoaded, false);
    if (!app) {
        write(target, &Screen::suggestionsLoaded, true);
        co_return;
    }
    std::exception_ptr failure;
    QList<TrackingSuggestion> suggestions;
    try {
        const QSet<QString> tracked;
        suggestions = co_await TrackingData::suggestions(m_state, *app, tracked);
    } catch (...) {
        // Kept for later because writing must wait for the check that the store still exists.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        write(target, &Screen::suggestions, QList<TrackingSuggestion>());
        // A cancelled request isn't a failure to tell the user about, so it leaves the error as it
        // is.
        if (!CancellationError::matches(failure))
            write(target, &Screen::error, std::optional<QString>(UserFacingError::describe(failure)));
    } else {
        write(target, &Screen::suggestions, suggestions);
    }
    write(target, &Screen::suggestionsLoaded, true);
}

TrackedKeyword TrackingDashboardStore::withCachedDifficulty(TrackedKeyword keyword)
{
    // The keyword's own storefront, not the one shown now: a switch during a load must not
    // give these rows another storefront's figures.
    const QHash<QString, std::int64_t> &cache = TrackingCache::difficulty();
    const auto found = cache.constFind(TrackingCache::key(keyword.country, keyword.keyword));
    // Also clears a value the keyword came with when the cache has none for it.
    keyword.difficulty = found == cache.constEnd() ? std::nullopt : std::optional<std::int64_t>(*found);
    return keyword;
}

// MARK: Actions

QSet<QString> TrackingDashboardStore::busyKeywords() const
{
    const QString storefront = m_state ? m_state->navigation().storefront() : QString();
    const auto found = m_saves.find(storefront);
    // The keywords of a finished save stay in its slot, so it is the runner that decides whether
    // they count as busy.
    return found != m_saves.end() && found->second->runner.busy() ? found->second->keywords : QSet<QString>();
}

Completion<> TrackingDashboardStore::trackSuggestions(QStringList keywords, std::int64_t appID)
{
    if (keywords.isEmpty() || !m_state)
        return Completion<>::done();
    const Places target = currentPlaces();
    std::unique_ptr<SuggestionSave> &slot = m_saves[target.storefront];
    if (!slot)
        slot = std::make_unique<SuggestionSave>(this, m_notifier);
    // One save at a time for each storefront: a second call meanwhile is neither queued nor
    // merged, and its keywords are not tracked.
    if (slot->runner.busy())
        return Completion<>::done();
    slot->keywords = QSet<QString>(keywords.begin(), keywords.end());
    const Completion<> ended = slot->runner.run(
        [self = QPointer(this), state = m_state, keywords, appID, target](CancellationToken) -> QCoro::Task<> {
            if (!state)
                throw CancellationError();
            // Lives to the end of the coroutine, so the signals are ignored through the reload
            // below as well as during the request.
            const OwnChange own(self);
            QCoro::Task<> saving = state->requests().track(keywords, appID);
            co_await saving;
            // The rows stay busy until the list that holds them has loaded.
            if (!self)
                throw CancellationError();
            const QString message =
                keywords.size() == 1
                    ? QStringLiteral("Tracking \u201C%1\u201D. Its position will appear after the next sync.")
                          .arg(keywords.front())
                    : QStringLiteral("Tracking %1 keywords. Their positions will appear after the next sync.")
                          .arg(keywords.size());
            if (self->m_toasts)
                self->m_toasts->show(message, {}, ToastKind::Success);
            // Loads into the places noted at the click, even if another storefront is shown by
            // now.
            const Completion<> reloaded = self->beginLoad(appID, target, Reload::Everything);
            co_await reloaded;
        },
        [] {},
        [this, target](const QString &text) { write(target, &Screen::error, std::optional<QString>(text)); });
    return ended;
}

Completion<> TrackingDashboardStore::remove(TrackedKeyword keyword, std::int64_t appID)
{
    return Async::completionOf(removing(std::move(keyword), appID));
}

QCoro::Task<> TrackingDashboardStore::removing(TrackedKeyword keyword, std::int64_t appID)
{
    if (!m_state)
        co_return;
    QPointer<TrackingDashboardStore> self(this);
    QPointer<AppState> state = m_state;
    const Places target = currentPlaces();
    std::exception_ptr failure;
    try {
        // Ends with the try block, so the guard covers the request but not the edit of the list
        // below.
        const OwnChange own(this);
        co_await state->requests().untrack(keyword.keyword, appID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // On failure the list and the selection stay as they were, as the keyword is still tracked.
    if (failure) {
        if (!CancellationError::matches(failure))
            write(target, &Screen::error, std::optional<QString>(UserFacingError::describe(failure)));
        co_return;
    }
    const QString id = keyword.id();
    // Read after the request, so a list loaded in the meantime is the one that is edited.
    QList<TrackedKeyword> items = target.screen().items;
    items.removeIf([&id](const TrackedKeyword &held) { return held.id() == id; });
    write(target, &Screen::items, items);
    QSet<QString> selection = scope().selection;
    // remove() tells whether the id was selected, so the selection is announced as changed only
    // then.
    if (selection.remove(id)) {
        scope().selection = selection;
        markChanged();
    }
    // The removed keyword may have held the newest check, in which case the shown time moves back
    // to the next newest.
    setLastChecked(items);
}

// MARK: Notifications

void TrackingDashboardStore::setLastChecked(const QList<TrackedKeyword> &items)
{
    const std::optional<QDateTime> latest = latestMeasurement(items);
    // Several steps of one load call this with the same latest check; only a different one is
    // announced.
    if (latest == m_lastChecked)
        return;
    m_lastChecked = latest;
    markChanged();
}


} // namespace Orvane
