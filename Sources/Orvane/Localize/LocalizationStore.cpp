/*
 * Keeps one workspace of translations in memory (the listing matrix, draft rows, staged changes,
 * glossary and target languages) and moves it to and from the engine. Coroutines given to the
 * runners work on captured values and not on the store; their answers come back in callbacks that
 * change the fields and notify. An edit shows in its row at once, waits for a pause in typing and
 * is then written, one write at a time per field. Because a reload replaces the rows whole, load()
 * and start() do nothing while a run is going or edits are unsaved.
 */
#include "Localize/LocalizationStore.h"

#include "Engine/EngineError.h"
#include "EngineAPI/ChangesAPI.h"
#include "Errors/UserFacingError.h"
#include "Localize/LocalizeFlow.h"
#include "Localize/LocalizeViewParts.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <algorithm>
#include <utility>

namespace Orvane {

using namespace LocalizationAPI;
using ChangesAPI::ListChangesRequest;
using ChangesAPI::listChanges;

namespace {

const QString refreshFailed = QStringLiteral("Couldn't refresh saved translations. ");
const QString saveFailed = QStringLiteral("Couldn't save this edit. Retry to save your changes. ");

// Serves as the sender when there is no engine, so requests fail through the usual error path. The
// co_return is not reached, but it makes this a coroutine, and so the error is raised where the
// task is awaited and not at the call.
QCoro::Task<JSONValue> stopped(EngineCall)
{
    throw EngineError::processExited(QStringLiteral("Reconnect the engine and try again."));
    co_return JSONValue();
}

} // namespace

// Recognises failures the user can mend by connecting something, by looking for known phrases
// anywhere in the message, whatever their case. It depends on the wording: a new or reworded
// message needs its phrase added here.
bool needsConnection(const QString &failure)
{
    static const char *const hints[] = {"signed in",   "sign in",     "connection unavailable",
                                        "no ai provider", "api key",  "credentials",
                                        "authentication", "settings → ai"};
    for (const char *hint : hints)
        if (failure.contains(QString::fromUtf8(hint), Qt::CaseInsensitive))
            return true;
    return false;
}

LocalizationStore::LocalizationStore(AppState *state, QObject *parent)
    : QObject(parent), m_state(state), m_stopped(stopped),
      m_toast([](const QString &message, ToastKind kind) { ErrorToastCenter::shared().show(message, {}, kind); })
{
}

LocalizationStore::~LocalizationStore()
{
    // The language in flight is asked to stop too; the run's answers go with the store.
    m_stop.cancel();
    // A text still waiting for its field's earlier write is sent now, so the user's last edit
    // is written even when the screen goes; its answer goes with the store.
    for (auto &[key, saving] : m_fieldSaves) {
        if (saving->waiting)
            send(key, *std::exchange(saving->waiting, std::nullopt));
    }
}

// Finds the store by its object name among the state's direct children, or makes one as such a
// child. It therefore lives as long as the state, and a run goes on when the screen that asked for
// it closes.
LocalizationStore *LocalizationStore::kept(AppState &state)
{
    const QString name = QStringLiteral("localize");
    if (auto *store = state.findChild<LocalizationStore *>(name, Qt::FindDirectChildrenOnly))
        return store;
    auto *store = new LocalizationStore(&state, &state);
    store->setObjectName(name);
    return store;
}

void LocalizationStore::setState(AppState *state) { m_state = state; }

bool LocalizationStore::hasEngine() const
{
    return m_state && m_state->requests().hasEngine();
}

// Callers need not check for an engine first: without one they get the sender that fails each
// request with a readable error.
EngineRequests::SenderRef LocalizationStore::caller() const
{
    if (!m_state || !m_state->requests().hasEngine())
        return m_stopped.ref();
    // Made for the state the store works for; a store moved to another state ends what it
    // sent for the one before.
    if (!m_engine || m_engineOf != m_state) {
        m_engine.emplace(m_state->requests());
        m_engineOf = m_state;
    }
    return m_engine->ref();
}

// An empty storefront counts as none chosen and falls back to US. The load and the competitor
// lookup carry this value in their key.
QString LocalizationStore::country() const
{
    if (m_state && !m_state->navigation().storefront().isEmpty())
        return m_state->navigation().storefront();
    return QStringLiteral("US");
}

// What the loaded matrix shows about the account comes first. Otherwise the connection state
// decides, and a state not yet known counts as not connected.
bool LocalizationStore::ascConnected() const
{
    if (m_matrix.source == QLatin1String("app_store_connect") || m_matrix.accountListingAvailable)
        return true;
    return m_state && m_state->connections().ascConnected().value_or(false);
}

// Reports through the loader, so errors from saving, approving and reloading share one place with
// load errors and the newest replaces the one before.
void LocalizationStore::setError(std::optional<QString> text)
{
    if (text)
        m_loader.report(std::move(*text));
    else
        m_loader.clearError();
}

std::optional<QString> LocalizationStore::error() const
{
    // The run's own failure, or the workspace's: whichever happened last.
    const std::optional<ScreenError> &run = m_drafting.error();
    const std::optional<ScreenError> &workspace = m_loader.error();
    // The occurrence orders the two: a run failure numbered 5 hides a workspace failure numbered
    // 3, and the other way round.
    if (run && (!workspace || run->occurrence > workspace->occurrence))
        return run->text;
    return errorText(workspace);
}

void LocalizationStore::clearError()
{
    // Both sources are cleared. Clearing only the newer one would make error() show the older one
    // again.
    m_drafting.clearError();
    setError(std::nullopt);
}

// Changes only the copy in memory; saveGlossary is what sends it to the engine.
void LocalizationStore::setGlossary(Glossary glossary)
{
    m_glossary = std::move(glossary);
    m_notifier.notify();
}

void LocalizationStore::setTargets(QStringList targets)
{
    m_targets = std::move(targets);
    m_notifier.notify();
}

// Returns a pointer into m_rows, or null for a language without a draft. It must not be kept
// across anything that replaces the rows, such as takeDrafts.
const LocDraftRow *LocalizationStore::row(const QString &locale) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&](const LocDraftRow &row) { return row.locale == locale; });
    return found == m_rows.end() ? nullptr : &*found;
}

// The live text stored with the row wins. Without it, the listing of the row's source language is
// used, or of the primary language if the row names none, and empty fields if the matrix has no
// such listing.
Fields LocalizationStore::original(const LocDraftRow &row) const
{
    if (row.live)
        return *row.live;
    const QString locale = row.sourceLocale.value_or(m_matrix.primaryLocale);
    const auto found = m_matrix.listingFields.find(locale);
    return found == m_matrix.listingFields.end() ? Fields{} : found->second;
}

QString LocalizationStore::name(const QString &code) const
{
    // A language the matrix does not list goes by its code: a name made up here could differ
    // from the one the engine shows once it lists it.
    for (const LocaleInfo &info : m_matrix.locales)
        if (info.code == code && !info.name.isEmpty())
            return info.name;
    return code;
}

// The key under which saving, failed and pending edits of one field are kept. retryFailedEdits
// splits it at the bar again, so neither half may contain one.
QString LocalizationStore::editKey(const QString &locale, Field field)
{
    return locale + QLatin1Char('|') + LocalizationRules::rawValue(field);
}

// MARK: Loading

QCoro::Task<LocalizationStore::Loaded> LocalizationStore::read(EngineRequests::SenderRef engine, LoadKey key,
                                                                CancellationToken superseded)
{
    // This token belongs to the pair of requests alone. The superseded token is not passed on; it
    // is looked at only once both answers are in.
    CancellationToken token;
    const MatrixRequest request{key.appID, key.country};
    // Both requests go out at once; either failing drops both answers.
    QCoro::Task<Matrix> matrixTask = engine.call(listMatrix, request, token);
    QCoro::Task<Drafts> draftsTask = engine.call(getDrafts, key.appID, token);
    std::optional<Matrix> matrix;
    std::optional<Drafts> drafts;
    std::exception_ptr failure;
    try {
        matrix = co_await matrixTask;
    } catch (...) {
        failure = std::current_exception();
        // The load has failed already, so the drafts request is told to stop too.
        token.cancel();
    }
    // Awaited even after the matrix failed, so the second request has ended before this coroutine
    // does. The first failure is kept, since a later one may be no more than the cancellation
    // asked for above.
    try {
        drafts = co_await draftsTask;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // A newer load has begun: its own read of the staged changes is the one wanted.
    if (superseded.isCancelled())
        throw CancellationError();
    Loaded loaded{std::move(*matrix), std::move(*drafts), {}};
    QStringList ids;
    for (const LocDraftRow &row : loaded.drafts.rows)
        if (row.changeID)
            ids.append(*row.changeID);
    if (!ids.isEmpty()) {
        QCoro::Task<std::vector<StagedChange>> staging = readStaged(engine, ids);
        loaded.staged = co_await staging;
    }
    co_return loaded;
}

// A failure here reads as no staged changes, so it cannot fail a load whose matrix and drafts have
// arrived.
QCoro::Task<std::vector<StagedChange>> LocalizationStore::readStaged(EngineRequests::SenderRef engine, QStringList ids)
{
    ListChangesRequest request;
    request.ids = ids;
    QCoro::Task<std::vector<StagedChange>> listing = engine.call(listChanges, request);
    std::vector<StagedChange> changes;
    try {
        changes = co_await listing;
    } catch (...) {
        changes.clear();
    }
    co_return changes;
}

Completion<> LocalizationStore::load(std::int64_t appID)
{
    // The answer would replace the rows and with them any text not yet written. The completion
    // returned is already done, so a caller that waits goes straight on.
    if (running() || hasUnsavedEdits())
        return Completion<>::done();
    return beginLoad(appID, {});
}

void LocalizationStore::open(std::int64_t appID)
{
    // Runs after a load that succeeded, after one that failed, and also when no load is allowed,
    // so the shortlist and the competitors do not depend on the load's success.
    auto ended = [this, appID] {
        takeShortlist(appID);
        lookUpCompetitors(appID);
    };
    if (running() || hasUnsavedEdits()) {
        ended();
        return;
    }
    beginLoad(appID, std::move(ended));
}

Completion<> LocalizationStore::beginLoad(std::int64_t appID, std::function<void()> ended)
{
    // Older partial reads would land over what this load brings.
    m_drafts.cancel();
    m_stagedReads.cancel();
    // caller() is evaluated here and not inside the coroutine, so the whole load uses the sender
    // that was current when it began.
    return m_loader.run(
        LoadKey{appID, country()},
        [engine = caller()](LoadKey key, CancellationToken token) { return read(engine, std::move(key), token); },
        [this, ended](Loaded loaded) {
            takeLoaded(std::move(loaded));
            if (ended)
                ended();
        },
        [ended](const QString &) {
            if (ended)
                ended();
        });
}

void LocalizationStore::takeLoaded(Loaded loaded)
{
    m_matrix = std::move(loaded.matrix);
    takeDrafts(std::move(loaded.drafts));
    // The drafted languages serve as targets only while none are set, so a reload does not undo a
    // choice already made.
    if (m_targets.isEmpty())
        for (const LocDraftRow &row : m_rows)
            m_targets.append(row.locale);
    m_staged = std::move(loaded.staged);
    m_notifier.notify();
}

void LocalizationStore::takeShortlist(std::int64_t appID)
{
    // Read as the load ends: a pick made while it ran is kept there too.
    const std::optional<JSONValue> stored =
        m_state ? m_state->defaults()->value(LocalizeViewParts::shortlistKey(appID)) : std::nullopt;
    if (!stored || !stored->string())
        return;
    // The stored picks come first and the current targets follow, each code once: a stored
    // "ja,de,ja" with the targets de and fr gives ja, de, fr.
    QStringList targets;
    for (const QString &code : stored->string()->split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!code.isEmpty() && !targets.contains(code))
            targets.append(code);
    for (const QString &code : m_targets)
        if (!code.isEmpty() && !targets.contains(code))
            targets.append(code);
    setTargets(std::move(targets));
}

void LocalizationStore::lookUpCompetitors(std::int64_t appID)
{
    // A storefront switched meanwhile starts its own lookup, and this one's answer is dropped.
    m_competitors.run(
        LoadKey{appID, country()},
        [state = m_state](LoadKey key, CancellationToken) { return loadCompetitorLanguages(state, key.appID); },
        [this](std::optional<std::vector<CompetitorLanguage>> found) {
            // No answer keeps the languages already shown, and an equal answer skips a needless
            // refresh of the views.
            if (!found || *found == m_competitorLanguages)
                return;
            m_competitorLanguages = std::move(*found);
            m_notifier.notify();
        });
}

// Replaces all rows and the glossary with the engine's, so pointers from row() end here, and so
// does a local text the engine has not received.
void LocalizationStore::takeDrafts(Drafts drafts)
{
    m_rows = std::move(drafts.rows);
    m_aiProvider = drafts.aiProvider;
    m_glossary = std::move(drafts.glossary);
    m_notifier.notify();
}

// With thenStaged, the staged changes are read after the drafts have been taken, because their ids
// come from the rows. They are read after a failed reload as well, then with the ids of the rows
// still held.
Completion<> LocalizationStore::beginReloadDrafts(std::int64_t appID, bool thenStaged)
{
    return m_drafts.run(
        appID,
        [engine = caller()](std::int64_t appID, CancellationToken) -> QCoro::Task<Drafts> {
            QCoro::Task<Drafts> reading = engine.call(getDrafts, appID);
            co_return co_await reading;
        },
        [this, thenStaged](Drafts drafts) {
            takeDrafts(std::move(drafts));
            if (thenStaged)
                beginLoadStaged();
        },
        [this, thenStaged](const QString &text) {
            setError(refreshFailed + text);
            if (thenStaged)
                beginLoadStaged();
        });
}

Completion<> LocalizationStore::reloadDrafts(std::int64_t appID)
{
    return beginReloadDrafts(appID);
}

// A discard changes the drafts and the staged list alike, so both are read again, in that order.
void LocalizationStore::refreshAfterDiscard(std::int64_t appID) { beginReloadDrafts(appID, true); }

QStringList LocalizationStore::stagedIDs() const
{
    QStringList ids;
    for (const LocDraftRow &row : m_rows)
        if (row.changeID)
            ids.append(*row.changeID);
    return ids;
}

Completion<> LocalizationStore::beginLoadStaged()
{
    const QStringList ids = stagedIDs();
    if (ids.isEmpty()) {
        // An earlier read still on its way would otherwise fill the list again after it was
        // cleared.
        m_stagedReads.cancel();
        m_staged.clear();
        m_notifier.notify();
        return Completion<>::done();
    }
    return m_stagedReads.run(
        ids, [engine = caller()](QStringList ids, CancellationToken) { return readStaged(engine, std::move(ids)); },
        [this](std::vector<StagedChange> changes) {
            m_staged = std::move(changes);
            m_notifier.notify();
        });
}

Completion<> LocalizationStore::loadStaged()
{
    return beginLoadStaged();
}

// MARK: Drafting runs

void LocalizationStore::start(std::int64_t appID, std::optional<QStringList> locales,
                              std::map<QString, QString> storefronts)
{
    // Each language of a run replaces the rows with a fresh read, so a run waits for unsaved
    // edits, and it does not start on top of another run or a load.
    if (running() || loading() || hasUnsavedEdits())
        return;
    QStringList list;
    // Uses the languages passed in, or the current targets. Repeats are dropped with the order
    // kept, so ja, de, ja drafts ja and then de, each once.
    for (const QString &code : locales.value_or(m_targets))
        if (!list.contains(code))
            list.append(code);
    if (list.isEmpty())
        return;
    m_loader.clearError();
    m_run.clear();
    for (const QString &code : list)
        m_run[code] = LocRunState{};
    // A token once cancelled stays so, which is why each run gets a new one. The plan takes it
    // along, and cancel() reaches the run through it.
    m_stop = CancellationToken();
    RunPlan plan{appID, list, country(), std::move(storefronts), m_stop};
    // Two tokens are in play: plan.stop is the user's wish to stop, after which the run still
    // reports, while the runner's own token means the store is gone and nothing more is to be
    // reported.
    m_runEnded = m_drafting.runWithProgress<RunStep>(
        [engine = caller(), plan = std::move(plan)](CancellationToken ended, ActionProgress<RunStep> progress) {
            return draft(engine, plan, std::move(ended), std::move(progress));
        },
        [this](RunStep step) { takeRunStep(std::move(step)); },
        [this] { m_notifier.notify(); });
}

void LocalizationStore::cancel()
{
    // Not the runner's cancel: the language in flight still ends and shows, and so do the
    // drafts read after it.
    m_stop.cancel();
    // Languages not yet begun show as cancelled at once. The run reports the same for each when it
    // gets to them, which changes nothing.
    for (auto &[locale, state] : m_run)
        if (state.kind == LocRunState::Kind::Queued)
            state = LocRunState{LocRunState::Kind::Cancelled, {}};
    m_notifier.notify();
}

Completion<> LocalizationStore::runFinished()
{
    if (!running())
        return Completion<>::done();
    return m_runEnded;
}

// Drafts the languages one after another and touches no member of the store; what happens goes out
// as steps that takeRunStep applies. Each language attempted gives a step for its start, one for
// its outcome and one for the drafts read again, and a failed language does not keep the next from
// being tried.
QCoro::Task<> LocalizationStore::draft(EngineRequests::SenderRef engine, RunPlan plan, CancellationToken ended,
                                       ActionProgress<RunStep> progress)
{
    for (const QString &locale : plan.locales) {
        // The store is gone: nothing would show what comes next.
        if (ended.isCancelled())
            co_return;
        if (plan.stop.isCancelled()) {
            progress(RunStep{locale, LocRunState{LocRunState::Kind::Cancelled, {}}, {}, {}});
            // Goes on through the list and does not leave the loop, so that each remaining
            // language is reported as cancelled.
            continue;
        }
        progress(RunStep{locale, LocRunState::working(), {}, {}});
        LocalizeRequest request{plan.appID, locale, plan.country, plan.storefronts};
        QCoro::Task<Outcome> drafting = engine.write(localize, request, plan.stop);
        LocRunState next;
        try {
            const Outcome outcome = co_await drafting;
            if (outcome.kind == Outcome::Kind::Done)
                next = {LocRunState::Kind::Done, {}};
            else if (outcome.kind == Outcome::Kind::Cancelled)
                next = {LocRunState::Kind::Cancelled, {}};
            else
                next = LocRunState::failed(outcome.failure);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // Once the user has stopped the run, whatever error the interrupted request ends with
            // counts as cancelled and not as a failure of that language.
            if (CancellationError::matches(failure) || plan.stop.isCancelled())
                next = {LocRunState::Kind::Cancelled, {}};
            else
                next = LocRunState::failed(UserFacingError::describe(failure));
        }
        // Gone with the store (which asked the engine to stop): no reread would be shown.
        if (ended.isCancelled())
            co_return;
        progress(RunStep{locale, next, {}, {}});
        // The refresh takes no token, so a stopped run still shows what was drafted.
        RunStep refreshed{locale, {}, {}, {}};
        try {
            QCoro::Task<Drafts> reading = engine.call(getDrafts, plan.appID);
            refreshed.drafts = co_await reading;
        } catch (...) {
            // A failed reread is carried along as text. It leaves the language's outcome as
            // reported and does not end the run.
            refreshed.refreshFailure = UserFacingError::describe(std::current_exception());
        }
        progress(std::move(refreshed));
    }
}

void LocalizationStore::takeRunStep(RunStep step)
{
    // A step holds either a new state or the result of a reread. An absent state leaves the one
    // already shown, so a reread does not wipe out "done" or "failed".
    if (step.state)
        m_run[step.locale] = std::move(*step.state);
    if (step.drafts) {
        // This read is newer than any refresh still on its way.
        m_drafts.cancel();
        takeDrafts(std::move(*step.drafts));
    }
    if (step.refreshFailure)
        setError(refreshFailed + *step.refreshFailure);
    m_notifier.notify();
}

// MARK: Edits, approval and glossary

void LocalizationStore::edit(std::int64_t appID, const QString &locale, Field field, const QString &value)
{
    // A run would replace the row with its next reread, and an approval stages what the engine
    // holds, so text typed during either is not taken.
    if (running() || approving())
        return;
    auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const LocDraftRow &row) { return row.locale == locale; });
    // Only a row still in draft can be changed; for any other status, or an unknown language, the
    // edit is dropped.
    if (found == m_rows.end() || found->status != QLatin1String("draft"))
        return;
    found->fields[field] = value;
    const QString key = editKey(locale, field);
    // Marked as saving from the first change and not from the first write, so glossaryRefusal
    // already holds during the typing pause. A new attempt also clears an earlier failure of this
    // field.
    m_saving.insert(key);
    m_failed.remove(key);
    m_notifier.notify();
    // A newer edit of the same field starts the wait again; only the last text is written.
    fieldSave(key).pause.run(
        Pause{},
        [clock = m_clock](Pause, CancellationToken token) -> QCoro::Task<> {
            QCoro::Task<> waiting = clock->sleep(saveDelay, token);
            co_await waiting;
        },
        [this, appID, locale, field, value] { save(appID, locale, field, value); });
}

LocalizationStore::FieldSave &LocalizationStore::fieldSave(const QString &key)
{
    std::unique_ptr<FieldSave> &found = m_fieldSaves[key];
    // Made at the field's first edit and held by pointer, so references to it stay good when other
    // fields are added.
    if (!found)
        found = std::make_unique<FieldSave>(this, m_notifier);
    return *found;
}

void LocalizationStore::save(std::int64_t appID, const QString &locale, Field field, const QString &value)
{
    const QString key = editKey(locale, field);
    FieldText text{appID, locale, field, value};
    FieldSave &saving = fieldSave(key);
    // One write per field at a time, so an older text cannot reach the engine after a newer one.
    // With "A" on its way, "AB" waits and "ABC" then takes its place; only "A" and "ABC" are sent.
    if (saving.writes.inFlight() > 0) {
        saving.waiting = std::move(text);
        return;
    }
    send(key, std::move(text));
}

void LocalizationStore::send(const QString &key, FieldText text)
{
    // Names one field and no status; setStatus sends the same kind of request the other way round.
    const UpdateRequest request{text.appID, text.locale, std::pair(text.field, text.value), std::nullopt};
    // The failure comes back as data so that it, too, is told whether it is the newest.
    fieldSave(key).writes.send(
        [engine = caller(), request](CancellationToken) -> QCoro::Task<Saved> {
            Saved saved;
            try {
                QCoro::Task<std::optional<LocDraftRow>> saving = engine.write(updateDraft, request);
                saved.row = co_await saving;
            } catch (...) {
                saved.failure = std::current_exception();
            }
            co_return saved;
        },
        [this, key, locale = text.locale](Saved saved, bool newest) {
            // Has to come before the waiting text is sent: takeSaved sees that text still waiting
            // and ignores this answer, which is already out of date.
            takeSaved(key, locale, std::move(saved), newest);
            FieldSave &saving = fieldSave(key);
            if (saving.waiting)
                send(key, *std::exchange(saving.waiting, std::nullopt));
        },
        [](const std::exception_ptr &) {});
}

void LocalizationStore::takeSaved(const QString &key, const QString &locale, Saved saved, bool newest)
{
    // An older write's answer, or one a newer edit is about to replace: the newest one tells.
    const FieldSave &saving = fieldSave(key);
    // The key stays marked as saving on this way out, so the field counts as unsaved until its
    // last text is answered.
    if (!newest || saving.pause.loading() || saving.waiting)
        return;
    if (saved.failure) {
        // The key goes from saving to failed, and the typed text stays in the row, where
        // retryFailedEdits picks it up.
        m_failed.insert(key);
        m_loader.report(saveFailed + UserFacingError::describe(saved.failure));
    } else {
        auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                  [&](const LocDraftRow &row) { return row.locale == locale; });
        // The user may have typed on meanwhile; then the local row stays until a later answer matches.
        if (saved.row && found != m_rows.end() && found->fields == saved.row->fields)
            *found = *saved.row;
        // One field saved does not remove the message while another has still failed.
        if (m_failed.isEmpty())
            m_loader.clearError();
    }
    m_saving.remove(key);
    m_notifier.notify();
}

void LocalizationStore::retryFailedEdits(std::int64_t appID)
{
    // A copy, because edit() takes keys out of m_failed while this loop runs.
    const QSet<QString> failed = m_failed;
    for (const QString &key : failed) {
        const QStringList parts = key.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        const std::optional<Field> field = LocalizationRules::fieldFromRawValue(parts[1]);
        const LocDraftRow *found = row(parts[0]);
        if (!field || !found)
            continue;
        // Language and value are copied before the call, since found points into the rows that
        // edit() changes. The value is the row's present text, so a retry goes through the same
        // pause and write as fresh typing.
        const QString locale = found->locale;
        const QString value = found->value(*field);
        edit(appID, locale, *field, value);
    }
}

Completion<> LocalizationStore::setStatus(std::int64_t appID, QString locale, QString status)
{
    // The row is replaced by the engine's answer, which would drop a text not yet written, so a
    // status change waits for edits and runs.
    if (running() || hasUnsavedEdits())
        return Completion<>::done();
    const UpdateRequest request{appID, locale, std::nullopt, status};
    return m_statusSaving.run(
        [engine = caller(), request](CancellationToken) -> QCoro::Task<std::optional<LocDraftRow>> {
            QCoro::Task<std::optional<LocDraftRow>> saving = engine.write(updateDraft, request);
            co_return co_await saving;
        },
        [this, locale](std::optional<LocDraftRow> saved) {
            auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                      [&](const LocDraftRow &row) { return row.locale == locale; });
            // The language is looked up again when the answer arrives, as the rows may have been
            // replaced meanwhile. Without a returned row the present one stays.
            if (saved && found != m_rows.end())
                *found = *saved;
            m_notifier.notify();
        },
        [this](const QString &text) { setError(text); });
}

Completion<> LocalizationStore::approve(std::int64_t appID, QStringList locales)
{
    return Async::completionOf(approving(appID, std::move(locales)));
}

QCoro::Task<> LocalizationStore::approving(std::int64_t appID, QStringList locales)
{
    if (running() || locales.isEmpty() || hasUnsavedEdits())
        co_return;
    // Approvals run side by side, but a language already on its way would be proposed twice.
    const qsizetype asked = locales.size();
    // Asked for ja and de while ja is under way, only de goes on and the toast tells about the
    // other; asked for ja alone, nothing is sent.
    locales.removeIf([this](const QString &locale) { return m_stagingLocales.contains(locale); });
    if (locales.size() < asked)
        m_toast(asked == 1 ? QStringLiteral("That language is already being prepared for approval.")
                           : QStringLiteral("Some of these languages are already being prepared for approval. "
                                            "The others are being prepared now."),
                ToastKind::Warning);
    if (locales.isEmpty())
        co_return;
    // Marked before the first wait, so a second approval started meanwhile finds them.
    for (const QString &locale : locales)
        m_stagingLocales.insert(locale);
    // Set once the drafts are staged: their read again.
    const auto reread = std::make_shared<std::optional<Completion<>>>();
    const Completion<> approved = m_staging.run(
        [engine = caller(), appID, locales](CancellationToken) -> QCoro::Task<std::vector<StageResult>> {
            QCoro::Task<std::vector<StageResult>> staging = engine.write(stage, appID, locales);
            co_return co_await staging;
        },
        [this, appID, reread](std::vector<StageResult> results) {
            QStringList failures;
            int stagedCount = 0;
            for (const StageResult &result : results) {
                if (result.error) {
                    // A failure for one language does not stop the rest; it is collected for the
                    // one message shown at the end.
                    failures.append(result.locale.value_or(QStringLiteral("?")) + QStringLiteral(": ") + *result.error);
                    continue;
                }
                // Only a change that decodes is one the user can review below.
                if (!result.change)
                    continue;
                ++stagedCount;
                const QString id = result.change->id;
                // A change staged again replaces its earlier entry, so an id appears once.
                // Inserting at the front leaves the last result on top.
                std::erase_if(m_staged, [&](const StagedChange &change) { return change.id == id; });
                m_staged.insert(m_staged.begin(), *result.change);
            }
            m_notifier.notify();
            const QString count = QString::number(stagedCount);
            // Failures come first, and the message still gives the count that succeeded. Nothing
            // staged and nothing failed is a warning too, so success is shown only for one change
            // or more.
            if (!failures.isEmpty())
                m_toast(QStringLiteral("Staged ") + count + QStringLiteral(". Not staged: ") +
                            failures.join(QStringLiteral(" · ")),
                        ToastKind::Warning);
            else if (stagedCount == 0)
                m_toast(QStringLiteral("0 changes staged. Check the drafts and try again."), ToastKind::Warning);
            else
                m_toast(count + (stagedCount == 1 ? QStringLiteral(" change") : QStringLiteral(" changes")) +
                            QStringLiteral(" staged. Review and apply them below."),
                        ToastKind::Success);
            *reread = beginReloadDrafts(appID);
        },
        [this](const QString &text) { setError(text); });
    // Whichever way it ended (the store going ends it too), these languages may be sent again.
    QPointer<LocalizationStore> self(this);
    co_await approved;
    // The languages below are members of the store, which may have gone during the wait.
    if (!self)
        co_return;
    // Released before the reread is awaited, so a slow read of the drafts does not block a new
    // approval of the same languages.
    for (const QString &locale : locales)
        m_stagingLocales.remove(locale);
    // Set only by the success callback. Waiting for it means that approve() completes once the
    // rows have been read again, or that read has failed.
    if (*reread) {
        const Completion<> read = **reread;
        co_await read;
    }
}

std::optional<QString> LocalizationStore::glossaryRefusal() const
{
    // A run checks its drafts against the glossary it started with, and a reload after saving
    // would drop edits not yet saved: the glossary waits for both.
    if (running())
        return QStringLiteral("Translations are being created. Save the glossary once the run ends.");
    if (!m_saving.isEmpty())
        return QStringLiteral("Edits are still saving. Save the glossary in a moment.");
    if (!m_failed.isEmpty())
        return QStringLiteral("Some edits weren't saved. Retry them first, then save the glossary.");
    return std::nullopt;
}

Completion<bool> LocalizationStore::saveGlossary(std::int64_t appID)
{
    return Async::completionOf(savingGlossary(appID));
}

QCoro::Task<bool> LocalizationStore::savingGlossary(std::int64_t appID)
{
    // Checked here as well as in the sheet, so the rule holds for each caller; false then means
    // that nothing was sent.
    if (glossaryRefusal())
        co_return false;
    // Set once the engine stored it: the drafts read again.
    const auto reread = std::make_shared<std::optional<Completion<>>>();
    const Completion<> saved = m_glossarySaving.run(
        [engine = caller(), appID, glossary = m_glossary](CancellationToken) -> QCoro::Task<> {
            // The full name is needed because the store has a member function of the same name,
            // which would hide the engine's call.
            QCoro::Task<> saving = engine.write(LocalizationAPI::setGlossary, appID, glossary);
            co_await saving;
        },
        [this, appID, reread] { *reread = beginReloadDrafts(appID); },
        [this](const QString &text) { setError(text); });
    co_await saved;
    // The reread is begun only by the success callback, so its presence doubles as the sign that
    // the engine stored the glossary. After the wait only locals are used, which stays valid even
    // if the store has gone.
    if (!*reread)
        co_return false;
    const Completion<> read = **reread;
    co_await read;
    // True also when the reread failed: the glossary itself is stored by then, and the failed
    // refresh shows up through error().
    co_return true;
}

} // namespace Orvane
