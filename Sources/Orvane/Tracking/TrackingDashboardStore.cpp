#include "Tracking/TrackingDashboardStore.h"

#include "Errors/UserFacingError.h"
#include "Rules/CSV.h"
#include "Tracking/TrackingCache.h"
#include "Tracking/TrackingData.h"
#include "Tracking/TrackingInsights.h"
#include "Tracking/TrackingMetrics.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <vector>

namespace Orvane {

namespace {

std::optional<QDateTime> latestMeasurement(const QList<TrackedKeyword> &items)
{
    std::optional<QDateTime> latest;
    for (const TrackedKeyword &keyword : items) {
        if (!keyword.points.isEmpty() && (!latest || keyword.points.back().date > *latest))
            latest = keyword.points.back().date;
    }
    return latest;
}

QString optionalNumber(const std::optional<std::int64_t> &number)
{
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
      m_items(state, {}, {.perCountry = true, .scope = scope}),
      m_selection(state, {}, {.scope = scope}),
      m_sortOrder(state, {Sort{SortKey::Position, true}}, {.scope = scope}),
      m_filter(state, TrackingFilter::All, {.scope = scope}),
      m_search(state, {}, {.scope = scope}),
      m_error(state, std::nullopt, {.perCountry = true, .scope = scope}),
      m_listing(state, std::nullopt, {.perCountry = true, .scope = scope}),
      m_listingLoaded(state, false, {.perCountry = true, .scope = scope}),
      m_loadedAppID(state, std::nullopt, {.perCountry = true, .scope = scope}),
      m_changes(state, {}, {.perCountry = true, .scope = scope}),
      m_difficultyLoaded(state, false, {.perCountry = true, .scope = scope}),
      m_suggestions(state, {}, {.perCountry = true, .scope = scope}),
      m_suggestionsLoaded(state, false, {.perCountry = true, .scope = scope}),
      m_busyKeywords(state, {}, {.perCountry = true, .scope = scope})
{
    connect(&state, &AppState::changed, this, &TrackingDashboardStore::stateChanged);
}

TrackingDashboardStore::~TrackingDashboardStore() = default;

// MARK: Kept state

void TrackingDashboardStore::setSelection(QSet<QString> selection)
{
    if (selection == m_selection.value())
        return;
    m_selection = std::move(selection);
    markChanged();
}

void TrackingDashboardStore::setSortOrder(QList<Sort> order)
{
    if (order == m_sortOrder.value())
        return;
    m_sortOrder = std::move(order);
    markChanged();
}

void TrackingDashboardStore::setFilter(TrackingFilter filter)
{
    if (filter == m_filter.value())
        return;
    m_filter = filter;
    markChanged();
}

void TrackingDashboardStore::setSearch(QString search)
{
    if (search == m_search.value())
        return;
    m_search = std::move(search);
    markChanged();
}

void TrackingDashboardStore::setReloadToken(int token)
{
    if (token == m_reloadToken)
        return;
    m_reloadToken = token;
    markChanged();
    reloadIfKeyChanged();
}

TrackingDashboardStore::Places TrackingDashboardStore::currentPlaces() const
{
    return {m_items.binding(),         m_error.binding(),          m_listing.binding(),
            m_listingLoaded.binding(), m_loadedAppID.binding(),    m_changes.binding(),
            m_difficultyLoaded.binding(), m_suggestions.binding(), m_suggestionsLoaded.binding(),
            m_busyKeywords.binding()};
}

// MARK: Derived

QDateTime TrackingDashboardStore::now() const
{
    return latestMeasurement(m_items.value()).value_or(QDateTime::currentDateTimeUtc());
}

QList<TrackedKeyword> TrackingDashboardStore::visibleRows() const
{
    const QList<TrackedKeyword> items = m_items.value();
    const QString query = trimmedQuery(m_search.value());
    const TrackingFilter filter = m_filter.value();
    const QList<Sort> order = m_sortOrder.value();

    // Each row's sort keys are worked out once, not at every comparison.
    struct Row {
        const TrackedKeyword *keyword;
        std::array<std::int64_t, 4> keys;
    };
    std::vector<Row> rows;
    rows.reserve(std::size_t(items.size()));
    for (const TrackedKeyword &keyword : items) {
        if (!filter.keeps(keyword) || (!query.isEmpty() && !keyword.keyword.contains(query)))
            continue;
        rows.push_back({&keyword,
                        {keyword.sortPosition(), keyword.sortChange7d(), keyword.sortVolume(),
                         keyword.sortDifficulty()}});
    }
    const auto compare = [](const Row &a, const Row &b, SortKey key) {
        switch (key) {
        case SortKey::Keyword:
            return a.keyword->keyword.compare(b.keyword->keyword);
        case SortKey::Position:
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
    return visible;
}

std::optional<QString> TrackingDashboardStore::listingLabel(const TrackedKeyword &keyword) const
{
    const std::optional<ListingText> listing = m_listing.value();
    if (!m_listingLoaded.value() || !listing)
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
    const QList<TrackedKeyword> items = m_items.value();
    // The cache holds its own copy of the list, so an unchanged buffer means unchanged rows.
    if (items.constData() != m_figures.items.constData() || items.size() != m_figures.items.size())
        m_figures = Figures{items, {}, {}, {}, {}, {}};
    const std::optional<ListingText> listing = m_listing.value();
    const QList<ListingChange> changes = m_changes.value();
    if (listing != m_figures.listing || changes != m_figures.changes) {
        m_figures.listing = listing;
        m_figures.changes = changes;
        m_figures.insights.reset();
    }
    return m_figures;
}

TrackingStats TrackingDashboardStore::stats() const
{
    Figures &cached = figures();
    if (!cached.stats)
        cached.stats = TrackingStats(cached.items, now());
    return *cached.stats;
}

TrackingSparklines TrackingDashboardStore::sparklines() const
{
    Figures &cached = figures();
    if (!cached.sparklines)
        cached.sparklines = TrackingSparklines(cached.items);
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
        cached.insights = TrackingMetrics::insights(cached.items, cached.listing, cached.changes, now(), 3);
    return *cached.insights;
}

std::array<qsizetype, 5> TrackingDashboardStore::filterCounts() const
{
    return TrackingFilter::counts(m_items.value());
}

TrackingDashboardStore::Export TrackingDashboardStore::exportCSV() const
{
    const QStringList header{"keyword",        "storefront", "app_id",          "checked_at",
                             "estimated_rank", "results_checked", "7d_change",  "volume_score",
                             "difficulty",     "in_listing", "top_ranking_app"};
    std::vector<QStringList> rows;
    for (const TrackedKeyword &keyword : m_items.value()) {
        if (keyword.points.isEmpty())
            continue;
        const QString change = optionalNumber(keyword.change7d());
        const QString score = optionalNumber(keyword.volume ? keyword.volume->score : std::nullopt);
        const QString difficulty = optionalNumber(keyword.difficulty);
        const QString label = listingLabel(keyword).value_or(QString());
        const QString top = keyword.topAppName().value_or(QString());
        for (const RankPoint &point : keyword.points) {
            rows.push_back({keyword.keyword, keyword.country, QString::number(keyword.appID),
                            point.date.toUTC().toString(Qt::ISODate), optionalNumber(point.position),
                            optionalNumber(point.resultsChecked), change, score, difficulty, label,
                            top});
        }
    }
    const QString storefront = m_state ? m_state->storefront() : QString();
    return {CSV::make(header, rows), QStringLiteral("orvane-tracking-") + storefront + QStringLiteral(".csv")};
}

std::optional<QString> TrackingDashboardStore::loadKey() const
{
    if (!m_state)
        return std::nullopt;
    const std::optional<SavedApp> app = m_state->selectedApp();
    if (!app)
        return std::nullopt;
    const double synced =
        m_state->lastSync() ? double(m_state->lastSync()->date.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    return QStringList{QString::number(app->id), m_state->storefront(),
                       QString::number(synced, 'f', 3), QString::number(m_reloadToken),
                       m_state->pendingRankChecks() == 0 ? QStringLiteral("true")
                                                         : QStringLiteral("false")}
        .join(u'|');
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
    m_started = false;
    m_loadedKey.reset();
    m_loads.cancel();
}

void TrackingDashboardStore::retry()
{
    if (!m_state)
        return;
    if (const std::optional<SavedApp> app = m_state->selectedApp())
        Async::detach(load(app->id));
}

void TrackingDashboardStore::stateChanged(AppState::Changes what)
{
    // The per-storefront values are another storefront's now.
    if (what & AppState::Change::Storefront) {
        markChanged();
        m_figures = {};
    }
    if (what & (AppState::Change::Storefront | AppState::Change::Apps | AppState::Change::Sync))
        reloadIfKeyChanged();
}

void TrackingDashboardStore::reloadIfKeyChanged()
{
    if (!m_started)
        return;
    const std::optional<QString> key = loadKey();
    if (m_loadedKey && *m_loadedKey == key)
        return;
    const std::optional<QString> before = m_loadedKey ? *m_loadedKey : std::nullopt;
    m_loadedKey = key;
    if (!key) {
        m_loads.cancel();
        return;
    }
    const std::int64_t appID = m_state->selectedApp()->id;
    const Places places = currentPlaces();
    // A sync names what it checked: the ranks are read again only when it checked keywords,
    // and the listing stays as it was loaded.
    Reload what = Reload::Everything;
    if (before && onlySyncDiffers(*before, *key) && !m_loading
        && places.loadedAppID.value() == appID && !places.error.value()) {
        const std::optional<SyncSummary> &sync = m_state->lastSync();
        if (sync && sync->keywordsChecked == 0)
            return;
        if (places.listingLoaded.value())
            what = Reload::Ranks;
    }
    const CancellationToken token = m_loads.begin(*key);
    Async::detach(loadInto(appID, places, token, what));
}

bool TrackingDashboardStore::onlySyncDiffers(const QString &before, const QString &after)
{
    QStringList a = before.split(u'|');
    QStringList b = after.split(u'|');
    // The key's third part is the time of the last sync.
    if (a.size() != b.size() || a.size() < 3)
        return false;
    a.removeAt(2);
    b.removeAt(2);
    return a == b;
}

QCoro::Task<> TrackingDashboardStore::load(std::int64_t appID)
{
    const CancellationToken never;
    co_await loadInto(appID, currentPlaces(), never);
}

QCoro::Task<> TrackingDashboardStore::loadInto(std::int64_t appID, Places target, CancellationToken token,
                                               Reload what)
{
    QPointer<TrackingDashboardStore> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;

    if (target.loadedAppID.value() != appID) {
        write(target.listing, std::optional<ListingText>());
        write(target.changes, QList<ListingChange>());
        write(target.listingLoaded, false);
        write(target.loadedAppID, std::optional<std::int64_t>(appID));
    }
    m_loading = true;
    write(target.error, std::optional<QString>());
    setLastChecked(target.items.value());
    state->setMood(Bot::Tune, BotMood::Working);

    std::exception_ptr failure;
    QList<TrackedKeyword> loaded;
    try {
        loaded = co_await state->trackedKeywords(appID);
    } catch (...) {
        failure = std::current_exception();
    }
    // A load cancelled (or outlived) meanwhile changes nothing more.
    if (!self || !state || token.isCancelled() || (failure && CancellationError::matches(failure)))
        co_return;

    if (!failure) {
        for (TrackedKeyword &keyword : loaded)
            keyword = withCachedDifficulty(std::move(keyword));
        write(target.items, loaded);
        setLastChecked(loaded);
    } else {
        write(target.error, std::optional<QString>(UserFacingError::describe(failure)));
    }
    m_loading = false;
    markChanged();
    state->setMood(Bot::Tune, target.error.value() ? BotMood::Idle : BotMood::Done);

    if (target.error.value()) {
        write(target.suggestionsLoaded, true);
        co_return;
    }
    if (!target.items.value().isEmpty() && what == Reload::Ranks) {
        co_await loadDifficultyInto(target, token);
    } else if (!target.items.value().isEmpty()) {
        // Side by side: each writes its own values and ends whatever happens.
        QCoro::Task<> listing = loadListingInto(appID, target, token);
        QCoro::Task<> difficulty = loadDifficultyInto(target, token);
        co_await listing;
        co_await difficulty;
    } else {
        const std::optional<SavedApp> app = state->selectedApp();
        co_await loadSuggestionsInto(app, target);
    }
}

QCoro::Task<> TrackingDashboardStore::loadListing(std::int64_t appID)
{
    const CancellationToken never;
    co_await loadListingInto(appID, currentPlaces(), never);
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
    if (!self || token.isCancelled())
        co_return;
    if (!listing) {
        write(target.listing, std::optional<ListingText>());
        write(target.changes, QList<ListingChange>());
        write(target.listingLoaded, true);
        co_return;
    }
    write(target.listing, std::optional<ListingText>(listing->text));

    QList<ListingChange> changes;
    try {
        changes = co_await TrackingData::listingChanges(state, appID, listing->locale);
    } catch (...) {
        changes.clear();
    }
    if (!self || token.isCancelled())
        co_return;
    write(target.changes, changes);
    write(target.listingLoaded, true);
}

QCoro::Task<> TrackingDashboardStore::loadDifficulty()
{
    const CancellationToken never;
    co_await loadDifficultyInto(currentPlaces(), never);
}

QCoro::Task<> TrackingDashboardStore::loadDifficultyInto(Places target, CancellationToken token)
{
    QPointer<TrackingDashboardStore> self(this);
    QPointer<AppState> state = m_state;
    const auto rewriteItems = [this, &target] {
        QList<TrackedKeyword> items = target.items.value();
        for (TrackedKeyword &keyword : items)
            keyword = withCachedDifficulty(std::move(keyword));
        write(target.items, items);
        write(target.difficultyLoaded, true);
    };

    QStringList missing;
    QSet<QString> asked;
    const QHash<QString, std::int64_t> &cache = TrackingCache::difficulty();
    for (const TrackedKeyword &keyword : target.items.value()) {
        const QString key = TrackingCache::key(keyword.country, keyword.keyword);
        if (!cache.contains(key) && !asked.contains(key)) {
            asked.insert(key);
            missing.append(keyword.keyword);
        }
    }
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
        for (auto entry = found->cbegin(); entry != found->cend(); ++entry)
            shared.insert(entry.key(), entry.value());
    }
    if (!self || token.isCancelled())
        co_return;
    rewriteItems();
}

QCoro::Task<> TrackingDashboardStore::loadSuggestions(std::optional<SavedApp> app)
{
    co_await loadSuggestionsInto(std::move(app), currentPlaces());
}

QCoro::Task<> TrackingDashboardStore::loadSuggestionsInto(std::optional<SavedApp> app, Places target)
{
    QPointer<TrackingDashboardStore> self(this);
    write(target.suggestionsLoaded, false);
    if (!app) {
        write(target.suggestionsLoaded, true);
        co_return;
    }
    std::exception_ptr failure;
    QList<TrackingSuggestion> suggestions;
    try {
        const QSet<QString> tracked;
        suggestions = co_await TrackingData::suggestions(m_state, *app, tracked);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        write(target.suggestions, QList<TrackingSuggestion>());
        if (!CancellationError::matches(failure))
            write(target.error, std::optional<QString>(UserFacingError::describe(failure)));
    } else {
        write(target.suggestions, suggestions);
    }
    write(target.suggestionsLoaded, true);
}

TrackedKeyword TrackingDashboardStore::withCachedDifficulty(TrackedKeyword keyword)
{
    // The keyword's own storefront, not the one shown now: a switch during a load must not
    // give these rows another storefront's figures.
    const QHash<QString, std::int64_t> &cache = TrackingCache::difficulty();
    const auto found = cache.constFind(TrackingCache::key(keyword.country, keyword.keyword));
    keyword.difficulty = found == cache.constEnd() ? std::nullopt : std::optional<std::int64_t>(*found);
    return keyword;
}

// MARK: Actions

QCoro::Task<> TrackingDashboardStore::trackSuggestions(QStringList keywords, std::int64_t appID)
{
    if (keywords.isEmpty() || !m_state)
        co_return;
    const Places target = currentPlaces();
    if (!target.busyKeywords.value().isEmpty())
        co_return;
    QPointer<TrackingDashboardStore> self(this);
    QPointer<AppState> state = m_state;
    write(target.busyKeywords, QSet<QString>(keywords.begin(), keywords.end()));

    std::exception_ptr failure;
    try {
        co_await state->track(keywords, appID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (!CancellationError::matches(failure))
            write(target.error, std::optional<QString>(UserFacingError::describe(failure)));
        write(target.busyKeywords, QSet<QString>());
        co_return;
    }
    const QString message =
        keywords.size() == 1
            ? QStringLiteral("Tracking \u201C%1\u201D. Its position will appear after the next sync.")
                  .arg(keywords.front())
            : QStringLiteral("Tracking %1 keywords. Their positions will appear after the next sync.")
                  .arg(keywords.size());
    if (m_toasts)
        m_toasts->show(message, {}, ToastKind::Success);
    const CancellationToken never;
    co_await loadInto(appID, target, never);
    if (self)
        write(target.busyKeywords, QSet<QString>());
}

QCoro::Task<> TrackingDashboardStore::remove(TrackedKeyword keyword, std::int64_t appID)
{
    if (!m_state)
        co_return;
    QPointer<TrackingDashboardStore> self(this);
    QPointer<AppState> state = m_state;
    const Places target = currentPlaces();
    std::exception_ptr failure;
    try {
        co_await state->untrack(keyword.keyword, appID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (!CancellationError::matches(failure))
            write(target.error, std::optional<QString>(UserFacingError::describe(failure)));
        co_return;
    }
    const QString id = keyword.id();
    QList<TrackedKeyword> items = target.items.value();
    items.removeIf([&id](const TrackedKeyword &held) { return held.id() == id; });
    write(target.items, items);
    QSet<QString> selection = m_selection.value();
    if (selection.remove(id)) {
        m_selection = selection;
        markChanged();
    }
    setLastChecked(items);
}

// MARK: Notifications

void TrackingDashboardStore::setLastChecked(const QList<TrackedKeyword> &items)
{
    const std::optional<QDateTime> latest = latestMeasurement(items);
    if (latest == m_lastChecked)
        return;
    m_lastChecked = latest;
    markChanged();
}

void TrackingDashboardStore::markChanged()
{
    if (m_changePending)
        return;
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

} // namespace Orvane
