#include "Competitors/CompetitorWatchStore.h"

#include "Engine/EngineError.h"
#include "EngineAPI/StoreDataAPI.h"
#include "Errors/UserFacingError.h"
#include "Onboarding/OnboardingModel.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"

#include <set>

namespace Orvane {

namespace {

QString reasonLine(const StoreDataAPI::Recommendation &recommendation)
{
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
      m_rows(state, {}, {.perCountry = true}),
      m_selection(state, std::nullopt, {.perCountry = true}),
      m_sortOrder(state, CompetitorSort{}),
      m_suggestions(state, {}, {.perCountry = true}),
      m_inferred(state, false, {.perCountry = true}),
      m_reasons(state, {}, {.perCountry = true}),
      m_addText(state, QString()),
      m_watched(state, {}, {.perCountry = true}),
      m_error(state, std::nullopt, {.perCountry = true})
{
    connect(&state, &AppState::changed, this, [this](AppState::Changes what) {
        if (what & (AppState::Change::Storefront | AppState::Change::Apps | AppState::Change::Sync))
            stateChanged();
    });
}

CompetitorWatchStore::~CompetitorWatchStore() = default;

void CompetitorWatchStore::setSelection(std::optional<std::int64_t> id)
{
    if (selection() == id)
        return;
    m_selection = id;
    notify();
}

void CompetitorWatchStore::setSortOrder(CompetitorSort order)
{
    if (sortOrder() == order)
        return;
    m_sortOrder = order;
    notify();
}

void CompetitorWatchStore::setAddText(const QString &text)
{
    if (addText() == text)
        return;
    m_addText = text;
    notify();
    if (m_started)
        beginSearch();
}

bool CompetitorWatchStore::showsMatchList() const
{
    return addText().trimmed().size() >= 2;
}

std::optional<std::int64_t> CompetitorWatchStore::addTarget() const
{
    const QString trimmed = addText().trimmed();
    if (std::optional<std::int64_t> id = OnboardingModel::appID(trimmed))
        return id;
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
    if (m_loads.key() != ScreenKey::of(*m_state, true))
        beginLoad();
    const SearchKey search{addText(), m_state->storefront(), m_state->selectedAppID().value_or(0)};
    if (m_searches.key() != search)
        beginSearch();
}

bool CompetitorWatchStore::isCurrent(const CancellationToken &token, const ScreenKey &key) const
{
    return m_loads.isCurrent(token) && m_state && ScreenKey::of(*m_state, true) == key;
}

bool CompetitorWatchStore::isCurrentSearch(const CancellationToken &token, const SearchKey &key) const
{
    return m_searches.isCurrent(token) && m_state && m_state->storefront() == key.storefront;
}

void CompetitorWatchStore::beginLoad()
{
    if (!m_state)
        return;
    const ScreenKey key = ScreenKey::of(*m_state, true);
    CancellationToken token = m_loads.begin(key);
    Async::detach(runLoad(QPointer(this), key, std::move(token)));
}

void CompetitorWatchStore::beginSearch()
{
    if (!m_state)
        return;
    const SearchKey key{addText(), m_state->storefront(), m_state->selectedAppID().value_or(0)};
    CancellationToken token = m_searches.begin(key);
    Async::detach(runSearch(QPointer(this), key, std::move(token), m_clock));
}

QCoro::Task<> CompetitorWatchStore::runLoad(QPointer<CompetitorWatchStore> self, ScreenKey key,
                                            CancellationToken token)
{
    if (!self || !self->isCurrent(token, key))
        co_return;
    QPointer<AppState> state = self->m_state;
    // Bound to the storefront the load is for.
    const auto rows = self->m_rows.binding();
    const auto watched = self->m_watched.binding();
    const auto suggestions = self->m_suggestions.binding();
    const auto inferred = self->m_inferred.binding();
    const auto reasons = self->m_reasons.binding();
    const auto error = self->m_error.binding();

    self->m_loading = true;
    state->setMood(Bot::Watch, BotMood::Working);
    error.set(std::nullopt);
    self->notify();

    std::exception_ptr failure;
    try {
        const QList<std::int64_t> ids = co_await state->competitorIDs();
        if (!self || !self->isCurrent(token, key))
            co_return;
        watched.set(QSet<std::int64_t>(ids.cbegin(), ids.cend()));
        self->notify();

        const QList<AppRow> loaded = co_await state->appRows(ids);
        if (!self || !self->isCurrent(token, key))
            co_return;
        rows.set(loaded);
        self->notify();

        if (key.appID != 0) {
            QCoro::Task<StoreDataAPI::SimilarApps> asking = StoreDataAPI::similarApps(
                state->engineCaller(), {key.appID, key.storefront, true, 40});
            const StoreDataAPI::SimilarApps answer = co_await asking;
            if (!self || !self->isCurrent(token, key))
                co_return;
            const Suggestions read = readSuggestions(answer, watched.value(), key.appID);
            suggestions.set(read.rows);
            inferred.set(read.inferred);
            reasons.set(read.reasons);
        }
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isCurrent(token, key))
        co_return;
    if (failure)
        error.set(UserFacingError::describe(failure));
    self->m_loading = false;
    state->setMood(Bot::Watch, error.value() ? BotMood::Idle : BotMood::Done);
    self->notify();
}

QCoro::Task<> CompetitorWatchStore::runSearch(QPointer<CompetitorWatchStore> self, SearchKey key,
                                              CancellationToken token, std::shared_ptr<Clock> clock)
{
    if (!self)
        co_return;
    const QString trimmed = key.text.trimmed();
    self->m_searchProblem.reset();
    if (trimmed.size() < 2) {
        self->m_matches.clear();
        self->m_searching = false;
        self->notify();
        co_return;
    }
    self->m_searching = true;
    self->notify();
    co_await clock->sleep(searchDelay, token);
    if (!self || !self->isCurrentSearch(token, key))
        co_return;

    QPointer<AppState> state = self->m_state;
    try {
        if (!state)
            throw EngineError::processExited(QStringLiteral("Engine unavailable"));
        QCoro::Task<QList<AppRow>> finding =
            StoreDataAPI::findApps(state->engineCaller(), {trimmed, key.storefront});
        const QList<AppRow> rows = co_await finding;
        if (!self || !self->isCurrentSearch(token, key))
            co_return;
        QList<AppRow> found;
        for (const AppRow &row : rows) {
            if (key.appID != 0 && row.id == key.appID)
                continue;
            found.append(row);
            if (found.size() == shownMatches)
                break;
        }
        self->m_matches = found;
        self->m_matchedQuery = trimmed;
        if (found.isEmpty())
            self->m_searchProblem = noMatchesText();
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        if (!self || !self->isCurrentSearch(token, key))
            co_return;
        self->m_matches.clear();
        self->m_searchProblem = searchFailedText();
    }
    self->m_searching = false;
    self->notify();
}

QCoro::Task<> CompetitorWatchStore::choose(std::int64_t id)
{
    m_addText = QString();
    m_matches.clear();
    notify();
    if (m_started)
        beginSearch();
    return runAdd(QPointer(this), id);
}

QCoro::Task<> CompetitorWatchStore::addFromField()
{
    if (const std::optional<std::int64_t> id = addTarget())
        return choose(*id);
    return []() -> QCoro::Task<> { co_return; }();
}

QCoro::Task<> CompetitorWatchStore::track(std::int64_t id)
{
    return runAdd(QPointer(this), id);
}

QCoro::Task<> CompetitorWatchStore::remove(std::int64_t id)
{
    return runRemove(QPointer(this), id);
}

QCoro::Task<> CompetitorWatchStore::runAdd(QPointer<CompetitorWatchStore> self, std::int64_t id)
{
    if (!self || !self->m_state)
        co_return;
    QPointer<AppState> state = self->m_state;
    const auto error = self->m_error.binding();
    try {
        co_await state->addCompetitor(id);
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        if (self) {
            error.set(UserFacingError::describe(std::current_exception()));
            self->notify();
        }
        co_return;
    }
    if (self)
        self->reload();
}

QCoro::Task<> CompetitorWatchStore::runRemove(QPointer<CompetitorWatchStore> self, std::int64_t id)
{
    if (!self || !self->m_state)
        co_return;
    QPointer<AppState> state = self->m_state;
    const auto rows = self->m_rows.binding();
    const auto watched = self->m_watched.binding();
    const auto error = self->m_error.binding();
    try {
        co_await state->removeCompetitor(id);
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        if (self) {
            error.set(UserFacingError::describe(std::current_exception()));
            self->notify();
        }
        co_return;
    }
    QList<AppRow> kept = rows.value();
    kept.removeIf([id](const AppRow &row) { return row.id == id; });
    rows.set(kept);
    QSet<std::int64_t> ids = watched.value();
    ids.remove(id);
    watched.set(ids);
    if (self)
        self->notify();
}

void CompetitorWatchStore::openDetails(std::int64_t id)
{
    if (m_state)
        m_state->setDetailAppID(id);
}

void CompetitorWatchStore::readReviews(std::int64_t id)
{
    if (!m_state)
        return;
    m_state->setReviewsAppRequest(id);
    m_state->setRoute(Route(Route::Reviews));
}

QString CompetitorWatchStore::footer(int count)
{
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
        if (!out.reasons.contains(element.row.id))
            out.reasons.insert(element.row.id, reasonLine(element));
    }
    auto excluded = [&](std::int64_t id) { return watched.contains(id) || (ownApp && *ownApp == id); };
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
        if (excluded(row.id) || !taken.insert(row.id).second)
            continue;
        out.rows.append(row);
    }
    return out;
}

} // namespace Orvane
