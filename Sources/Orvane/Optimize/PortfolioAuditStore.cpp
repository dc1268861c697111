/*
 * Runs the listing audit of one own app and carries its suggestions from the engine's answer
 * through the user's decisions to a staged change. runAudit() starts audit(), whose result
 * audited() turns into the Kept of that app and storefront; edits then pass through
 * suggestionsChanged(), which saves the draft and starts a new check of it. canStage() opens only
 * when that check matches the present draft, and stageAccepted() sends it. watchStaged() later
 * moves what became live into `applied`, which keeps it out of further drafts and stagings. Each
 * asynchronous step carries the Key it began with, so an answer lands on its own storefront even
 * if the user has switched.
 */
#include "Optimize/PortfolioAuditStore.h"

#include "EngineAPI/ChangesAPI.h"
#include "Errors/UserFacingError.h"
#include "Kit/ErrorToastCenter.h"
#include "State/AppState.h"
#include "State/ComparisonSet.h"
#include "Storage/UserDefaults.h"
#include "Support/Completion.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Orvane {

// With a state, Memory is the one the state hands out, so a store built later finds the same
// audits. Without a state the store gets a Memory of its own and no engine, and storefront() falls
// back to US.
PortfolioAuditStore::PortfolioAuditStore(AppState *state, SavedApp app, std::optional<ListingDraftSink> sink,
                                         std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_app(std::move(app)),
      m_sink(std::move(sink)),
      m_clock(std::move(clock)),
      m_memory(state ? state->memory<Memory>() : std::make_shared<Memory>()),
      m_changes(state)
{
    if (state)
        m_engine.emplace(state->requests());
    // watchStaged() goes first so that listeners of changed() already see applied suggestions as
    // live.
    connect(&m_changes, &ChangeStore::changed, this, [this] {
        watchStaged();
        notify();
    });
    if (state) {
        // Connections and the storefront feed connected(), key() and all that derives from them,
        // so a change there must be announced although no Kept was written.
        connect(&state->connections(), &Connections::changed, this, [this] { notify(); });
        connect(&state->navigation(), &AppNavigation::storefrontChanged, this, [this] { notify(); });
    }
}

// The runs end with the store: their answers are dropped.
PortfolioAuditStore::~PortfolioAuditStore() = default;

EngineRequests::SenderRef PortfolioAuditStore::engine() const
{
    // The empty reference tests as false; the draft check relies on that to stop before it calls
    // the engine.
    return m_engine ? m_engine->ref() : EngineRequests::SenderRef();
}

QString PortfolioAuditStore::storefront() const
{
    return m_state ? m_state->navigation().storefront() : QStringLiteral("US");
}

PortfolioAuditStore::Key PortfolioAuditStore::key() const { return {m_app.id, storefront()}; }

// The first request for a key creates an empty Kept. A std::map keeps its elements in place, so a
// reference taken here stays valid while other storefronts are added.
PortfolioAuditStore::Kept &PortfolioAuditStore::kept(const Key &key) { return m_memory->audits[key]; }

const PortfolioAuditStore::Kept &PortfolioAuditStore::kept() const { return m_memory->audits[key()]; }

PortfolioAuditStore::Runs &PortfolioAuditStore::runsAt(const QString &storefront)
{
    // Created at first use and held by pointer, so the loaders stay at one address. Separate runs
    // per storefront let an audit of one go on while another is shown.
    std::unique_ptr<Runs> &slot = m_runs[storefront];
    if (!slot)
        slot = std::make_unique<Runs>(this, m_notifier);
    return *slot;
}

bool PortfolioAuditStore::loading() const
{
    // find() is used so that merely asking does not create runs. The draft check is left out on
    // purpose of the result: editing a proposal does not count as loading.
    const auto found = m_runs.find(storefront());
    return found != m_runs.end() && (found->second->audit.loading() || found->second->staging.busy());
}

std::optional<ScreenError> PortfolioAuditStore::error() const
{
    const auto found = m_runs.find(storefront());
    return found == m_runs.end() ? std::nullopt : found->second->audit.error();
}

QString PortfolioAuditStore::draftKey() const
{
    return AuditModel::draftKey(m_app.id, storefront(), ListingLint::localeForStorefront(storefront()));
}

bool PortfolioAuditStore::connected() const
{
    // Without a reported connection, an audit whose source is App Store Connect still counts as
    // connected.
    if (m_state && m_state->connections().ascConnected() == true)
        return true;
    return kept().source == QLatin1String("app_store_connect");
}

bool PortfolioAuditStore::draftHasFieldErrors() const
{
    // No check held also gives false, so this alone does not mean the draft passed; canStage()
    // asks for draftLint separately.
    const std::optional<ListingLint> &lint = kept().draftLint;
    return lint && lint->count(ListingLint::Level::Error) > 0;
}

bool PortfolioAuditStore::canStage() const
{
    // scheduleDraftLint() clears draftLint at once, so staging stays closed from an edit until its
    // check answers. Comparing the fields also catches a draft that changed without a new check.
    const Kept &k = kept();
    // The check must have looked at exactly the draft a staging would leave.
    return !accepted().isEmpty() && !loading() && k.draftLint && !k.draftLintError && !draftHasFieldErrors() &&
           k.draftLintFields == AuditModel::checkedDraft(k.listingFields, k.suggestions);
}

QList<AuditSuggestion> PortfolioAuditStore::notLive() const
{
    // `applied` holds copies taken when a change was sent, and a suggestion equal to one of them
    // is dropped. With three suggestions of which one is applied, two are left.
    const Kept &k = kept();
    QList<AuditSuggestion> left;
    for (const AuditSuggestion &suggestion : k.suggestions) {
        if (!k.applied.contains(suggestion))
            left.append(suggestion);
    }
    return left;
}

void PortfolioAuditStore::appear()
{
    // The list in memory is newer than the saved one, so it is written out and never replaced by
    // storage. Only an empty list with no run in progress is filled from the saved draft; a
    // missing or undecodable draft changes nothing.
    Kept &k = kept(key());
    if (!k.suggestions.isEmpty()) {
        persistDraft();
        return;
    }
    if (loading() || !m_state || !m_state->defaults())
        return;
    const std::optional<JSONValue> stored = m_state->defaults()->value(draftKey());
    if (!stored)
        return;
    const std::optional<SavedAuditDraft> draft = SavedAuditDraft::decode(*stored);
    if (!draft)
        return;
    k.source = draft->source;
    k.notes = draft->notes;
    k.suggestions = draft->suggestions;
    // Marks the restored draft as a finished audit, which also lets persist() save it again when
    // its list is empty.
    k.ran = true;
    notify();
}

void PortfolioAuditStore::persistDraft() { persist(key()); }

void PortfolioAuditStore::persist(const Key &key)
{
    const Kept &k = kept(key);
    // While an audit runs, Kept is empty and `ran` is false. Saving then would overwrite the last
    // good draft with nothing.
    if ((!k.ran && k.suggestions.isEmpty()) || !m_state || !m_state->defaults())
        return;
    const QString storageKey =
        AuditModel::draftKey(key.appID, key.storefront, ListingLint::localeForStorefront(key.storefront));
    // What App Store Connect already took is not a draft any more.
    SavedAuditDraft draft{k.source, k.notes, {}};
    for (const AuditSuggestion &suggestion : k.suggestions) {
        if (!k.applied.contains(suggestion))
            draft.suggestions.append(suggestion);
    }
    // An empty list has two meanings. If suggestions were applied, nothing is left to draft and
    // the entry goes; if none were, the audit found nothing to suggest, and its source and notes
    // are still saved.
    if (draft.suggestions.isEmpty() && !k.applied.isEmpty()) {
        m_state->defaults()->remove(storageKey);
        return;
    }
    m_state->defaults()->set(storageKey, draft.encode());
}

void PortfolioAuditStore::suggestionsChanged(const Key &key)
{
    // The save goes to the given key, but scheduleDraftLint() works on the current storefront, so
    // callers must pass key().
    persist(key);
    scheduleDraftLint();
    notify();
}

void PortfolioAuditStore::setDecision(const QString &id, AuditSuggestion::Decision decision)
{
    const Key at = key();
    for (AuditSuggestion &suggestion : kept(at).suggestions) {
        // Setting the decision already held does nothing, which spares a save and keeps the
        // finished check valid.
        if (suggestion.id == id && suggestion.decision != decision) {
            suggestion.decision = decision;
            suggestionsChanged(at);
            return;
        }
    }
}

void PortfolioAuditStore::setAfter(const QString &id, const QString &text)
{
    const Key at = key();
    for (AuditSuggestion &suggestion : kept(at).suggestions) {
        // Text equal to the held one is ignored. Otherwise an editor that reports its unchanged
        // content would discard the check and close staging for another round.
        if (suggestion.id == id && suggestion.after != text) {
            suggestion.after = text;
            suggestionsChanged(at);
            return;
        }
    }
}

void PortfolioAuditStore::scheduleDraftLint()
{
    const Key at = key();
    Kept &k = kept(at);
    // The old result is dropped before the new check starts, so errors of an earlier text are
    // never shown against the present one.
    k.draftLint.reset();
    k.draftLintError.reset();
    k.draftLintFields.clear();
    notify();
    // The request is a snapshot. Its fields are stored with the result, so canStage() can tell
    // which draft was checked.
    ListingAPI::LintDraftRequest request{k.listingLocale, AuditModel::checkedDraft(k.listingFields, k.suggestions),
                                         QString::number(m_app.id)};
    // A newer edit of the same storefront's draft ends the check before it, debounce and all.
    runsAt(at.storefront)
        .check.run(
            at.storefront,
            [clock = m_clock, engine = engine(), request](QString, CancellationToken token) -> QCoro::Task<ListingLint> {
                // Waits out the debounce first: with edits at 0 ms and 200 ms, the first check is
                // cancelled while it sleeps and only the second reaches the engine, at about 550
                // ms.
                QCoro::Task<> waiting = clock->sleep(debounce, token);
                co_await waiting;
                if (token.isCancelled() || !engine)
                    throw CancellationError();
                QCoro::Task<ListingLint> checking = engine.call(ListingAPI::lintDraft, request, token);
                co_return co_await checking;
            },
            [this, at, fields = request.fields](ListingLint lint) {
                Kept &checked = kept(at);
                checked.draftLint = std::move(lint);
                checked.draftLintFields = fields;
                notify();
            },
            [this, at](const QString &failure) {
                kept(at).draftLintError = failure;
                notify();
            });
}

// Works from its parameters alone and never touches the store, so it can be suspended while the
// store is destroyed. The comparison set comes first, then the keyword field is saved, the listing
// checked and the research asked for.
QCoro::Task<PortfolioAuditStore::Audited> PortfolioAuditStore::audit(QPointer<AppState> state, EngineRequests::SenderRef caller,
                                                                     std::int64_t appID, QString storefront,
                                                                     QString keywordField, CancellationToken token)
{
    // An audit that was superseded or whose store went asks nothing more.
    const auto goOn = [&token] {
        if (token.isCancelled())
            throw CancellationError();
    };
    const QString locale = ListingLint::localeForStorefront(storefront);
    Audited audited;
    // Two kinds of failure part here. Cancellation is caught first and passed on, or the general
    // handler would record it as a failed research and show it to the user.
    try {
        QCoro::Task<ComparisonSet> gathering = ComparisonSet::of(state, appID, 9);
        audited.comparison = co_await gathering;
        goOn();
        if (!keywordField.isEmpty()) {
            // Saving the keyword field is optional for the audit, so its failure is swallowed and
            // the run continues.
            try {
                ListingAPI::KeywordFieldRequest saving{appID, keywordField};
                QCoro::Task<> sending = caller.write(ListingAPI::setKeywordField, saving);
                co_await sending;
            } catch (...) {
            }
            // The handler above swallows a cancellation as well, so the token has to be asked
            // again before the next request.
            goOn();
        }
        // A failed check leaves `lint` empty and the research still runs; audited() then notes
        // that health checks are unavailable.
        try {
            ListingAPI::LintListingRequest checking{appID, locale};
            QCoro::Task<ListingLint> linting = caller.call(ListingAPI::lintListing, checking);
            audited.lint = co_await linting;
        } catch (...) {
        }
        goOn();
        QStringList ids;
        for (const AppRow &row : audited.comparison.apps.mid(0, ListingAPI::maxSuggestCompetitors))
            ids.append(QString::number(row.id));
        ListingAPI::SuggestRequest suggesting{appID, locale, storefront, ids};
        QCoro::Task<JSONValue> researching = caller.call(ListingAPI::suggestMetadata, suggesting);
        audited.answer = co_await researching;
    } catch (const CancellationError &) {
        // Abandoned on the way (the storefront changed under the comparison set): no outcome.
        throw;
    } catch (...) {
        // Without the check there is nothing to show but the failure.
        if (!audited.lint)
            throw;
        // Kept as a value because a throw would end in the error callback of runAudit(), which
        // clears the lint. This way audited() can show the health data next to the failure
        // message.
        audited.failure = std::current_exception();
    }
    co_return audited;
}

Completion<> PortfolioAuditStore::runAudit()
{
    // Taken once and captured by the callbacks, because key() may name another storefront by the
    // time the run ends.
    const Key at = key();
    {
        Kept &k = kept(at);
        // Suggestions and the staged change go at once, so nothing of the last run can be accepted
        // meanwhile. `lint` stays until the new result replaces it or a failure clears it, and
        // `applied` stays so that live edits are still recognised.
        k.ran = false;
        k.notes.clear();
        k.suggestions.clear();
        k.staged.reset();
        k.stagedSuggestions.clear();
        ++k.runs;
        notify();
    }
    const std::optional<JSONValue> stored =
        m_state && m_state->defaults()
            ? m_state->defaults()->value(QStringLiteral("keywordField.") + QString::number(m_app.id))
            : std::nullopt;
    const QString keywordField = stored ? stored->string().value_or(QString()) : QString();
    const Completion<> ended = runsAt(at.storefront)
                                   .audit.run(
                                       at.storefront,
                                       [state = m_state, caller = engine(), appID = m_app.id,
                                        keywordField](QString storefront, CancellationToken token) {
                                           return audit(state, caller, appID, storefront, keywordField, token);
                                       },
                                       [this, at](Audited audited) { this->audited(at, std::move(audited)); },
                                       [this, at](const QString &) { kept(at).lint.reset(); });
    return ended;
}

void PortfolioAuditStore::audited(const Key &at, Audited audited)
{
    Kept &k = kept(at);
    k.lint = std::move(audited.lint);
    // Only the research failed. The message goes into the notes, the list stays empty as
    // runAudit() left it, and nothing is saved, so a draft stored by an earlier audit remains.
    if (audited.failure) {
        k.notes = {QStringLiteral("Some listing or competitor information couldn’t be loaded. ") +
                   UserFacingError::from(audited.failure).message() +
                   QStringLiteral(" Showing the available listing health data.")};
        k.ran = true;
        notify();
        return;
    }
    const QString locale = ListingLint::localeForStorefront(at.storefront);
    QString scoreNote = k.lint ? k.lint->scoreNote.trimmed() : QString();
    // The engine's note is a sentence of its own; the note ends with one full stop.
    if (scoreNote.endsWith(QLatin1Char('.')))
        scoreNote.chop(1);
    // A score note of "simple rules. " gives "Health score uses simple rules.", and a blank one
    // gives "Health score uses a heuristic."
    const QString healthNote =
        k.lint ? QStringLiteral("Health score uses ") +
                     (scoreNote.isEmpty() ? QStringLiteral("a heuristic") : scoreNote) + QStringLiteral(".")
               : QStringLiteral("Listing health checks are unavailable for this run.");
    AuditModel::Reading reading =
        AuditModel::read(audited.answer, locale, healthNote, audited.comparison.apps.isEmpty());
    k.source = reading.source;
    k.listingFields = reading.listingFields;
    k.listingLocale = reading.listingLocale;
    k.notes = reading.notes;
    k.suggestions = reading.suggestions;
    k.ran = true;
    persist(at);
    // scheduleDraftLint() takes the current storefront. If the user has moved on, calling it here
    // would discard and repeat the check of the wrong draft.
    if (!k.suggestions.isEmpty() && key().storefront == at.storefront)
        scheduleDraftLint();
    notify();
}

Completion<> PortfolioAuditStore::stageAccepted()
{
    const Key at = key();
    // Asked again here, so a call that comes when staging is closed ends as done without sending.
    if (!canStage())
        return Completion<>::done();
    Kept &k = kept(at);
    const AuditModel::Staging staging = AuditModel::staging(notLive());
    // A clash is reported before either route is taken, so neither the sink nor the engine
    // receives fields that contradict each other.
    if (staging.clash) {
        k.stageError = staging.clash;
        notify();
        return Completion<>::done();
    }
    // With a sink the fields go to it and the work ends there: no proposal is made, so `staged`
    // and watchStaged() play no part.
    if (m_sink)
        return Async::completionOf(m_sink->receive(k.listingLocale, staging.fields));
    k.stageError.reset();
    // A copy of what is being sent. Edits made while the request is under way must not be taken
    // for live once the change is applied.
    const QList<AuditSuggestion> sending = accepted();
    notify();
    ChangesAPI::ProposeListingChangeRequest request{m_app.id, staging.fields,
                                                    QString::fromUtf8(AuditModel::stageSummary), k.listingLocale};
    const Completion<> ended = runsAt(at.storefront)
                                   .staging.run(
                                       [engine = engine(), request](CancellationToken) -> QCoro::Task<Staged> {
                                           // The token is ignored and not passed to the write,
                                           // since a change already sent goes on. A failure is
                                           // returned as a value so that one callback handles
                                           // every outcome but cancellation.
                                           Staged staged;
                                           try {
                                               QCoro::Task<std::optional<StagedChange>> proposing =
                                                   engine.write(ChangesAPI::proposeListingChangeIfReadable, request);
                                               staged.change = co_await proposing;
                                           } catch (const CancellationError &) {
                                               throw;
                                           } catch (...) {
                                               staged.failure = UserFacingError::describe(std::current_exception());
                                           }
                                           co_return staged;
                                       },
                                       [this, at, sending](Staged staged) {
                                           Kept &after = kept(at);
                                           if (staged.failure) {
                                               after.stageError = QStringLiteral("Could not stage the accepted draft: ") +
                                                                  *staged.failure +
                                                                  QStringLiteral(". The live listing has not changed.");
                                           } else {
                                               // Reached when the engine accepted the request. If
                                               // the proposal could not be read back, both fields
                                               // are emptied, so watchStaged() has nothing to
                                               // follow. A failed request leaves an earlier
                                               // proposal as it was.
                                               after.staged = staged.change;
                                               after.stagedSuggestions =
                                                   staged.change ? sending : QList<AuditSuggestion>{};
                                               if (!staged.change)
                                                   after.stageError = QStringLiteral(
                                                       "The approval card could not be loaded. The live listing has not changed.");
                                           }
                                           notify();
                                       });
    return ended;
}

void PortfolioAuditStore::watchStaged()
{
    // Goes through all storefronts of this app, since a change staged on one may be applied while
    // another is shown.
    for (auto &[at, k] : m_memory->audits) {
        if (at.appID != m_app.id || !k.staged)
            continue;
        const std::optional<StagedChange> held = m_changes.change(k.staged->id);
        if (!held || held->status != QLatin1String("applied") || k.stagedSuggestions.isEmpty())
            continue;
        // Once per proposal: what it carried is live now.
        k.applied.append(k.stagedSuggestions);
        // Emptying the list is what makes this happen once. Later signals about the same applied
        // change stop at the isEmpty() test above, and the revision is not raised again.
        k.stagedSuggestions.clear();
        if (m_state) {
            // The revision is part of the research key in SuggestionsStore::autoStart(), so
            // raising it makes that store research the changed listing anew.
            m_state->connections().setAscRevision(m_state->connections().ascRevision() + 1);
            if (m_state->defaults())
                m_state->defaults()->remove(
                    AuditModel::draftKey(at.appID, at.storefront, ListingLint::localeForStorefront(at.storefront)));
        }
    }
}

// Needs neither engine nor check, so a draft that canStage() refuses can still be copied. With
// nothing accepted, the clipboard is left untouched and no toast appears.
bool PortfolioAuditStore::copyDraft(ErrorToastCenter &toasts)
{
    // The export is of every accepted suggestion, live already or not.
    if (AuditModel::accepted(kept().suggestions).isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(AuditModel::copyExport(kept().suggestions)));
    toasts.show(QStringLiteral("Copied to clipboard."), {}, ToastKind::Success);
    return true;
}

} // namespace Orvane
