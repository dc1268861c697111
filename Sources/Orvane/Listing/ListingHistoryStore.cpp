/*
 * Holds the state behind the listing history screen: the versions, the chosen pair with its
 * comparison, the outcome of a restore, and the measured impacts. Requests go to the engine
 * through loaders and runners; their results are written to members, and the notifier tells the
 * screen to redraw. A change in sync or connections reads the list again when its key differs, and
 * each new list prunes the selection and restarts the comparison. Imports and renames also end in
 * a fresh read. A store built from given content makes no comparison requests and does not
 * refresh.
 */
#include "Listing/ListingHistoryStore.h"

#include "EngineAPI/ChangesAPI.h"
#include "Errors/UserFacingError.h"
#include "Rules/CSV.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <algorithm>

namespace Orvane {

namespace {

// The listing locale each storefront's page shows; any other storefront gets "en-GB".
const std::map<QString, QString> &storefrontLocales()
{
    // Built on the first call and kept. Storefronts can share a locale: NZ shows the "en-AU"
    // listing and IN the "en-GB" one.
    static const std::map<QString, QString> table{
        {"US", "en-US"}, {"GB", "en-GB"}, {"CA", "en-CA"}, {"AU", "en-AU"}, {"DE", "de-DE"}, {"FR", "fr-FR"},
        {"ES", "es-ES"}, {"IT", "it"},    {"NL", "nl-NL"}, {"SE", "sv"},    {"JP", "ja"},    {"KR", "ko"},
        {"CN", "zh-Hans"}, {"TW", "zh-Hant"}, {"BR", "pt-BR"}, {"MX", "es-MX"}, {"PT", "pt-PT"}, {"RU", "ru"},
        {"SA", "ar-SA"}, {"IN", "en-GB"}, {"ID", "id"},    {"TH", "th"},    {"TR", "tr"},    {"PL", "pl"},
        {"NO", "no"},    {"FI", "fi"},    {"NZ", "en-AU"}, {"IL", "he"},    {"VN", "vi"},
    };
    return table;
}

// The preferences live in the application's standard settings and are only read here.
QString preference(const AppState *state, const char *key)
{
    // No state, no settings, no stored value and a value that is not text all give an empty
    // string, which callers treat as no preference.
    if (!state)
        return {};
    // A state that has an owner reads the owner's settings, so both see the same preferences.
    const AppState *root = state->owner() ? state->owner() : state;
    const std::shared_ptr<UserDefaults> &defaults = root->defaults();
    if (!defaults)
        return {};
    const std::optional<JSONValue> value = defaults->value(QString::fromLatin1(key));
    return value ? value->string().value_or(QString()) : QString();
}

} // namespace

ListingHistoryStore::ListingHistoryStore(AppState *state, std::int64_t appID,
                                         std::optional<ListingDraftSink> draftSink, QObject *parent)
    : QObject(parent), m_state(state), m_appID(appID), m_draftSink(std::move(draftSink))
{
    // Without a state there is no engine and no signal to follow. The other methods test m_state
    // or m_engine for this reason.
    if (!state)
        return;
    m_engine.emplace(state->requests());
    // Remembered so that the handler below can tell a real change of storefront from a signal that
    // repeats the current one.
    m_lastStorefront = state->navigation().storefront();
    connect(&state->navigation(), &AppNavigation::storefrontChanged, this, [this] {
        if (m_state && m_state->navigation().storefront() != m_lastStorefront) {
            m_lastStorefront = m_state->navigation().storefront();
            // A new storefront in the navigation replaces the one picked for the impact panel,
            // even if the user had set it by hand.
            m_impactStorefront = m_lastStorefront;
            m_notifier.notify();
        }
    });
    // The notification is sent even when refresh() finds nothing to do, because busy() depends on
    // the sync status.
    connect(&state->sync(), &SyncService::statusChanged, this, [this] {
        refresh();
        m_notifier.notify();
    });
    connect(&state->connections(), &Connections::changed, this, [this] { refresh(); });
}

// Builds a store with fixed content and neither state nor engine. The frozen flag makes
// canImport() answer from the content and stops startDiff() from asking for a comparison.
ListingHistoryStore::ListingHistoryStore(Content content, QObject *parent)
    : QObject(parent),
      m_frozen(true),
      m_frozenImport(content.canImport),
      m_versions(std::move(content.versions)),
      m_selected(std::move(content.selected)),
      m_diff(std::move(content.diff))
{
}

// Gives a default reference when there is no engine, so callers need no test of their own.
EngineRequests::SenderRef ListingHistoryStore::engine() const
{
    return m_engine ? m_engine->ref() : EngineRequests::SenderRef();
}

// An import counts as running through two stages: the write itself, then the list read that
// follows it. The second is recognised by the afterImport mark in the loader's key, so an ordinary
// reload does not show as an import.
bool ListingHistoryStore::importing() const
{
    const std::optional<Key> &reading = m_loader.key();
    return m_importing.busy() || (m_loader.loading() && reading && reading->afterImport);
}

// The stored id outlives the restore, so it means something only while the runner is busy.
std::optional<std::int64_t> ListingHistoryStore::restoring() const
{
    return m_restoring.busy() ? std::optional(m_restoringID) : std::nullopt;
}

bool ListingHistoryStore::busy() const
{
    return importing() || (m_state && m_state->sync().syncing());
}

bool ListingHistoryStore::canImport() const
{
    if (m_frozen)
        return m_frozenImport;
    return m_state && m_state->connections().ascConnected() == true;
}

// Describes what a list read depends on: the app, the second of the last sync (0 if there was
// none) and the connection revision. When one of these differs from the last read, refresh() loads
// again.
ListingHistoryStore::Key ListingHistoryStore::loadKey() const
{
    if (!m_state)
        return {m_appID, 0, 0, false};
    const auto &sync = m_state->sync().lastSync();
    return {m_appID, sync ? sync->date.toSecsSinceEpoch() : 0, m_state->connections().ascRevision(), false};
}

// Loads only if the inputs changed since the last read. With a last key of {7, 100, 2, true} and a
// current one of {7, 100, 2, false}, the mark is cleared first, the two are equal and nothing is
// read. Before the first read there is no last key, so the comparison fails and a load starts.
void ListingHistoryStore::refresh()
{
    if (!m_state)
        return;
    // The read after an import counts as a read of its key.
    std::optional<Key> last = m_loader.key();
    if (last)
        last->afterImport = false;
    if (last == loadKey())
        return;
    beginLoad();
}

// Skips the key comparison made by refresh(), so a list can be asked for again with unchanged
// inputs.
Completion<> ListingHistoryStore::load()
{
    return beginLoad();
}

Completion<> ListingHistoryStore::beginLoad(bool afterImport)
{
    EngineRequests::SenderRef caller = engine();
    const ListingHistoryAPI::VersionsRequest request{m_appID, 300};
    Key key = loadKey();
    // Set on the key so that importing() can recognise this read while it runs.
    key.afterImport = afterImport;
    return m_loader.run(
        key,
        [caller, request](Key, CancellationToken token) -> QCoro::Task<QList<Version>> {
            QCoro::Task<QList<Version>> listing =
                caller.call(ListingHistoryAPI::listVersions, request, token);
            co_return co_await std::move(listing);
        },
        [this](QList<Version> versions) {
            // The order matters: the new list has to be in place before the selection is checked
            // against it, and the comparison starts last, from the selection that remains.
            m_versions = std::move(versions);
            // Only ids the list still holds stay chosen.
            m_selected.removeIf([this](std::int64_t id) {
                return std::none_of(m_versions.begin(), m_versions.end(),
                                    [id](const Version &v) { return v.id == id; });
            });
            // A demo starts with its first two versions compared, or with just one selected if the
            // list holds no more.
            if (m_state && m_state->isDemo()) {
                m_selected.clear();
                for (qsizetype i = 0; i < m_versions.size() && i < 2; ++i)
                    m_selected.append(m_versions[i].id);
            }
            startDiff();
        });
}

// Selecting a third version drops the one chosen longest ago: with 4 and 9 chosen, toggling 12
// leaves 9 and 12. Toggling a chosen id removes it. The comparison is restarted in both cases.
void ListingHistoryStore::toggle(std::int64_t id)
{
    if (m_selected.contains(id)) {
        m_selected.removeAll(id);
    } else {
        m_selected.append(id);
        if (m_selected.size() > 2)
            m_selected.removeFirst();
    }
    startDiff();
}

void ListingHistoryStore::startDiff()
{
    // The old comparison is dropped and the screen told before any request, so a result for the
    // previous pair is not shown under the new selection.
    m_diff.reset();
    m_notifier.notify();
    // Given content: its comparison belongs to the given pair only, and nothing is asked.
    if (m_frozen)
        return;
    if (m_selected.size() != 2) {
        // Without a full pair, a comparison still under way has no selection to belong to and must
        // not arrive later.
        m_diffs.cancel();
        return;
    }
    // The lower id goes first whatever the order of the clicks: choosing 12 and then 9 compares
    // from 9 to 12. Both click orders therefore give the same key.
    const Pair pair{std::min(m_selected[0], m_selected[1]), std::max(m_selected[0], m_selected[1])};
    EngineRequests::SenderRef caller = engine();
    m_diffs.run(
        pair,
        [caller](Pair pair, CancellationToken token) -> QCoro::Task<std::optional<ListingHistoryAPI::VersionDiff>> {
            const ListingHistoryAPI::DiffRequest request{pair.from, pair.to};
            QCoro::Task<std::optional<ListingHistoryAPI::VersionDiff>> comparing =
                caller.call(ListingHistoryAPI::diffVersions, request, token);
            co_return co_await std::move(comparing);
        },
        [this](std::optional<ListingHistoryAPI::VersionDiff> diff) {
            m_diff = std::move(diff);
            m_notifier.notify();
        },
        [this](const QString &text) { m_loader.report(text); });
}

Completion<> ListingHistoryStore::importNow()
{
    const ListingHistoryAPI::ImportRequest request{m_appID};
    return Async::completionOf(changeThenReload(
        m_importing, [caller = engine(), request] { return caller.write(ListingHistoryAPI::importVersions, request); },
        true));
}

// An empty name is sent as no name at all rather than as an empty text.
Completion<> ListingHistoryStore::rename(std::int64_t id, QString name)
{
    const ListingHistoryAPI::NameRequest request{id, name.isEmpty() ? std::nullopt : std::optional(name)};
    return Async::completionOf(changeThenReload(
        m_renaming, [caller = engine(), request] { return caller.write(ListingHistoryAPI::nameVersion, request); },
        false));
}

// Runs one write and, if it succeeds, reads the list again. The caller's completion ends after
// that second read, not after the write, so whoever waits for it finds the new list in place. The
// importing flag also marks the read, which keeps importing() true across both stages.
QCoro::Task<> ListingHistoryStore::changeThenReload(ActionRunner &runner, std::function<QCoro::Task<>()> step,
                                                     bool importing)
{
    // A rename leaves a failure shown by another action in place; an import starts afresh.
    if (importing)
        m_loader.clearError();
    // Set once the step is done: the list read after it.
    const auto reread = std::make_shared<std::optional<Completion<>>>();
    // The success callback fills the shared slot, and the coroutine looks at it once the run is
    // over. If the step fails, the slot stays empty, the error is reported and no read is awaited.
    // Nothing after the first wait touches the store's members.
    const Completion<> changed = runner.run(
        [step = std::move(step)](CancellationToken) -> QCoro::Task<> {
            QCoro::Task<> changing = step();
            co_await changing;
        },
        [this, reread, importing] { *reread = beginLoad(importing); },
        [this](const QString &text) { m_loader.report(text); });
    co_await changed;
    if (*reread) {
        const Completion<> read = **reread;
        co_await read;
    }
}

// Asks the engine to restore a version, then either keeps its answer or moves the values into the
// host's editor. The id is stored before the run starts, so restoring() names the right version
// from the first redraw, and the previous export is cleared so that it is not taken for this
// result.
Completion<> ListingHistoryStore::restore(std::int64_t id)
{
    m_restoringID = id;
    m_exported.reset();
    m_loader.clearError();
    m_notifier.notify();
    // Copied into the task, so the work does not reach into the store for its sink while it is
    // suspended.
    const std::optional<ListingDraftSink> sink = m_draftSink;
    return m_restoring.run(
        [caller = engine(), id, sink](CancellationToken token) -> QCoro::Task<Restored> {
            Restored restored;
            const ListingHistoryAPI::RestoreRequest request{id};
            QCoro::Task<ListingHistoryAPI::Restore> restoring =
                caller.write(ListingHistoryAPI::restoreVersion, request);
            restored.answer = co_await std::move(restoring);
            // Without a staged change there is nothing to hand over, and without a sink the
            // proposal itself is the result. Both cases go to applyRestore() as they are.
            if (!restored.answer.staged || !sink)
                co_return restored;
            // The store is gone: its editor is not handed anything.
            if (token.isCancelled())
                throw CancellationError();
            // The editor takes the values as its draft; the proposal itself is not wanted.
            const StagedChange change = *restored.answer.staged;
            std::map<QString, QString> fields;
            // A row without a new value becomes an empty text, so the editor is told to clear that
            // field. If a field appears twice, the later row wins.
            for (const StagedChange::Row &row : change.rows)
                fields.insert_or_assign(row.field, row.after.value_or(QString()));
            const QString locale = change.locale.value_or(QStringLiteral("en-US"));
            // The editor receives the values before the proposal is discarded. If it fails to take
            // them, the error ends the task here and the proposal is still there.
            QCoro::Task<> handing = sink->receive(locale, fields);
            co_await std::move(handing);
            if (token.isCancelled())
                throw CancellationError();
            // By now the editor has the values, so a failed discard must not fail the whole
            // restore. The error is carried along with the answer and reported later; only a
            // cancellation is passed on.
            try {
                const ChangesAPI::ChangeRequest discard{change.id};
                QCoro::Task<std::optional<StagedChange>> discarding =
                    caller.write(ChangesAPI::discardChange, discard);
                co_await std::move(discarding);
            } catch (const CancellationError &) {
                throw;
            } catch (...) {
                restored.discardFailure = std::current_exception();
            }
            co_return restored;
        },
        [this](Restored restored) { applyRestore(std::move(restored)); },
        [this](const QString &text) { m_loader.report(text); });
}

// Sorts a finished restore into one outcome: text for copying by hand, a staged change to show, a
// proposal that could not be discarded, or a clean handover. The last one also clears an earlier
// undiscarded proposal if it has the same id. Notes are replaced in every case.
void ListingHistoryStore::applyRestore(Restored restored)
{
    ListingHistoryAPI::Restore &answer = restored.answer;
    m_restoreNotes = answer.notes;
    if (!answer.staged) {
        m_exported = std::move(answer.manual);
    } else if (!m_draftSink) {
        m_staged = answer.staged;
        m_lastStatus = answer.staged->status;
    } else if (restored.discardFailure) {
        // Still pending in the engine: the host shows its card for the user to discard it.
        m_undiscarded = answer.staged;
        m_loader.report(restored.discardFailure);
    } else if (m_undiscarded && m_undiscarded->id == answer.staged->id) {
        m_undiscarded.reset();
    }
    m_notifier.notify();
}

// Closing when nothing is exported returns early, which avoids a needless redraw.
void ListingHistoryStore::closeExport()
{
    if (!m_exported)
        return;
    m_exported.reset();
    m_notifier.notify();
}

// Takes status news for a change and makes two separate checks: whether an undiscarded proposal is
// now settled, and whether the staged change has moved on. News with another id affects neither.
void ListingHistoryStore::noteStagedStatus(const QString &id, const QString &status)
{
    // Settled at last: nothing is left pending behind the user's back.
    if (m_undiscarded && m_undiscarded->id == id &&
        (status == QLatin1String("discarded") || status == QLatin1String("expired"))) {
        m_undiscarded.reset();
        m_notifier.notify();
    }
    // A repeated status stops here. "applied" reported twice raises the revision once, while a
    // later "reverted" raises it again.
    if (!m_staged || m_staged->id != id || m_lastStatus == status)
        return;
    m_lastStatus = status;
    // The revision is part of loadKey(), so raising it makes the next refresh() see a different
    // key and read the list again.
    if ((status == QLatin1String("applied") || status == QLatin1String("reverted")) && m_state)
        m_state->connections().setAscRevision(m_state->connections().ascRevision() + 1);
}

Completion<> ListingHistoryStore::loadImpact(std::optional<std::int64_t> versionID, std::optional<QString> date,
                                             std::optional<QString> locale, QString storefront, int days)
{
    // A date counts only with its language (the engine measures one language's day).
    if (!date || !locale) {
        date.reset();
        locale.reset();
    }
    // Storefront and days are not part of the key. Asking about the same version with another
    // period therefore goes to the same loader, not to a second one beside it.
    const ImpactKey key{versionID, date, locale};
    // Numbered across all keys in the order of asking, which lets merge() tell a newer answer from
    // an older one.
    const std::uint64_t order = ++m_impactRequests;
    return impactLoader(key).run(
        key,
        [engine = engine(), appID = m_appID, storefront, days](ImpactKey key, CancellationToken token) -> QCoro::Task<Impact> {
            const ListingHistoryAPI::ImpactRequest request{appID, days, storefront, key.versionID, key.date,
                                                           key.locale};
            QCoro::Task<Impact> measuring = engine.call(ListingHistoryAPI::listingImpact, request, token);
            co_return co_await std::move(measuring);
        },
        [this, order](Impact impact) {
            merge(m_impacts, std::move(impact), order);
            m_notifier.notify();
        },
        [this](const QString &text) { m_loader.report(text); });
}

// Finds the loader that last ran this key or adds one, so different versions can be measured side
// by side. The loaders are held by pointer, which keeps a returned reference valid when the vector
// grows.
ScreenLoader<ListingHistoryStore::ImpactKey> &ListingHistoryStore::impactLoader(const ImpactKey &key)
{
    for (const std::unique_ptr<ScreenLoader<ImpactKey>> &loader : m_impactLoads)
        if (loader->key() == key)
            return *loader;
    m_impactLoads.push_back(std::make_unique<ScreenLoader<ImpactKey>>(this, m_notifier));
    return *m_impactLoads.back();
}

bool ListingHistoryStore::impactLoading() const
{
    return std::any_of(m_impactLoads.begin(), m_impactLoads.end(),
                       [](const std::unique_ptr<ScreenLoader<ImpactKey>> &loader) { return loader->loading(); });
}

// Puts an answer into the list in place of the one it matches. An impact with a change id matches
// on that id; one without matches on date and locale, among entries that have no change. With
// neither id nor date nothing matches, and the answer is added as a new entry. An entry from
// request 5 drops a matching answer from request 3, but gives way to one from request 7.
void ListingHistoryStore::merge(QList<ImpactEntry> &entries, Impact impact, std::uint64_t request)
{
    const auto same = [&impact](const Impact &other) {
        if (impact.changeID)
            return other.changeID == impact.changeID;
        if (!impact.eventDate)
            return false;
        return other.changeIsNull && other.eventDate == impact.eventDate && other.locale == impact.locale;
    };
    // Answers arrive in any order: one for a request older than the entry it matches is stale.
    for (const ImpactEntry &entry : entries)
        if (same(entry.impact) && entry.request > request)
            return;
    // The test reads the new impact by reference, so old entries must be removed before the impact
    // is moved into the list. The replacement goes to the end and does not keep the old position.
    entries.removeIf([&](const ImpactEntry &entry) { return same(entry.impact); });
    entries.append({std::move(impact), request});
}

// Returns copies without the request numbers, which matter only to merge().
QList<ListingHistoryStore::Impact> ListingHistoryStore::impacts() const
{
    QList<Impact> list;
    for (const ImpactEntry &entry : m_impacts)
        list.append(entry.impact);
    return list;
}

// Stores the choice and redraws; it does not start a measurement itself.
void ListingHistoryStore::setImpactStorefront(QString storefront)
{
    if (storefront == m_impactStorefront)
        return;
    m_impactStorefront = std::move(storefront);
    m_notifier.notify();
}

void ListingHistoryStore::setImpactDays(int days)
{
    if (days == m_impactDays)
        return;
    m_impactDays = days;
    m_notifier.notify();
}

// The first source that has an answer wins: the storefront picked here, the stored preference, the
// navigation's storefront, and "US" when there is no state.
QString ListingHistoryStore::impactStorefront() const
{
    if (!m_impactStorefront.isEmpty())
        return m_impactStorefront;
    const QString preferred = preference(m_state, "listingHistoryPrefStorefront");
    if (!preferred.isEmpty())
        return preferred;
    return m_state ? m_state->navigation().storefront() : QStringLiteral("US");
}

QString ListingHistoryStore::localeForStorefront(const QString &storefront)
{
    const auto found = storefrontLocales().find(storefront);
    return found == storefrontLocales().end() ? QStringLiteral("en-GB") : found->second;
}

// Falls back to the navigation's storefront, not to the one picked for the impact panel. With a
// navigation storefront of "JP" and no preference, the result is "ja".
QString ListingHistoryStore::defaultImpactLocale() const
{
    const QString preferred = preference(m_state, "listingHistoryPrefLocale");
    if (!preferred.isEmpty())
        return preferred;
    return localeForStorefront(m_state ? m_state->navigation().storefront() : QString());
}

QString ListingHistoryStore::impactFileName() const
{
    return QStringLiteral("product-page-impact-%1.csv").arg(m_appID);
}

// Writes one row per impact. Cells are matched to the header by position alone, so a column added
// or moved in one list must be changed at the same place in the other.
QString ListingHistoryStore::impactCSV(const QList<Impact> &impacts)
{
    const QStringList header{
        "app_id", "locale", "storefront", "report_territory", "change_date", "period_days", "before_start",
        "before_end", "after_start", "after_end", "before_days_with_both_reports", "after_days_with_both_reports",
        "requested_days_each", "before_impressions", "after_impressions", "impressions_delta",
        "before_product_page_views", "after_product_page_views", "product_page_views_delta",
        "before_total_downloads", "after_total_downloads", "total_downloads_delta",
        "before_downloads_per_page_view_pct", "after_downloads_per_page_view_pct", "ratio_delta_percentage_points",
        "status", "data_source", "history_missing", "overlapping_changes", "explanation", "ratio_definition"};
    // A missing figure becomes a blank cell, which keeps it apart from a measured zero.
    const auto cell = [](const std::optional<QString> &text) { return text.value_or(QString()); };
    std::vector<QStringList> rows;
    for (const Impact &i : impacts) {
        // Two names differ from their columns: "storefront" takes storefrontCountry, while
        // "report_territory" takes the storefront field. The requested days are taken from the
        // before period only. The data source cell is written blank, which keeps the cells after
        // it under their headers.
        rows.push_back({cell(i.appID), cell(i.locale), cell(i.storefrontCountry), cell(i.storefront),
                        cell(i.eventDate), cell(i.periodDaysText), cell(i.before.start), cell(i.before.end),
                        cell(i.after.start), cell(i.after.end), cell(i.before.daysWithBothReports),
                        cell(i.after.daysWithBothReports), cell(i.before.requestedDays), cell(i.before.impressions),
                        cell(i.after.impressions), cell(i.impressionsDeltaText), cell(i.before.productPageViews),
                        cell(i.after.productPageViews), cell(i.pageViewsDeltaText), cell(i.before.totalDownloads),
                        cell(i.after.totalDownloads), cell(i.downloadsDeltaText), cell(i.before.ratioPct),
                        cell(i.after.ratioPct), cell(i.ratioDeltaText), cell(i.status), QString(),
                        i.historyMissing ? QStringLiteral("true") : QStringLiteral("false"),
                        QString::number(i.overlapCount), cell(i.explanation),
                        i.ratioDefinition.value_or(QStringLiteral(
                            "Calculated downloads divided by product-page views; not Apple's Conversion Rate"))});
    }
    return CSV::make(header, rows);
}

} // namespace Orvane
