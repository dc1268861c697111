/*
 * Runs the keyword research of a storefront: analysis with suggestions, bulk comparison, tracking
 * and competitor ideas. Each action takes a Places, the memory and the storefront of that moment,
 * and writes its answers through it, so they land where they were asked for even if the user moves
 * on. Results and runs are kept in the Memory taken from the AppState, whose announce() makes
 * every live store signal a change. Analysis, comparison, track() and untrack() take turns on the
 * main run, while discovery has its own. The automatic triggers act only between start() and
 * stop().
 */
#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/ToolLimits.h"
#include "Errors/UserFacingError.h"
#include "Keywords/Discover/KeywordDiscoverStore.h"

#include "Chat/ChatStore.h"
#include "Engine/EngineError.h"
#include "EngineAPI/KeywordsAPI.h"
#include "Support/Completion.h"

#include <algorithm>
#include <exception>

namespace Orvane {

namespace {



// Tracked keywords are looked up by toLower(), so what goes into trackedSet has to be lowered as
// well; "Habit" and "habit" become one entry.
QSet<QString> lowerCased(const QStringList &keywords)
{
    QSet<QString> lowered;
    for (const QString &keyword : keywords)
        lowered.insert(keyword.toLower());
    return lowered;
}

// The pause that keeps a busy state up for its minimum; it never fails, and a failure would
// only shorten the wait.
QCoro::Task<> pauseFor(std::shared_ptr<Clock> clock)
{
    // Without a clock there is no pause, and the busy state ends as soon as the work does.
    if (!clock)
        co_return;
    // A token that nobody cancels: the wait is not cut short when the run beside it is cancelled.
    const CancellationToken never;
    try {
        QCoro::Task<> sleeping = clock->sleep(KeywordDiscoverStore::minimumBusy, never);
        co_await sleeping;
    } catch (...) {
    }
}

} // namespace

// Joins the live list of the state's Memory, then follows the storefront, the apps and the
// requests. Storefront and app changes are signalled even before start(), because the values read
// here depend on them; loading and taking requests wait for m_started.
KeywordDiscoverStore::KeywordDiscoverStore(AppState &state, ErrorToastCenter &toasts,
                                           std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_toasts(&toasts),
      m_clock(std::move(clock)),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    // The destructor does not take a store off the list; its QPointer just turns null, so the next
    // store to be built clears such entries.
    m_memory->live.removeIf([](const QPointer<KeywordDiscoverStore> &store) { return !store; });
    m_memory->live.append(this);
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, &KeywordDiscoverStore::storefrontChanged);
    connect(&state, &AppState::appsChanged, this, [this] {
        // The per-app values now read another app's slots.
        markChanged();
        if (m_started)
            reloadTrackedIfKeyChanged();
    });
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] {
        if (m_started)
            consumeRequest();
    });
}

KeywordDiscoverStore::~KeywordDiscoverStore() = default;

// MARK: Fields

QString KeywordDiscoverStore::query() const
{
    // The text is kept in the state's defaults under one key, so it is shared by all storefronts.
    // No defaults, no stored value or one that is not a string reads as empty.
    if (!m_state || !m_state->defaults())
        return {};
    const std::optional<JSONValue> stored = m_state->defaults()->value(QString::fromUtf8(queryKey));
    return stored ? stored->stringOr(QString()) : QString();
}

void KeywordDiscoverStore::setQuery(QString query)
{
    // The parameter hides the method of the same name, hence this->query(). Equal text is neither
    // stored nor signalled again.
    if (!m_state || !m_state->defaults() || query == this->query())
        return;
    m_state->defaults()->set(QString::fromUtf8(queryKey), JSONValue(query));
    markChanged();
}

// The order is held in Memory outside the storefront slots, so one order serves the comparisons of
// all storefronts. sortedBulk() applies it on reading and leaves the stored rows as they came.
void KeywordDiscoverStore::setBulkSort(QList<BulkSort> order)
{
    if (order == m_memory->bulkSort)
        return;
    m_memory->bulkSort = std::move(order);
    markChanged();
}

void KeywordDiscoverStore::setDiscoveryPresented(bool presented)
{
    if (presented == m_discoveryPresented)
        return;
    m_discoveryPresented = presented;
    markChanged();
}

// Fixes the storefront at the moment of the call. Actions take it before their first wait and keep
// that copy, since a second call after a wait could name another storefront.
KeywordDiscoverStore::Places KeywordDiscoverStore::currentPlaces() const
{
    return Places{m_memory, m_state ? m_state->navigation().storefront() : QString()};
}

// Returns a copy. A storefront with nothing stored reads as a default Screen, as does a state that
// is gone; changes have to go through Places::write.
KeywordDiscoverStore::Screen KeywordDiscoverStore::screen() const
{
    return m_state ? m_memory->storefronts.value(m_state->navigation().storefront()) : Screen{};
}

// Stores built on one Memory show the same slots and runs, so a change made through one of them is
// signalled by all.
void KeywordDiscoverStore::Memory::announce() const
{
    for (const QPointer<KeywordDiscoverStore> &store : live) {
        if (store)
            store->markChanged();
    }
}

// The lookup leaves an empty pointer for a new storefront, which is filled on first use. Runs sits
// on the heap, so the returned reference stays good when other storefronts are added.
KeywordDiscoverStore::Runs &KeywordDiscoverStore::Memory::runsOf(const QString &storefront)
{
    std::unique_ptr<Runs> &found = runs[storefront];
    if (!found)
        found = std::make_unique<Runs>(&owner, [this] { announce(); });
    return *found;
}

const KeywordDiscoverStore::Runs &KeywordDiscoverStore::runs() const
{
    return m_memory->runsOf(m_state ? m_state->navigation().storefront() : QString());
}

// Adding discovered keywords is not a main run, so loading() alone would miss it; the
// trackingKeywords slot, filled for as long as it lasts, stands in. A discovery run does not count
// as busy.
bool KeywordDiscoverStore::Places::busy() const
{
    return runs().main.loading() || !screen().trackingKeywords.isEmpty();
}

// Two sources: track() and untrack() leave their keywords in the key of the main run,
// trackingDiscovered() in the screen slot. Untracking is a run of the Tracking kind too, so its
// keyword is listed here as well.
QStringList KeywordDiscoverStore::trackingKeywords() const
{
    if (runs().running(Run::Kind::Tracking))
        return runs().main.key()->keywords;
    return screen().trackingKeywords;
}

std::optional<ScreenError> KeywordDiscoverStore::researchError() const
{
    return runs().main.error();
}

// A refused keyword is too long, and the same text would be refused again, so a retry is not
// offered. Other failures are judged by their wording.
bool KeywordDiscoverStore::retryHelps() const
{
    const std::optional<ScreenError> error = researchError();
    return error && !screen().keywordRefused && UserFacingError::retryCanHelp(error->text);
}

// Both the check in analyzing() and the number in its message come from here, so they agree. The
// check counts code points: an emoji stored as two QChars counts as one character.
int KeywordDiscoverStore::keywordLimit()
{
    return ToolLimits::required(KeywordsAPI::AnalyzeKeywordRequest::tool, EngineKeys::keyword);
}

std::optional<QString> KeywordDiscoverStore::discoveryError() const
{
    return errorText(runs().discovery.error());
}

// MARK: Derived

QStringList KeywordDiscoverStore::visibleSuggestions() const
{
    return screen().suggestions.mid(0, visibleSuggestionLimit);
}

// The searched keyword comes first, then the suggestions on show: with four of them visible the
// list has five entries, and compareAll() measures the answer against that five.
QStringList KeywordDiscoverStore::comparisonKeywords() const
{
    QStringList keywords{normalized(query())};
    keywords.append(visibleSuggestions());
    return keywords;
}

QList<BulkRow> KeywordDiscoverStore::sortedBulk() const
{
    return BulkSort::sorted(screen().bulk, m_memory->bulkSort);
}

bool KeywordDiscoverStore::busy() const
{
    return currentPlaces().busy();
}

// A comparison that was cancelled or had errors stays on show even with no rows, so its outcome
// does not vanish together with the loading state.
bool KeywordDiscoverStore::showsComparison() const
{
    return !screen().bulk.isEmpty() || bulkLoading() || screen().bulkCancelled || screen().bulkErrors >= 1;
}

// Trims spaces and tabs at both ends and lowers the case, leaving blanks between words: "  Habit
// Tracker " becomes "habit tracker". For three blanks begin reaches 3, the second loop has nothing
// to do and the result is empty, which analyzing() takes as nothing to search.
QString KeywordDiscoverStore::normalized(const QString &query)
{
    // Line breaks are not trimmed: only the blanks of a single line.
    qsizetype begin = 0;
    qsizetype end = query.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(query[begin]))
        ++begin;
    while (end > begin && blank(query[end - 1]))
        --end;
    return query.mid(begin, end - begin).toLower();
}

// Only the comparison is in lower case; the list keeps the spelling and order of the rows. "Habit"
// is left out when trackedSet holds "habit".
QStringList KeywordDiscoverStore::untrackedDiscoveryKeywords() const
{
    const QSet<QString> tracked = screen().trackedSet;
    QStringList keywords;
    for (const DiscoveryRow &row : screen().discoveryRows) {
        if (!tracked.contains(row.keyword.toLower()))
            keywords.append(row.keyword);
    }
    return keywords;
}

// MARK: Screen triggers

void KeywordDiscoverStore::start()
{
    // Set before the steps below, as reloadTrackedIfKeyChanged() does nothing while it is false.
    m_started = true;
    // The request goes first because it replaces the query, so analyzeIfEmpty() already sees the
    // requested text.
    consumeRequest();
    analyzeIfEmpty();
    // Shown again: the tracked set loads even for the key of the last load.
    m_trackedFresh = false;
    reloadTrackedIfKeyChanged();
}

// Quiets the automatic triggers only: runs and loads under way are not cancelled here and can
// still write to the storefront they were started for.
void KeywordDiscoverStore::stop()
{
    m_started = false;
    m_trackedFresh = false;
}

// Fills a storefront that has no answer yet. The error() test keeps a failed search from being
// sent again each time the page or storefront is shown; analyze() has no such test, so an explicit
// retry still goes through.
void KeywordDiscoverStore::analyzeIfEmpty()
{
    if (screen().analysis || query().isEmpty() || loading() || error())
        return;
    analyze();
}

void KeywordDiscoverStore::consumeRequest()
{
    if (!m_state)
        return;
    const std::optional<QString> request = m_state->navigation().keywordRequest();
    if (!request)
        return;
    // Taken off before the analysis, so a request is served once and a requestsChanged caused by
    // this very call finds nothing to do.
    m_state->navigation().setKeywordRequest(std::nullopt);
    setQuery(*request);
    analyze();
}

void KeywordDiscoverStore::storefrontChanged()
{
    // The per-storefront values now read another storefront's slots.
    markChanged();
    if (!m_started)
        return;
    // On a storefront that already holds an analysis this asks for nothing; on one without, the
    // same query is searched there.
    analyzeIfEmpty();
    reloadTrackedIfKeyChanged();
}

// ID 0 stands for no selected app. The storefront belongs to the key because the set is written to
// that storefront's slot: the same app on another storefront needs a load of its own.
KeywordDiscoverStore::TrackedKey KeywordDiscoverStore::trackedKey() const
{
    if (!m_state)
        return {};
    return {m_state->selectedAppID().value_or(0), m_state->navigation().storefront()};
}

void KeywordDiscoverStore::reloadTrackedIfKeyChanged()
{
    if (!m_started || !m_state)
        return;
    // Both tests are needed: after stop() and start() the key would still match although a fresh
    // load is wanted, and with the flag alone a change of app would go unnoticed.
    if (m_trackedFresh && m_trackedLoads.key() == trackedKey())
        return;
    m_trackedFresh = true;
    // The load for the key before is no longer wanted.
    loadTrackedInto(currentPlaces());
}

// MARK: Analysis

Completion<> KeywordDiscoverStore::analyze()
{
    return Async::completionOf(analyzing());
}

// With no state, an empty keyword or a busy target nothing is touched, so a running search is not
// disturbed. A keyword that is too long ends in an error without any request. Otherwise analysis
// and suggestions are requested together and shown once both are there; the previous ones stay
// visible until then, while the old comparison goes at once.
QCoro::Task<> KeywordDiscoverStore::analyzing()
{
    const QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    const QString keyword = normalized(query());
    const Places target = currentPlaces();
    if (keyword.isEmpty() || target.busy())
        co_return;

    // Lifted for each new attempt, or the failure of a later, shorter keyword would still count as
    // refused and retryHelps() would answer no.
    target.write(&Screen::keywordRefused, false);
    // Too long to search for: said at once, with the limit, and the last keyword's results go.
    if (keyword.toUcs4().size() > keywordLimit()) {
        target.write(&Screen::analysis, std::optional<KeywordsAPI::KeywordAnalysis>());
        target.write(&Screen::suggestions, QStringList());
        target.write(&Screen::keywordRefused, true);
        state->moods().setMood(Bot::Tune, BotMood::Idle);
        // The length itself is left out: the wording of failures reads a number such as 500
        // as a service's status.
        target.runs().main.report(QStringLiteral("This keyword is too long: App Store search takes at "
                                                 "most %1 characters. Shorten it, then try again.")
                                      .arg(keywordLimit()));
        co_return;
    }

    state->moods().setMood(Bot::Tune, BotMood::Thinking);
    target.write(&Screen::notice, std::optional<QString>());
    target.write(&Screen::bulk, QList<BulkRow>());
    target.write(&Screen::bulkCancelled, false);
    target.write(&Screen::bulkErrors, std::int64_t(0));

    const Completion<> ended = target.runs().main.run(
        Run{Run::Kind::Analysis, {keyword}},
        // Kept with the storefront's runs past the page: the state's own sender.
        [target, engine = state->requests().sender().ref(),
         clock = m_clock](Run run, CancellationToken token) -> QCoro::Task<> {
            const QString keyword = run.keywords.front();
            // The three run side by side from here; a failed analysis abandons the suggestions.
            CancellationToken suggestionsWanted;
            // Started before the requests, so the minimum is counted from the beginning: a call
            // that outlasts minimumBusy gets no extra wait.
            QCoro::Task<> pause = pauseFor(clock);
            QCoro::Task<KeywordsAPI::KeywordAnalysis> analysisCall =
                engine.call(KeywordsAPI::analyzeKeyword, {keyword, target.storefront, 15}, token);
            // It has a token of its own, so a failed analysis can call it off without cancelling
            // the run.
            QCoro::Task<KeywordsAPI::KeywordSuggestions> suggestionsCall =
                engine.call(KeywordsAPI::keywordSuggestions, {QStringList{keyword}, target.storefront, 30}, suggestionsWanted);

            std::optional<KeywordsAPI::KeywordAnalysis> analysis;
            // Kept rather than thrown on: co_await is not allowed inside a catch block, and the
            // pause has to finish before the failure ends the run.
            std::exception_ptr failure;
            try {
                analysis = co_await analysisCall;
            } catch (...) {
                failure = std::current_exception();
                suggestionsWanted.cancel();
            }
            std::optional<KeywordsAPI::KeywordSuggestions> suggestions;
            if (!failure) {
                try {
                    suggestions = co_await suggestionsCall;
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            // The answer shows at once; the busy state holds for its minimum.
            if (!failure && !token.isCancelled()) {
                // Failed suggestions set failure as well, so a finished analysis is then dropped:
                // both slots are written or neither. A cancelled run writes nothing.
                QStringList related;
                for (const KeywordsAPI::Suggestion &entry : suggestions->suggestions) {
                    // The searched keyword is left out because comparisonKeywords() puts it first
                    // by itself; kept here, it could be compared twice.
                    if (entry.isText && entry.keyword != keyword)
                        related.append(entry.keyword);
                }
                target.write(&Screen::analysis, analysis);
                target.write(&Screen::suggestions, related);
            }
            co_await pause;
            if (failure)
                std::rethrow_exception(failure);
        },
        [state] {
            if (state)
                state->moods().setMood(Bot::Tune, BotMood::Done);
        },
        [state](const QString &) {
            if (state)
                state->moods().setMood(Bot::Tune, BotMood::Idle);
        });
    co_await ended;
}

// MARK: Tracking

Completion<> KeywordDiscoverStore::loadTracked()
{
    return loadTrackedInto(currentPlaces());
}

// Reads the selected app's tracked names into the target's slot. With no app, the pending load is
// cancelled before the set is emptied, so a late answer cannot fill it again. A failed read comes
// back as nullopt, which must stay distinct from an empty set: the first keeps the names shown,
// the second means that nothing is tracked.
Completion<> KeywordDiscoverStore::loadTrackedInto(Places target)
{
    const QPointer<AppState> state = m_state;
    if (!state || !state->selectedAppID()) {
        m_trackedLoads.cancel();
        if (state)
            target.write(&Screen::trackedSet, QSet<QString>());
        return Completion<>::done();
    }
    return m_trackedLoads.run(
        trackedKey(),
        [state](TrackedKey key, CancellationToken) -> QCoro::Task<std::optional<QSet<QString>>> {
            if (!state)
                co_return std::nullopt;
            try {
                QCoro::Task<QSet<QString>> reading = state->requests().trackedKeywordNames(key.appID);
                co_return co_await reading;
            } catch (...) {
                // The set shown stays; the next load tries again.
            }
            co_return std::nullopt;
        },
        [target](std::optional<QSet<QString>> names) {
            if (names)
                target.write(&Screen::trackedSet, *names);
        });
}

// Does nothing without an app or keywords, or while the target is busy. App ID and name are taken
// before the run, so selecting another app during the wait changes neither the request nor the
// notice.
Completion<> KeywordDiscoverStore::track(QStringList keywords)
{
    const QPointer<AppState> state = m_state;
    if (!state)
        return Completion<>::done();
    const std::optional<std::int64_t> appID = state->selectedAppID();
    const Places target = currentPlaces();
    if (!appID || target.busy() || keywords.isEmpty())
        return Completion<>::done();
    const std::optional<SavedApp> app = state->selectedApp();
    const QString name = app ? app->name : QStringLiteral("your app");

    target.write(&Screen::notice, std::optional<QString>());
    return target.runs().main.run(
        Run{Run::Kind::Tracking, keywords},
        [state, target, appID = *appID, name, clock = m_clock](Run run, CancellationToken token) -> QCoro::Task<> {
            const QStringList &keywords = run.keywords;
            QCoro::Task<> pause = pauseFor(clock);
            std::exception_ptr failure;
            try {
                if (!state)
                    throw EngineError::processExited(QStringLiteral("Engine unavailable"));
                QCoro::Task<> tracking = state->requests().track(keywords, appID);
                co_await tracking;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure && !token.isCancelled()) {
                // Adds to the set as it is now, not to a copy from before the request, so names
                // loaded in the meantime are kept.
                target.write(&Screen::trackedSet, target.screen().trackedSet | lowerCased(keywords));
                const QString notice =
                    keywords.size() == 1
                        ? QStringLiteral("Tracking \u201C") + keywords.front() + QStringLiteral("\u201D for ") +
                              name + QStringLiteral(". View its position and history in Tracking.")
                        : QStringLiteral("Tracking ") + QString::number(keywords.size()) +
                              QStringLiteral(" keywords for ") + name +
                              QStringLiteral(". View their positions and history in Tracking.");
                target.write(&Screen::notice, std::optional<QString>(notice));
            }
            co_await pause;
            if (failure)
                std::rethrow_exception(failure);
        },
        [] {});
}

Completion<> KeywordDiscoverStore::untrack(QString keyword)
{
    return Async::completionOf(untracking(std::move(keyword)));
}

// Uses a run of the Tracking kind, without the minimum pause. The name leaves trackedSet only in
// the success callback, so after a failure the keyword still shows as tracked.
QCoro::Task<> KeywordDiscoverStore::untracking(QString keyword)
{
    const QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    const std::optional<std::int64_t> appID = state->selectedAppID();
    const Places target = currentPlaces();
    if (!appID || target.busy())
        co_return;

    target.write(&Screen::notice, std::optional<QString>());
    // The Tracking kind does not tell adding from removing; this slot says which keyword is on its
    // way out.
    target.write(&Screen::untrackingKeyword, std::optional<QString>(keyword));
    const Completion<> ended = target.runs().main.run(
        Run{Run::Kind::Tracking, {keyword}},
        [state, appID = *appID](Run run, CancellationToken) -> QCoro::Task<> {
            if (!state)
                throw EngineError::processExited(QStringLiteral("Engine unavailable"));
            QCoro::Task<> removing = state->requests().untrack(run.keywords.front(), appID);
            co_await removing;
        },
        [target, keyword] {
            QSet<QString> tracked = target.screen().trackedSet;
            tracked.remove(keyword.toLower());
            target.write(&Screen::trackedSet, tracked);
        });
    co_await ended;
    // Cleared only if it still names this keyword, as another untrack may have set its own once
    // the run was over.
    if (target.screen().untrackingKeyword == keyword)
        target.write(&Screen::untrackingKeyword, std::optional<QString>());
}

// MARK: Comparison

Completion<> KeywordDiscoverStore::compareAll()
{
    const QPointer<AppState> state = m_state;
    if (!state)
        return Completion<>::done();
    const Places target = currentPlaces();
    if (target.busy())
        return Completion<>::done();
    // Taken once, so the requested count and the keywords sent describe the same list even if the
    // query is edited while the comparison runs.
    const QStringList keywords = comparisonKeywords();
    const auto requested = std::int64_t(keywords.size());

    target.write(&Screen::bulk, QList<BulkRow>());
    target.write(&Screen::bulkCancelled, false);
    target.write(&Screen::bulkRequested, requested);
    target.write(&Screen::bulkErrors, std::int64_t(0));
    target.write(&Screen::notice, std::optional<QString>());

    return target.runs().main.run(
        Run{Run::Kind::Comparison, keywords},
        [target, engine = state->requests().sender().ref(), clock = m_clock,
         toasts = m_toasts](Run run, CancellationToken token) -> QCoro::Task<> {
            const auto requested = std::int64_t(run.keywords.size());
            KeywordsAPI::BulkAnalysisRequest request{run.keywords, target.storefront};
            // cancelComparison() uses the same key, which is how it reaches this batch without
            // holding the run.
            request.batchKey = QString::fromUtf8(comparisonOperation);
            QCoro::Task<> pause = pauseFor(clock);
            std::optional<KeywordsAPI::BulkAnalysis> result;
            std::exception_ptr failure;
            try {
                QCoro::Task<KeywordsAPI::BulkAnalysis> comparing =
                    engine.call(KeywordsAPI::analyzeKeywordsBulk, request, token);
                result = co_await comparing;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure && !token.isCancelled()) {
                // This flag is the engine's word that the batch was stopped, and the rows it did
                // finish are still shown. A cancelled token is different: the run itself is no
                // longer wanted and nothing is written.
                const bool cancelled = result->cancelled;
                // Without an error count from the engine, the rows that did not come back count as
                // failed: 10 requested and 7 returned give 3. The max holds the count at zero
                // should more rows return than were requested.
                const std::int64_t errors = result->errors.value_or(
                    std::max<std::int64_t>(0, requested - std::int64_t(result->keywords.size())));
                QList<BulkRow> decoded;
                decoded.reserve(result->keywords.size());
                for (const KeywordsAPI::BulkKeyword &row : result->keywords)
                    decoded.append(BulkRow::from(row));
                target.write(&Screen::bulkCancelled, cancelled);
                target.write(&Screen::bulkErrors, errors);
                target.write(&Screen::bulk, decoded);
                // A partial answer is not a failure of the run, so it is told by toast: 10
                // requested, 7 rows and 3 errors read "Comparison incomplete. Showing 7 of 10; 3
                // failed or unfinished."
                if ((cancelled || errors >= 1) && toasts) {
                    const QString message =
                        QStringLiteral("Comparison ") +
                        (cancelled ? QStringLiteral("cancelled") : QStringLiteral("incomplete")) +
                        QStringLiteral(". Showing ") + QString::number(decoded.size()) +
                        QStringLiteral(" of ") + QString::number(requested) + QStringLiteral("; ") +
                        QString::number(errors) +
                        QStringLiteral(" failed or unfinished. Run Compare all to retry.");
                    toasts->show(message, {}, ToastKind::Warning);
                }
            }
            co_await pause;
            if (failure)
                std::rethrow_exception(failure);
        },
        [] {});
}

// Only asks for the batch to stop. The slots and the busy state change when the run started by
// compareAll() gets its answer.
void KeywordDiscoverStore::cancelComparison()
{
    if (m_state)
        m_state->requests().cancelBatch(QString::fromUtf8(comparisonOperation));
}

// MARK: Competitor keyword ideas

Completion<> KeywordDiscoverStore::discoverCompetitorTerms()
{
    const QPointer<AppState> state = m_state;
    if (!state)
        return Completion<>::done();
    const std::optional<std::int64_t> appID = state->selectedAppID();
    if (!appID)
        return Completion<>::done();
    // busy() is not asked: discovery has its own run and can go on beside an analysis, a
    // comparison or tracking.
    const Places target = currentPlaces();

    target.write(&Screen::discoveryStatus, std::optional<QString>());
    target.write(&Screen::discoveryRows, QList<DiscoveryRow>());
    target.write(&Screen::discoveryNote, std::optional<QString>());

    return target.runs().discovery.run(
        Run{Run::Kind::Discovery, {}},
        [state, target, appID = *appID](Run, CancellationToken token) -> QCoro::Task<> {
            if (!state)
                throw EngineError::processExited(QStringLiteral("Engine unavailable"));
            QCoro::Task<QList<std::int64_t>> listing = state->requests().competitorIDs();
            const QList<std::int64_t> competitors = co_await listing;
            // The ideas land in this storefront's slots, so they are asked for in it too.
            const KeywordsAPI::CompetitorKeywordsRequest request{appID, competitors, target.storefront, 25};
            // The own app on its own watch list is no competitor to learn from.
            if (KeywordsAPI::sentCompetitors(request).isEmpty()) {
                if (!token.isCancelled())
                    target.write(&Screen::discoveryStatus,
                                 std::optional<QString>(QStringLiteral(
                                     "No tracked competitor apps found for this storefront. Add "
                                     "competitors in the Competitors section, then try again.")));
                co_return;
            }
            // The engine takes a limited number of competitors: the user hears which ones counted.
            const qsizetype sent = KeywordsAPI::sentCompetitors(request).size();
            // Duplicates and the own app do not count: for app 7 the list 10, 20, 20, 7 has three
            // distinct IDs, and less the app itself that makes 2. The note appears only when fewer
            // than this are sent.
            const qsizetype all = QSet<std::int64_t>(competitors.begin(), competitors.end()).size()
                                  - (competitors.contains(appID) ? 1 : 0);
            if (all > sent && !token.isCancelled())
                target.write(&Screen::discoveryNote,
                             std::optional<QString>(QStringLiteral("Using the first %1 of your %2 competitors.")
                                                        .arg(sent)
                                                        .arg(all)));
            // Tested again because the state can go away while the list of competitors is awaited;
            // the QPointer is null then.
            if (!state)
                throw EngineError::processExited(QStringLiteral("Engine unavailable"));
            QCoro::Task<KeywordsAPI::CompetitorKeywords> discovering =
                state->requests().call(KeywordsAPI::discoverCompetitorKeywords, request,
                                                        token);
            const KeywordsAPI::CompetitorKeywords answer = co_await discovering;
            // From here on the slots are written, and a cancelled run must not put its rows over
            // those of a newer search.
            if (token.isCancelled())
                co_return;

            const QList<DiscoveryRow> &rows = answer.results;
            target.write(&Screen::discoveryRows, rows);
            target.write(&Screen::discoveryCompetitors, answer.competitorsUsed.value_or(0));
            if (rows.isEmpty()) {
                // The texts follow the steps of the search: no listing could be used, listings
                // were used but no candidate was checked, or candidates were checked and none
                // remained. A count missing from the answer is taken as 0.
                const std::int64_t used = answer.competitorsUsed.value_or(0);
                const std::int64_t checked = answer.candidatesChecked.value_or(0);
                const QString status =
                    used == 0 ? QStringLiteral("No competitor listings were available for this "
                                               "storefront. Check the competitor app IDs and storefront.")
                    : checked == 0
                        ? QStringLiteral("Couldn\u2019t check keyword ideas against App Store search "
                                         "right now. Try again shortly.")
                        : QStringLiteral("No keyword ideas were found. Try adding more competitors or "
                                         "another storefront.");
                target.write(&Screen::discoveryStatus, std::optional<QString>(status));
            }
        },
        [] {});
}

Completion<> KeywordDiscoverStore::trackDiscoveredKeywords(QStringList keywords)
{
    return Async::completionOf(trackingDiscovered(std::move(keywords)));
}

// Adds the ideas one by one, so each success shows in trackedSet at once. The first failure ends
// the loop: if the second of three fails, the first stays tracked, the third is not sent and no
// success toast appears. After the first wait only locals are used, none of the store's members;
// keep it so, as the store may be destroyed during a wait.
QCoro::Task<> KeywordDiscoverStore::trackingDiscovered(QStringList keywords)
{
    const QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    const std::optional<std::int64_t> appID = state->selectedAppID();
    const Places target = currentPlaces();
    // The ideas are added beside a running analysis, never beside a comparison or tracking.
    const Runs &runs = target.runs();
    if (!appID || keywords.isEmpty() || runs.running(Run::Kind::Comparison) || runs.running(Run::Kind::Tracking) ||
        !target.screen().trackingKeywords.isEmpty())
        co_return;
    // Read once, so all keywords are added for the same storefront even if the user switches
    // midway.
    const QString storefront = state->navigation().storefront();
    const QPointer<ErrorToastCenter> toasts = m_toasts;

    // From here Places::busy() is true, which holds back new analyses, comparisons and tracking.
    // The slot is emptied on the last line, so the loop is left by break and not by a return,
    // which would leave the storefront busy.
    target.write(&Screen::trackingKeywords, keywords);
    target.runs().main.clearError();
    target.write(&Screen::notice, std::optional<QString>());
    target.runs().discovery.clearError();

    bool allWatched = true;
    for (const QString &keyword : keywords) {
        std::exception_ptr failure;
        try {
            if (!state)
                throw EngineError::processExited(QStringLiteral("Engine unavailable"));
            // The one way a keyword becomes tracked; its rank comes with the next sync, as the
            // toast says.
            QCoro::Task<> adding = state->requests().track(QStringList{keyword}, *appID,
                                                EngineRequests::RankCheck::AtNextSync, storefront,
                                                EngineKeys::IDForm::Integer);
            co_await adding;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A cancellation ends the loop as well, but it is no error to show.
            if (toasts && !CancellationError::matches(failure))
                toasts->show(UserFacingError::describe(failure), {}, ToastKind::Error,
                             UserFacingError::from(failure).forReading());
            allWatched = false;
            break;
        }
        // Read anew for each keyword, since a load of the tracked set can replace it between two
        // requests.
        QSet<QString> tracked = target.screen().trackedSet;
        tracked.insert(keyword.toLower());
        target.write(&Screen::trackedSet, tracked);
    }

    if (allWatched && toasts) {
        const QString message =
            keywords.size() == 1
                ? QStringLiteral("Tracking \u201C") + keywords.front() +
                      QStringLiteral("\u201D. Its position will appear after the next sync.")
                : QStringLiteral("Tracking ") + QString::number(keywords.size()) +
                      QStringLiteral(" keywords. Their positions will appear after the next sync.");
        toasts->show(message, {}, ToastKind::Success);
    }
    target.write(&Screen::trackingKeywords, QStringList());
}

void KeywordDiscoverStore::findCompetitorsInChat()
{
    // Closes the ideas and moves to the chat with a context and a request prepared in the
    // composer; nothing is sent from here. With no ChatStore the route still changes, only without
    // the prepared text.
    if (!m_state)
        return;
    const std::optional<SavedApp> app = m_state->selectedApp();
    const QString name = app ? app->name : QStringLiteral("my app");
    setDiscoveryPresented(false);

    const QString storefront = m_state->navigation().storefront();
    const QString context = QStringLiteral("The user has no tracked competitors for ") + storefront +
                            QStringLiteral(". Find real competitors for ") + name +
                            QStringLiteral(" and offer to track them.");
    const QString label = QStringLiteral("Competitors \u00B7 ") + name;
    const QString request = QStringLiteral("@Competitors List the best competitors of ") + name +
                            QStringLiteral(" in the ") + storefront.toUpper() +
                            QStringLiteral(" App Store, say why each one competes with me, and "
                                           "track the strongest ones.");
    // Each step saves the chat.
    if (ChatStore *chat = ChatStore::of(*m_state)) {
        // The new chat comes first, so the context and the prefill go to it and not to the chat
        // that was open before.
        chat->newChat();
        chat->setPendingContext(ChatStore::PendingContext{context, label});
        chat->setComposerPrefill(request);
    }
    m_state->navigation().setRoute(Route::Chat);
}

// The notifier's callback is what emits changed(); Memory::announce() comes through here too, for
// changes made by other stores.
void KeywordDiscoverStore::markChanged()
{
    m_notifier.notify();
}

} // namespace Orvane
