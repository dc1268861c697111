/*
 * Keeps the listing editor's draft (app ids, languages, columns and a grid of current values and
 * edits) and fills it from the engine. Opening the page runs one sequence: find the primary
 * language, load every draft language, discover further languages, load recent entries, then check
 * the language shown. Each load goes through a loader of its own language and ends in applyLoads,
 * which puts the values into the grid. The draft setters save the draft and notify, so changes
 * should pass through them. The app and the engine must be set before anything can be read, and
 * steps that wait test afterwards whether the store still exists.
 */
#include "Listing/ListingEditorStore.h"

#include "AI/AIKeyStore.h"
#include "AI/AIPreferences.h"
#include "AI/ClaudeCLI.h"
#include "AI/CodexCLI.h"
#include "AI/ReviewAIProviders.h"
#include "Engine/EngineError.h"
#include "EngineAPI/ChangeBatchAPI.h"
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/ListingAPI.h"
#include "Errors/UserFacingError.h"
#include "Kit/ErrorToastCenter.h"
#include "Rules/ListingComparison.h"
#include "State/AppState.h"
#include "State/ComparisonSet.h"
#include "Support/Completion.h"
#include "Support/LocaleName.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace Orvane {

namespace {

// The ids of the app's comparison set for the AI review's research.
QCoro::Task<QStringList> comparisonIDs(QPointer<AppState> state, std::int64_t appID, int limit)
{
    QCoro::Task<ComparisonSet> making = ComparisonSet::of(state, appID, limit);
    const ComparisonSet set = co_await making;
    QStringList ids;
    for (const AppRow &app : set.apps)
        ids.append(QString::number(app.id));
    // The set may hold more apps than asked for, so it is cut here: with a limit of 5 and 8 apps,
    // the first 5 ids are returned in the set's own order.
    co_return ids.mid(0, limit);
}

const QString engineMissing = QStringLiteral("The Orvane engine isn't running.");
const QString noPublicText = QStringLiteral("No listing text is available for this language.");

// Reads a list strictly: a member that is not an array, or a single element that is not a string,
// throws and fails the whole decode. No partly read list reaches the draft.
QStringList textList(const JSONValue &value, const QString &key)
{
    const JSONValue &member = value[key];
    if (!member.isArray())
        throw BulkEdit::GridDecodingError(QStringLiteral("The saved draft has no ") + key + u'.');
    QStringList out;
    for (const JSONValue &element : member.arrayValue()) {
        if (!element.isString())
            throw BulkEdit::GridDecodingError(QStringLiteral("The saved draft's ") + key +
                                    QStringLiteral(" are not texts."));
        out.append(*element.string());
    }
    return out;
}

JSONValue textArray(const QStringList &texts) { return EngineAnswer::array(texts); }

// One reason inside a sentence of ours: a tool's own message, else the failure's description.
QString reasonOf(const std::exception_ptr &failure)
{
    // Rethrowing is the way to look inside an exception_ptr. An engine error without a tool
    // message, or with an empty one, leaves the try normally, and other exceptions are swallowed
    // by the catch-all, so both end at the general description below.
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        if (const std::optional<QString> message = error.toolMessage(); message && !message->isEmpty())
            return *message;
    } catch (...) {
    }
    return UserFacingError::describe(failure);
}

// The app state's memory holds this, while the store itself is a QObject child of the app state
// and is deleted with it. The QPointer therefore only observes; an owning pointer here would
// delete the store a second time.
struct Kept {
    QPointer<ListingEditorStore> store;
};

} // namespace

// MARK: Draft

JSONValue ListingEditorStore::Draft::toJSON() const
{
    // The ids come from a std::set, so they are written in sorted order, and the same draft gives
    // the same list each time.
    QStringList ids(appIDs.begin(), appIDs.end());
    return JSONValue(JSONValue::Object{{QStringLiteral("appIDs"), textArray(ids)},
                                       {QStringLiteral("locales"), textArray(locales)},
                                       {QStringLiteral("columns"), textArray(columns)},
                                       {QStringLiteral("grid"), grid.toJSON()}});
}

// The counterpart of toJSON: the four keys must match the ones written there. It throws on a wrong
// shape, and duplicate app ids collapse in the set.
ListingEditorStore::Draft ListingEditorStore::Draft::decode(const JSONValue &json)
{
    if (!json.isObject())
        throw BulkEdit::GridDecodingError(QStringLiteral("The saved draft is not an object."));
    Draft draft;
    for (const QString &id : textList(json, QStringLiteral("appIDs")))
        draft.appIDs.insert(id);
    draft.locales = textList(json, QStringLiteral("locales"));
    draft.columns = textList(json, QStringLiteral("columns"));
    draft.grid = BulkEdit::Grid::decode(json[QStringLiteral("grid")]);
    return draft;
}

// MARK: Binding

ListingEditorStore::ListingEditorStore(QObject *parent) : QObject(parent) {}

// Returns the one store of this app state, made on first use and wired to its sources before
// anyone sees it. The sources hold the state through a QPointer because they are called later,
// when the state may be gone.
ListingEditorStore &ListingEditorStore::of(AppState &state)
{
    std::shared_ptr<Kept> kept = state.memory<Kept>();
    if (!kept->store) {
        kept->store = new ListingEditorStore(&state);
        // The AI review asks the user's one AI connection, with research over the comparison set.
        // The tour's demo reaches no AI connection, nor the user's AI settings.
        kept->store->setProviderSource([state = QPointer<AppState>(&state)]() -> std::shared_ptr<const ReviewAIProvider> {
            if (!state || state->isDemo())
                return nullptr;
            return ReviewAIProviders::preferred(AIKeyStore::shared(), AIPreferences::standard(), ClaudeCLI::binary(),
                                                CodexCLI::binary());
        });
        kept->store->setComparisonSource([state = QPointer<AppState>(&state)](std::int64_t appID, int limit) {
            return comparisonIDs(state, appID, limit);
        });
    }
    return *kept->store;
}

// Takes over the first workspace given and restores its saved draft. Calls without a workspace, or
// after one was adopted, change nothing. Only the part of the draft that belongs to the
// workspace's own app is kept; ids and rows of other apps are left out.
void ListingEditorStore::configure(const std::optional<AppWorkspace> &workspace)
{
    if (m_workspace || !workspace)
        return;
    // Set before the workspace, and held until all four parts are back, so that the setters below
    // do not save while the draft is half restored.
    m_restoring = true;
    m_workspace = workspace;
    if (std::optional<Draft> draft = workspace->loadDraft<Draft>(QString::fromLatin1(draftKey))) {
        const QString own = QString::number(workspace->appID());
        std::set<QString> ids;
        if (draft->appIDs.contains(own))
            ids.insert(own);
        std::vector<BulkEdit::Row> rows;
        for (BulkEdit::Row row : draft->grid.rows) {
            if (row.appID != own)
                continue;
            // The loop header has no increment because erase already returns the next edit;
            // stepping on after it would skip one.
            for (auto edit = row.edits.begin(); edit != row.edits.end();) {
                const auto current = row.current.find(edit->first);
                const QString now = current == row.current.end() ? QString() : current->second;
                // An edit that says the same as the current value, apart from outer spaces, is no
                // change and is dropped: an edit of "Notes " over "Notes" goes. A field without a
                // current value counts as empty, so a blank edit of it goes too.
                if (edit->second.trimmed() == now.trimmed())
                    edit = row.edits.erase(edit);
                else
                    ++edit;
            }
            rows.push_back(std::move(row));
        }
        setAppIDs(std::move(ids));
        setLocales(draft->locales);
        setColumns(draft->columns);
        setGrid(BulkEdit::Grid(draft->grid.columns, std::move(rows)));
    }
    m_restoring = false;
}

// Only a change to another app id cancels loads and forgets what was loaded. The same id with
// newer app data just replaces the data and leaves running loads alone.
void ListingEditorStore::setApp(std::optional<SavedApp> app)
{
    if (app && (!m_app || m_app->id != app->id)) {
        // Loads for the app before are dropped unheard.
        for (const auto &[locale, loader] : m_localeLoads)
            loader->cancel();
        m_loadEnds.clear();
        m_loaded.clear();
    }
    m_app = std::move(app);
    // Makes the app part of the draft. The ids are replaced rather than added to, so afterwards
    // the draft names this app alone.
    if (m_app && !m_appIDs.contains(QString::number(m_app->id)))
        setAppIDs({QString::number(m_app->id)});
    notify();
}

// MARK: Draft state

void ListingEditorStore::persistDraft()
{
    // The setters all end up here. A save during configure would put a mixture over the stored
    // draft, for instance the restored ids beside a grid that is still empty.
    if (m_restoring || !m_workspace)
        return;
    m_workspace->saveDraft(Draft{m_appIDs, m_locales, m_columns, m_grid},
                           QString::fromLatin1(draftKey));
}

// Like the three setters after it, replaces the value as a whole, saves the full draft and then
// notifies. Calling two of them in a row saves and notifies twice.
void ListingEditorStore::setAppIDs(std::set<QString> ids)
{
    m_appIDs = std::move(ids);
    persistDraft();
    notify();
}

void ListingEditorStore::setLocales(QStringList locales)
{
    m_locales = std::move(locales);
    persistDraft();
    notify();
}

void ListingEditorStore::setColumns(QStringList columns)
{
    m_columns = std::move(columns);
    persistDraft();
    notify();
}

void ListingEditorStore::setGrid(BulkEdit::Grid grid)
{
    m_grid = std::move(grid);
    persistDraft();
    notify();
}

// The selection is not part of the draft, so it is not saved, and setting the same ids again stays
// silent.
void ListingEditorStore::setSelection(std::set<QString> ids)
{
    if (ids == m_selection)
        return;
    m_selection = std::move(ids);
    notify();
}

// Text can be edited only once its language has loaded, because an edit is kept beside the current
// value it differs from.
void ListingEditorStore::edit(const QString &locale, const QString &field, const QString &value)
{
    if (!m_app || !m_loaded.contains(locale))
        return;
    BulkEdit::Grid grid = m_grid;
    // Row ids join app id and language with a bar: app 42 in fr-FR is "42|fr-FR". The same form is
    // built in restore, ensureRow and applyLoads and must stay equal to what Row::id() returns.
    grid.set(QString::number(m_app->id) + u'|' + locale, field, value);
    // The edit is tried on a copy, so an edit that leaves the grid as it was neither saves nor
    // notifies.
    if (grid == m_grid)
        return;
    setGrid(std::move(grid));
}

void ListingEditorStore::restore(const QString &locale, const QString &field)
{
    if (!m_app)
        return;
    BulkEdit::Grid grid = m_grid;
    grid.revert(QString::number(m_app->id) + u'|' + locale, field);
    setGrid(std::move(grid));
}

// MARK: Languages

const BulkEdit::Row *ListingEditorStore::row() const
{
    // The pointer returned points into m_grid and is valid only until the grid is next replaced.
    // Copy the row before anything that may call setGrid or wait.
    for (const BulkEdit::Row &row : m_grid.rows) {
        if (row.locale == m_locale)
            return &row;
    }
    return nullptr;
}

BulkEdit::Values ListingEditorStore::currentFields() const
{
    const BulkEdit::Row *shown = row();
    if (!shown)
        return {};
    // The text as it would read with the draft applied: current values first, then edits over
    // them. With a current name "A", a current subtitle "B" and an edited name "C", the result is
    // name "C" and subtitle "B".
    BulkEdit::Values values = shown->current;
    for (const auto &[key, value] : shown->edits)
        values.insert_or_assign(key, value);
    return values;
}

std::set<QString> ListingEditorStore::unavailableFields(const QString &locale) const
{
    const auto found = m_unavailable.find(locale);
    return found == m_unavailable.end() ? std::set<QString>{} : found->second;
}

std::map<QString, ListingOptimization::FieldAccess>
ListingEditorStore::fieldAccess(const QString &locale) const
{
    const auto found = m_access.find(locale);
    return found == m_access.end() ? std::map<QString, ListingOptimization::FieldAccess>{}
                                   : found->second;
}

// Joins the languages from every source without duplicates, sorted by code. The language shown is
// always included, even before it has loaded.
QStringList ListingEditorStore::languageCodes() const
{
    std::set<QString> codes(m_languages.begin(), m_languages.end());
    codes.insert(m_locales.begin(), m_locales.end());
    codes.insert(m_existingLocales.begin(), m_existingLocales.end());
    codes.insert(m_loaded.begin(), m_loaded.end());
    codes.insert(m_locale);
    return QStringList(codes.begin(), codes.end());
}

// Names are looked up in order: the fixed name for en-US, a name received from the engine, the
// general English locale name, and last the code itself, so the result is never missing.
QString ListingEditorStore::languageName(const QString &code) const
{
    if (code == QStringLiteral("en-US"))
        return QStringLiteral("English (US)");
    if (const auto found = m_localeNames.find(code); found != m_localeNames.end())
        return found->second;
    return englishLocaleName(code).value_or(code);
}

// True when the values shown may not be the complete listing: they came from the public page, some
// fields were unavailable, there is no row, or a field has no entry at all. A field that is
// present but empty counts as covered.
bool ListingEditorStore::missingCoverage() const
{
    if (m_publicLocales.contains(m_locale) || !unavailableFields(m_locale).empty() || !row())
        return true;
    const BulkEdit::Values values = currentFields();
    return std::any_of(BulkEdit::fields().begin(), BulkEdit::fields().end(),
                       [&](const BulkEdit::Field &field) { return !values.contains(field.key); });
}

void ListingEditorStore::expand(const QString &field)
{
    if (m_expanded.insert(field).second)
        notify();
}

// Makes sure the draft lists the language and the grid has a row for it; each is added only when
// missing, so repeated calls are harmless. A new row starts without values or edits, and
// applyLoads later finds it by its id.
void ListingEditorStore::ensureRow(const QString &locale)
{
    if (!m_app)
        return;
    if (!m_locales.contains(locale)) {
        QStringList locales = m_locales;
        locales.append(locale);
        setLocales(std::move(locales));
    }
    const QString id = QString::number(m_app->id) + u'|' + locale;
    for (const BulkEdit::Row &row : m_grid.rows) {
        if (row.id() == id)
            return;
    }
    BulkEdit::Grid grid = m_grid;
    grid.rows.push_back({QString::number(m_app->id), m_app->name, locale, {}, {}});
    setGrid(std::move(grid));
}

// Runs only while the grid is empty, so a restored draft keeps its own languages. Without an
// engine or an app it is done at once and the default language stays.
Completion<> ListingEditorStore::adoptPrimaryLocale()
{
    if (!m_engine || !m_app || !m_grid.rows.empty())
        return Completion<>::done();
    return m_primaryRead.run(
        m_app->id,
        [engine = m_engine->ref()](std::int64_t appID, CancellationToken) -> QCoro::Task<std::optional<QString>> {
            // A failure keeps the default language; loading it reports what is wrong.
            try {
                const ListingAPI::MyListingRequest request{appID, std::nullopt};
                QCoro::Task<ListingAPI::MyListing> reading = engine.call(ListingAPI::getMyListing, request);
                const ListingAPI::MyListing listing = co_await reading;
                co_return listing.primaryLocale;
            } catch (...) {
            }
            co_return std::nullopt;
        },
        [this](std::optional<QString> primary) {
            // Tested again because a row may have been added during the read; the answer must not
            // replace languages that are by now in use.
            if (!m_grid.rows.empty() || !primary || primary->isEmpty())
                return;
            m_locale = *primary;
            setLocales({*primary});
        });
}

// Picking the language already shown only makes sure it is loaded and keeps its review and check.
// The completion returned covers the load, not the check that follows it.
Completion<> ListingEditorStore::selectLocale(const QString &locale)
{
    if (m_locale == locale)
        return loadLocale(locale);
    // Another language: the AI review and the check were of the one before. The new one is
    // checked once loaded, however it came on screen (picker, grid, a draft handed over).
    m_locale = locale;
    dropReview();
    m_health.reset();
    m_healthChecked = false;
    notify();
    Completion<> loaded = loadLocale(locale);
    Async::detach(checkWhenLoaded(locale, loaded));
    return loaded;
}

// The language is taken by value because the coroutine outlives the call that started it. The
// store is tested after the wait for the same reason: it may have been deleted meanwhile.
QCoro::Task<> ListingEditorStore::checkWhenLoaded(QString locale, Completion<> loaded)
{
    QPointer<ListingEditorStore> self(this);
    co_await loaded;
    // A language picked meanwhile has its own check.
    if (!self || m_locale != locale)
        co_return;
    QCoro::Task<> checking = checkHealth();
    co_await checking;
}

void ListingEditorStore::setLoadingListing(bool loading)
{
    if (m_loadingListing == loading)
        return;
    m_loadingListing = loading;
    notify();
}

bool ListingEditorStore::loading() const
{
    return std::any_of(m_localeLoads.begin(), m_localeLoads.end(),
                       [](const auto &entry) { return entry.second->loading(); });
}

bool ListingEditorStore::isLoading(const QString &locale) const
{
    const auto found = m_localeLoads.find(locale);
    return found != m_localeLoads.end() && found->second->loading();
}

// Loaders are made on first use and live on the heap, so the reference stays valid when other
// languages are added to the map.
ScreenLoader<std::int64_t> &ListingEditorStore::localeLoader(const QString &locale)
{
    std::unique_ptr<ScreenLoader<std::int64_t>> &loader = m_localeLoads[locale];
    if (!loader)
        loader = std::make_unique<ScreenLoader<std::int64_t>>(this, m_notifier);
    return *loader;
}

// Loads one language, creating its draft row first. A language already loaded is done at once
// unless forced, and a caller that meets a running load gets that load's completion.
Completion<> ListingEditorStore::loadLocale(const QString &locale, bool force)
{
    if (!m_app)
        return Completion<>::done();
    // One load of a language at a time, whatever `force` says: a second ask waits for it.
    if (isLoading(locale)) {
        if (const auto running = m_loadEnds.find(locale); running != m_loadEnds.end())
            return running->second;
    }
    if (m_loaded.contains(locale) && !force)
        return Completion<>::done();
    // Comes before the engine test, so the language has its row even when nothing can be read, and
    // before the load, because applyLoads fills existing rows and adds none.
    ensureRow(locale);
    if (!m_engine) {
        m_loadError = ScreenError{engineMissing, nextScreenErrorOccurrence()};
        notify();
        return Completion<>::done();
    }
    // Each language's load stands on its own: another language picked meanwhile, or a refresh,
    // neither drops nor delays this answer. Only leaving the app ends it unheard.
    const std::map<QString, QString> names{{locale, languageName(locale)}};
    // The fetch gets copies of all it needs and does not touch the store; only the answer handler
    // does. The name is worked out here for that reason, for use in a failure message.
    const Completion<> ended = localeLoader(locale).run(
        m_app->id,
        [engine = m_engine->ref(), storefront = m_storefront, locale, names](std::int64_t appID, CancellationToken token) {
            return fetch(engine, appID, storefront, {locale}, names, token);
        },
        [this](std::vector<LocaleLoad> loads) {
            if (!loads.empty())
                applyLoads(loads);
            notify();
        });
    m_loadEnds.insert_or_assign(locale, ended);
    return ended;
}

Completion<> ListingEditorStore::refresh()
{
    if (!m_app)
        return Completion<>::done();
    Completion<> ended;
    // Works on a copy of the languages as they are now, so those added while the refresh runs are
    // not part of it.
    Async::detach(refreshAll(m_locales, ended));
    return ended;
}

QCoro::Task<> ListingEditorStore::refreshAll(QStringList locales, Completion<> ended)
{
    // One language after another; one already loading is waited for, not asked again.
    QPointer<ListingEditorStore> self(this);
    for (const QString &locale : locales) {
        if (!self)
            break;
        Completion<> loading = loadLocale(locale, true);
        co_await loading;
    }
    // Reached also when the store went away and the loop broke off, so whoever waits for the
    // refresh is released. The completion belongs to the coroutine, not to the store.
    ended.resolve();
}

Completion<> ListingEditorStore::loadDraftLocales()
{
    Completion<> ended;
    QPointer<ListingEditorStore> self(this);
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, while captures would be destroyed with the temporary lambda after its
    // first suspension.
    Async::detach([](QPointer<ListingEditorStore> self, QStringList locales, Completion<> ended) -> QCoro::Task<> {
        for (const QString &locale : locales) {
            if (!self)
                break;
            Completion<> loading = self->loadLocale(locale);
            co_await loading;
        }
        ended.resolve();
    }(self, m_locales, ended));
    return ended;
}

Completion<> ListingEditorStore::openPage(CancellationToken page)
{
    return Async::completionOf(opening(std::move(page)));
}

// The order matters: the primary language is settled before one is chosen to show, and all loads
// end before discovery and the check, which use the draft's languages and values.
QCoro::Task<> ListingEditorStore::opening(CancellationToken page)
{
    // The sequence always ends the wait the page set, also when the page goes first. When
    // sequences overlap (the page opened again before the last one ended), only the newest ends
    // the wait.
    QPointer<ListingEditorStore> self(this);
    // Example: a first opening has run 1 and a second raises m_openings to 2. When the first ends,
    // 2 is not 1, so it leaves the wait on for the second to end.
    const std::uint64_t run = ++m_openings;
    const auto done = [self, run] {
        if (self && self->m_openings == run)
            self->setLoadingListing(false);
    };
    if (!m_app) {
        done();
        co_return;
    }
    const Completion<> primary = adoptPrimaryLocale();
    co_await primary;
    if (!self)
        co_return;
    // A restored draft may hold other languages than the one shown: show one of them, and load
    // every one, so each can be edited and sent.
    if (!m_locales.contains(m_locale))
        selectLocale(m_locales.isEmpty() ? QStringLiteral("en-US") : m_locales.first());
    // selectLocale above may have started one of these loads already; loadLocale then hands back
    // the running one, so that language is not read twice.
    Completion<> loaded = loadDraftLocales();
    co_await loaded;
    if (!self)
        co_return;
    // The page went while its languages loaded: nothing more is asked for it.
    if (page.isCancelled()) {
        done();
        co_return;
    }
    QCoro::Task<bool> discovering = discoveringLanguages();
    const bool discovered = co_await discovering;
    if (!self)
        co_return;
    // A warning about a page no longer shown would land over the next screen.
    if (!discovered && page.isCancelled()) {
        done();
        co_return;
    }
    if (!discovered)
        ErrorToastCenter::shared().show(QStringLiteral("Language discovery unavailable. You can still edit loaded "
                                                       "languages or refresh to retry."),
                                        {}, ToastKind::Warning);
    const Completion<> recent = loadRecent();
    co_await recent;
    if (!self)
        co_return;
    // Loaded languages are checked when they load; a check of exactly these values stands.
    if (!(healthChecked() && healthFresh())) {
        Completion<> checking = checkHealth();
        co_await checking;
    }
    done();
}

void ListingEditorStore::invalidateLoads()
{
    // The values stay in the grid, but each language counts as not loaded: the next loadLocale
    // reads it again without force, and edit refuses changes until it has.
    m_loaded.clear();
    notify();
}

// Asks for the app's own listing first and turns to the public page when that fails or brings no
// values. A failure is written into that language's entry, so the others still go on; only
// cancellation leaves as an exception.
QCoro::Task<std::vector<ListingEditorStore::LocaleLoad>>
ListingEditorStore::fetch(EngineRequests::SenderRef engine, std::int64_t appID, QString storefront,
                          QStringList locales, std::map<QString, QString> names,
                          CancellationToken token)
{
    std::vector<LocaleLoad> loads;
    for (const QString &locale : locales) {
        LocaleLoad load;
        load.locale = locale;
        QString primary;
        try {
            ListingAPI::MyListingRequest request{appID, locale};
            QCoro::Task<ListingAPI::MyListing> reading =
                engine.call(ListingAPI::getMyListing, request, token);
            ListingAPI::MyListing listing = co_await reading;
            load.values = std::move(listing.values);
            load.unavailable = std::move(listing.unavailableFields);
            load.languages = std::move(listing.languages);
            load.access = std::move(listing.fieldAccess);
        } catch (...) {
            // A cancelled load must end here. Without the rethrow, cancellation would be taken for
            // a failed read and start the public request.
            if (token.isCancelled())
                throw;
            primary = reasonOf(std::current_exception());
        }
        if (!load.values) {
            QString fallback;
            try {
                ListingAPI::LocalizationsRequest request{appID, storefront, {locale}};
                QCoro::Task<ListingAPI::Localizations> asking =
                    engine.call(ListingAPI::listLocalizations, request, token);
                const ListingAPI::Localizations answer = co_await asking;
                BulkEdit::Values values = ListingComparison::publicValues(answer.answer, locale);
                // An answer without text for this language counts as a failure with its own
                // message; storing the empty values would mark the language as loaded.
                if (values.empty()) {
                    fallback = noPublicText;
                } else {
                    load.values = std::move(values);
                    load.fromPublicPage = true;
                    for (const ListingAPI::Localization &element : answer.locales)
                        load.names.insert_or_assign(element.locale,
                                                    element.name.value_or(element.locale));
                }
            } catch (...) {
                if (token.isCancelled())
                    throw;
                fallback = reasonOf(std::current_exception());
            }
            if (!load.values) {
                const auto name = names.find(locale);
                // Both reasons are given, first the own listing's and then the public page's,
                // since neither source brought values.
                load.failure = QStringLiteral("Couldn't load ") +
                               (name == names.end() ? locale : name->second) +
                               QStringLiteral(". ") + primary + u' ' + fallback;
            }
        }
        loads.push_back(std::move(load));
    }
    co_return loads;
}

// Puts finished loads into the grid and the per-language records. A language that failed adds its
// message and is otherwise skipped, so values and marks from an earlier load remain.
void ListingEditorStore::applyLoads(const std::vector<LocaleLoad> &loads)
{
    QStringList failures;
    for (const LocaleLoad &load : loads) {
        if (!load.values) {
            failures.append(load.failure);
            continue;
        }
        if (m_app) {
            const QString id = QString::number(m_app->id) + u'|' + load.locale;
            BulkEdit::Grid grid = m_grid;
            for (BulkEdit::Row &row : grid.rows) {
                if (row.id() == id) {
                    // Only the current values are replaced; the user's edits in the row survive a
                    // refresh. The break below is required, because setGrid has just taken the
                    // rows that the loop walks over.
                    row.current = *load.values;
                    setGrid(std::move(grid));
                    break;
                }
            }
        }
        m_loaded.insert(load.locale);
        if (load.fromPublicPage) {
            // The public page tells nothing about field access, so records from an earlier read of
            // the own listing are emptied rather than left beside values they do not describe.
            m_unavailable[load.locale] = {};
            m_access[load.locale] = {};
            m_publicLocales.insert(load.locale);
            for (const auto &[code, name] : load.names)
                m_localeNames.insert_or_assign(code, name);
        } else {
            m_unavailable[load.locale] =
                std::set<QString>(load.unavailable.begin(), load.unavailable.end());
            m_access[load.locale] = load.access;
            m_publicLocales.erase(load.locale);
            // Languages are merged through a set, so those known from earlier loads stay and
            // duplicates vanish.
            std::set<QString> languages(m_languages.begin(), m_languages.end());
            languages.insert(load.languages.begin(), load.languages.end());
            m_languages = QStringList(languages.begin(), languages.end());
        }
    }
    if (!failures.isEmpty())
        m_loadError = ScreenError{failures.join(u'\n'), nextScreenErrorOccurrence()};
    else
        m_loadError.reset();
    notify();
}

Completion<bool> ListingEditorStore::discoverLanguages()
{
    return Async::completionOf(discoveringLanguages());
}

QCoro::Task<bool> ListingEditorStore::discoveringLanguages()
{
    // Nothing could be asked, which is not a failed read: true keeps the page from showing its
    // warning.
    if (!m_engine || !m_app)
        co_return true;
    const ListingAPI::LocalizationsRequest request{m_app->id, m_storefront, m_locales};
    // False once the read failed; a read dropped for a newer one counts as found.
    const auto found = std::make_shared<bool>(true);
    const Completion<> read = m_languageReads.run(
        m_app->id,
        [engine = m_engine->ref(), request](std::int64_t, CancellationToken) -> QCoro::Task<ListingAPI::Localizations> {
            QCoro::Task<ListingAPI::Localizations> asking =
                engine.call(ListingAPI::listLocalizations, request);
            co_return co_await asking;
        },
        [this](ListingAPI::Localizations answer) {
            for (const ListingAPI::Localization &element : answer.locales) {
                // Every language in the answer gets a name, but only those that exist are added to
                // the app's existing ones.
                m_localeNames.insert_or_assign(element.locale, element.name.value_or(languageName(element.locale)));
                if (element.exists())
                    m_existingLocales.insert(element.locale);
            }
            notify();
        },
        [found](const QString &) { *found = false; });
    co_await read;
    co_return *found;
}

// MARK: Listing checks

Completion<> ListingEditorStore::checkHealth()
{
    const BulkEdit::Row *shown = row();
    const BulkEdit::Values fields = currentFields();
    if (!shown || !m_loaded.contains(shown->locale) || fields.empty() || !m_engine) {
        m_healthChecked = false;
        m_healthCheck.report(QStringLiteral("The listing couldn't be checked. Refresh the current values "
                                            "or check the app connection."));
        return Completion<>::done();
    }
    // A copy, since the grid may be replaced while the check runs. It is both the key of the
    // request and the measure for whether the answer still fits.
    const BulkEdit::Row kept = *shown;
    m_healthChecked = false;
    return m_healthCheck.run(
        HealthKey{kept, fields},
        [engine = m_engine->ref()](HealthKey key, CancellationToken) -> QCoro::Task<std::optional<ListingLint>> {
            const ListingAPI::LintDraftRequest request{key.row.locale, key.fields, key.row.appID};
            QCoro::Task<std::optional<ListingLint>> checking =
                engine.call(ListingAPI::lintDraftIfReadable, request);
            co_return co_await checking;
        },
        [this, kept](std::optional<ListingLint> answer) {
            // An answer for values that changed meanwhile is dropped, readable or not.
            const BulkEdit::Row *now = row();
            if (!now || !(*now == kept)) {
                notify();
                return;
            }
            if (!answer) {
                m_healthCheck.report(std::make_exception_ptr(
                    EngineError::protocolError(QStringLiteral("Listing checks returned an unreadable response."))));
                return;
            }
            m_health = std::move(*answer);
            // The row was just found unchanged, so these are the values that were sent. They are
            // kept to tell later whether the findings still belong to the text.
            m_healthFields = currentFields();
            m_healthChecked = true;
            notify();
        },
        [this](const QString &) { m_healthChecked = false; });
}

Completion<> ListingEditorStore::checkAgain()
{
    // The AI review was of the text before: it goes first, then every language is read again
    // and the one shown is checked.
    keepCurrentText();
    // The store is handed over as a parameter for the same lifetime reason as in loadDraftLocales.
    // It is tested again after the refresh, which can take as long as all languages need.
    return Async::completionOf([](QPointer<ListingEditorStore> self) -> QCoro::Task<> {
        Completion<> loaded = self->refresh();
        co_await loaded;
        if (!self)
            co_return;
        Completion<> checked = self->checkHealth();
        co_await checked;
    }(this));
}

// Joins the grid's own rule issues with those of the optimization rules, the former first. The
// engine's findings take part only while they are fresh, so text edited since is not judged by an
// old check.
std::vector<BulkEdit::Issue> ListingEditorStore::fieldMessages(const QString &field) const
{
    std::vector<BulkEdit::Issue> out;
    const BulkEdit::Row *shown = row();
    if (!shown)
        return out;
    // Without current values there is nothing to compare an edit with, so the rules are applied to
    // the row's values directly, with name and subtitle passed along.
    if (!shown->current.empty()) {
        out = m_grid.issues(*shown, field);
    } else {
        out = BulkEdit::issues(field, shown->value(field), shown->value(QStringLiteral("name")),
                               shown->value(QStringLiteral("subtitle")));
    }
    const std::optional<ListingLint> lint = healthFresh() ? m_health : std::nullopt;
    for (const ListingOptimization::Issue &issue : ListingOptimization::issues(currentFields(), lint, {})) {
        if (issue.field != field)
            continue;
        // Both rule sets can find the same problem; a message already listed is not repeated, so
        // the first one keeps its level.
        const bool known = std::any_of(out.begin(), out.end(), [&](const BulkEdit::Issue &had) {
            return had.message == issue.message;
        });
        if (!known)
            out.push_back({BulkEdit::Issue::Level::Warning, issue.message});
    }
    return out;
}

bool ListingEditorStore::hasIssues() const
{
    if (!row())
        return false;
    const std::optional<ListingLint> lint = healthFresh() ? m_health : std::nullopt;
    return !ListingOptimization::issues(currentFields(), lint, {}).empty();
}

QString ListingEditorStore::healthStatus() const
{
    const std::optional<ListingLint> lint = healthFresh() ? m_health : std::nullopt;
    const auto issues = row() ? ListingOptimization::issues(currentFields(), lint, {})
                              : std::vector<ListingOptimization::Issue>{};
    // A stale check alone asks for a new one. Problems that the current text shows without the
    // engine's findings are still reported below.
    if (!healthFresh() && issues.empty())
        return QStringLiteral("Draft changed. Check again.");
    if (!issues.empty()) {
        std::set<QString> fields;
        for (const auto &issue : issues)
            fields.insert(issue.field);
        // Counts fields, not issues: two issues on the name and one on the subtitle give "2 fields
        // need attention".
        const auto n = qsizetype(fields.size());
        return QString::number(n) + (n == 1 ? QStringLiteral(" field needs") : QStringLiteral(" fields need")) +
               QStringLiteral(" attention");
    }
    // Reached only without problems. With one signal the text is "No rule problems · 1 field could
    // be stronger"; with none it ends after "problems".
    const auto m = ListingOptimization::strengthSignals(currentFields()).size();
    QString out = QStringLiteral("No rule problems");
    if (m > 0)
        out += QStringLiteral(" · ") + QString::number(m) +
               (m == 1 ? QStringLiteral(" field could") : QStringLiteral(" fields could")) +
               QStringLiteral(" be stronger");
    return out;
}

} // namespace Orvane
