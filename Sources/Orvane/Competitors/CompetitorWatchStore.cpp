/*
 * Keeps the watched competitors, the suggestions and the add field's search matches, and carries
 * out adding and removing. Two loaders work side by side: one for the page's data, keyed by the
 * screen, and one for the search, keyed by text, storefront and selected app. Their coroutines are
 * static and hand results to callbacks that write the store's state. Rows, selection and
 * suggestions live per storefront in a shared memory object, so switching back shows the earlier
 * values at once. Nothing is loaded or searched for state changes before `start()`.
 */
#include "Competitors/CompetitorWatchStore.h"

#include "Engine/EngineError.h"
#include "EngineAPI/StoreDataAPI.h"
#include "Errors/UserFacingError.h"
#include "EngineOnboarding/OnboardingModel.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"

#include <set>

namespace Orvane {

namespace {

QString reasonLine(const StoreDataAPI::Recommendation &recommendation)
{
    // "direct" wins over the shared idea, and an absent flag does not equal true. A direct
    // competitor with the reason "Same audience" reads "Direct · Same audience".
    QString label = QStringLiteral("Alternative");
    if (recommendation.competitorType == QStringLiteral("direct"))
        label = QStringLiteral("Direct");
    else if (recommendation.sameCoreMechanic == true)
        label = QStringLiteral("Same idea");
    return label + QStringLiteral(" · ") + recommendation.reason.value_or(QString());
}

} // namespace

CompetitorWatchStore::CompetitorWatchStore(AppState &state, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_clock(std::move(clock)),
      m_notifier(this, [this] { emit changed(); }),
      m_memory(state.memory<Memory>())
{
    // One handler serves all three signals, because `stateChanged()` works out from the keys which
    // loads are due.
    const auto reread = [this] {
        stateChanged();
    };
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, reread);
    connect(&state, &AppState::appsChanged, this, reread);
    connect(&state.sync(), &SyncService::statusChanged, this, reread);
}

CompetitorWatchStore::~CompetitorWatchStore() = default;

void CompetitorWatchStore::setSelection(std::optional<std::int64_t> id)
{
    // Selections are kept per storefront, so without the state there is no place to write one.
    if (selection() == id || !m_state)
        return;
    screen(m_state->navigation().storefront()).selection = id;
    notify();
}

void CompetitorWatchStore::setSortOrder(CompetitorSort order)
{
    if (sortOrder() == order)
        return;
    m_memory->sortOrder = order;
    notify();
}

void CompetitorWatchStore::setAddText(const QString &text)
{
    if (addText() == text)
        return;
    m_memory->addText = text;
    notify();
    // Before the start the text is only remembered; `start()` then searches for it.
    if (m_started)
        beginSearch();
}

bool CompetitorWatchStore::showsMatchList() const
{
    // The same two-character minimum, after trimming, as in `beginSearch()`; the two must agree,
    // or the list would show for text that is never searched.
    return addText().trimmed().size() >= 2;
}

std::optional<std::int64_t> CompetitorWatchStore::addTarget() const
{
    const QString trimmed = addText().trimmed();
    // A recognised app id is taken directly, without waiting for a search and even if that app is
    // already watched.
    if (std::optional<std::int64_t> id = OnboardingModel::appID(trimmed))
        return id;
    // The matches may still belong to earlier text. With "chess" typed while the results for "che"
    // are held, there is no target until the new answer arrives, so the wrong app is not added.
    if (m_matchedQuery != trimmed)
        return std::nullopt;
    const QSet<std::int64_t> tracked = watched();
    for (const AppRow &row : m_matches) {
        if (!tracked.contains(row.id))
            return row.id;
    }
    return std::nullopt;
}

bool CompetitorWatchStore::showsProfileCard() const
{
    return m_state && m_state->selectedAppID() && !m_state->isDemo();
}

void CompetitorWatchStore::start()
{
    // Repeated calls do nothing; `reload()` is the way to load again.
    if (m_started)
        return;
    m_started = true;
    beginLoad();
    beginSearch();
}

void CompetitorWatchStore::reload()
{
    beginLoad();
}

void CompetitorWatchStore::stateChanged()
{
    if (!m_started || !m_state)
        return;
    // The kept values of another storefront show at once.
    notify();
    // The signals also fire for changes that do not concern this page; comparing keys keeps those
    // from restarting a load or a search.
    if (m_loader.key() != ScreenKey::of(*m_state, true))
        beginLoad();
    const SearchKey search{addText(), m_state->navigation().storefront(),
                           m_state->selectedAppID().value_or(0)};
    if (m_search.key() != search)
        beginSearch();
}

std::optional<QString> CompetitorWatchStore::searchProblem() const
{
    if (m_search.error())
        return searchFailedText();
    // "No matches" needs a finished search for exactly the present text. Otherwise the message
    // would show while the user is still typing or waiting.
    if (!m_search.loading() && showsMatchList() && m_matchedQuery == addText().trimmed() && m_matches.isEmpty())
        return noMatchesText();
    return std::nullopt;
}

void CompetitorWatchStore::beginLoad()
{
    if (!m_state)
        return;
    const ScreenKey key = ScreenKey::of(*m_state, true);
    // Every ending that reaches a callback must move the mood on from here: `applyLoad()` on
    // success, the failure lambda below otherwise.
    m_state->moods().setMood(Bot::Watch, BotMood::Working);
    m_loader.run(
        key, [state = QPointer(m_state)](ScreenKey key, CancellationToken) { return load(state, key); },
        [this, key](Loaded loaded) { applyLoad(key, std::move(loaded)); },
        [this](const QString &) {
            if (m_state)
                m_state->moods().setMood(Bot::Watch, BotMood::Idle);
        });
}

QCoro::Task<CompetitorWatchStore::Loaded> CompetitorWatchStore::load(QPointer<AppState> state, ScreenKey key)
{
    if (!state)
        throw CancellationError();
    Loaded out;
    out.ids = co_await state->requests().competitorIDs();
    // The state can go during any suspension, so it is checked again after each wait before it is
    // used.
    if (!state)
        throw CancellationError();
    out.rows = co_await state->requests().appRows(out.ids);
    // With no app selected there is nothing to compare against; the watched rows are returned
    // without suggestions.
    if (!state || key.appID == 0)
        co_return out;
    try {
        QCoro::Task<StoreDataAPI::SimilarApps> asking =
            state->requests().call(StoreDataAPI::similarApps, {key.appID, key.storefront, true, 40});
        const StoreDataAPI::SimilarApps answer = co_await asking;
        out.suggestions = readSuggestions(answer, QSet<std::int64_t>(out.ids.cbegin(), out.ids.cend()), key.appID);
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        // The rows already fetched still count when suggestions fail, so the failure travels in
        // the result instead of ending the load.
        out.suggestionsFailure = std::current_exception();
    }
    co_return out;
}

void CompetitorWatchStore::applyLoad(const ScreenKey &key, Loaded loaded)
{
    Screen &shown = screen(key.storefront);
    shown.watched = QSet<std::int64_t>(loaded.ids.cbegin(), loaded.ids.cend());
    shown.rows = std::move(loaded.rows);
    // Earlier suggestions stay when the load brought none, while the problem text is set or
    // cleared every time.
    if (loaded.suggestions) {
        shown.suggestions = loaded.suggestions->rows;
        shown.inferred = loaded.suggestions->inferred;
        shown.reasons = loaded.suggestions->reasons;
    }
    shown.suggestionsProblem = loaded.suggestionsFailure
                                   ? std::optional(UserFacingError::describe(loaded.suggestionsFailure))
                                   : std::nullopt;
    if (loaded.suggestionsFailure)
        m_loader.report(loaded.suggestionsFailure);
    if (m_state)
        m_state->moods().setMood(Bot::Watch,
                                 loaded.suggestionsFailure ? BotMood::Idle : BotMood::Done);
}

void CompetitorWatchStore::beginSearch()
{
    if (!m_state)
        return;
    const SearchKey key{addText(), m_state->navigation().storefront(),
                        m_state->selectedAppID().value_or(0)};
    if (key.text.trimmed().size() < 2) {
        // Cancelled before the matches are cleared, so an answer still on its way cannot fill the
        // list again for text that is now too short.
        m_search.cancel();
        m_search.clearError();
        m_matches.clear();
        notify();
        return;
    }
    m_search.run(
        key,
        [state = QPointer(m_state), clock = m_clock](SearchKey key, CancellationToken token) {
            return search(state, key, token, clock);
        },
        [this, query = key.text.trimmed()](QList<AppRow> found) {
            m_matches = std::move(found);
            // Stored together with the matches, as `addTarget()` and `searchProblem()` trust the
            // list only when this query equals the present text.
            m_matchedQuery = query;
        },
        [this](const QString &) { m_matches.clear(); });
}

QCoro::Task<QList<AppRow>> CompetitorWatchStore::search(QPointer<AppState> state, SearchKey key,
                                                        CancellationToken token, std::shared_ptr<Clock> clock)
{
    // The wait comes before the request, so a search cancelled during it never reaches the engine.
    // The clock is passed in, which lets a caller control the delay.
    co_await clock->sleep(searchDelay, token);
    if (token.isCancelled())
        throw CancellationError();
    if (!state)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    QCoro::Task<QList<AppRow>> finding =
        state->requests().call(StoreDataAPI::findApps, {key.text.trimmed(), key.storefront}, token);
    const QList<AppRow> rows = co_await finding;
    QList<AppRow> found;
    for (const AppRow &row : rows) {
        // The user's own app is left out before counting, so it does not take one of the shown
        // places. App id 0 means none is selected.
        if (key.appID != 0 && row.id == key.appID)
            continue;
        found.append(row);
        if (found.size() == shownMatches)
            break;
    }
    co_return found;
}

Completion<> CompetitorWatchStore::choose(std::int64_t id)
{
    // The field is emptied before the app is added, so the page responds at once; the search
    // started below then sees short text and cancels any search still running.
    m_memory->addText = QString();
    m_matches.clear();
    notify();
    if (m_started)
        beginSearch();
    return Async::completionOf(runAdd(QPointer(this), id));
}

Completion<> CompetitorWatchStore::addFromField()
{
    if (const std::optional<std::int64_t> id = addTarget())
        return choose(*id);
    return Completion<>::done();
}

Completion<> CompetitorWatchStore::track(std::int64_t id)
{
    // Unlike `choose()`, this leaves the typed text and the matches as they are.
    return Async::completionOf(runAdd(QPointer(this), id));
}

Completion<> CompetitorWatchStore::remove(std::int64_t id)
{
    return Async::completionOf(runRemove(QPointer(this), id));
}

QCoro::Task<> CompetitorWatchStore::runAdd(QPointer<CompetitorWatchStore> self, std::int64_t id)
{
    if (!self || !self->m_state)
        co_return;
    // Held separately because the store may be destroyed while the request runs. For the same
    // reason `self` is tested after the wait.
    QPointer<AppState> state = self->m_state;
    try {
        co_await state->requests().addCompetitor(id);
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        if (self)
            self->m_loader.report(std::current_exception());
        co_return;
    }
    // The new competitor's row is not known here, so a full load fetches it; on failure the lists
    // stay unchanged.
    if (self)
        self->reload();
}

QCoro::Task<> CompetitorWatchStore::runRemove(QPointer<CompetitorWatchStore> self, std::int64_t id)
{
    if (!self || !self->m_state)
        co_return;
    QPointer<AppState> state = self->m_state;
    // Read before the wait: the user may switch storefronts meanwhile, and the app must leave the
    // list it was removed from.
    const QString storefront = state->navigation().storefront();
    // The removal lands in the storefront's memory even when the page has gone meanwhile.
    const std::shared_ptr<Memory> memory = self->m_memory;
    try {
        co_await state->requests().removeCompetitor(id);
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        if (self)
            self->m_loader.report(std::current_exception());
        co_return;
    }
    Screen &shown = memory->storefronts[storefront];
    // Done after the engine has confirmed, so a failed removal leaves the row in place. No reload
    // is needed, as dropping the row and the id brings the memory up to date.
    shown.rows.removeIf([id](const AppRow &row) { return row.id == id; });
    shown.watched.remove(id);
    if (self)
        self->notify();
}

void CompetitorWatchStore::openDetails(std::int64_t id)
{
    if (m_state)
        m_state->navigation().setDetailAppID(id);
}

void CompetitorWatchStore::readReviews(std::int64_t id)
{
    if (!m_state)
        return;
    // The request is set before the route, so it is already there when the reviews page opens.
    m_state->navigation().setReviewsAppRequest(id);
    m_state->navigation().setRoute(Route(Route::Reviews));
}

QString CompetitorWatchStore::footer(int count)
{
    // Count 1 gives "1 competitor"; 0 and 2 take the plural.
    return QStringLiteral("%1 %2 · double-click to open · right-click to remove")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("competitor") : QStringLiteral("competitors"));
}

QString CompetitorWatchStore::noMatchesText()
{
    return QStringLiteral("No matching apps. Try another name or paste the App Store link.");
}

QString CompetitorWatchStore::searchFailedText()
{
    return QStringLiteral("Couldn't search the App Store. Check your connection, or paste the app's link.");
}

CompetitorWatchStore::Suggestions CompetitorWatchStore::readSuggestions(
    const StoreDataAPI::SimilarApps &answer, const QSet<std::int64_t> &watched,
    std::optional<std::int64_t> ownApp)
{
    Suggestions out;
    const std::optional<QList<StoreDataAPI::Recommendation>> &recommendations =
        answer.competitorRecommendations;
    for (const StoreDataAPI::Recommendation &element : recommendations.value_or(QList<StoreDataAPI::Recommendation>())) {
        if (!element.competitorType || !element.reason)
            continue;
        // The first reason given for an app is the one kept. Elements without both a type and a
        // reason add none, yet can still appear as rows below.
        if (!out.reasons.contains(element.row.id))
            out.reasons.insert(element.row.id, reasonLine(element));
    }
    auto excluded = [&](std::int64_t id) { return watched.contains(id) || (ownApp && *ownApp == id); };
    // Presence decides, not content: an empty recommendation list still counts as the answer and
    // yields no rows, without falling back to the lists below.
    if (recommendations) {
        out.inferred = true;
        for (const StoreDataAPI::Recommendation &element : *recommendations) {
            if (!excluded(element.row.id))
                out.rows.append(element.row);
        }
        return out;
    }
    out.inferred = !answer.inferred.isEmpty();
    const QList<AppRow> all = answer.inferred + answer.direct;
    std::set<std::int64_t> taken;
    for (const AppRow &row : all) {
        // Inferred apps come first, so they win over direct duplicates. Inferred 5, 8 and direct
        // 8, 9 with 9 already watched give 5, 8.
        if (excluded(row.id) || !taken.insert(row.id).second)
            continue;
        out.rows.append(row);
    }
    return out;
}

} // namespace Orvane
