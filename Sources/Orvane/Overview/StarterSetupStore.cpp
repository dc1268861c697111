/*
 * Reads the suggestions for one app, keeps the ticks and sends the ticked items off to be tracked.
 * load() runs read(), which asks for similar apps first and then passes their names on to the
 * request for keyword ideas. Its result replaces the suggestions and resets the ticks before
 * loaded() is emitted. save() turns the ticks back into ordered lists and emits saved() when the
 * tracking call has gone through.
 */
#include "Overview/StarterSetupStore.h"

#include "Errors/UserFacingError.h"
#include "State/AppState.h"
#include "State/EngineGateway.h"
#include "Support/CancellationToken.h"
#include "Tracking/TrackingData.h"

#include <algorithm>

namespace Orvane {

// The loader and the action runner both take the notifier, so m_notifier must stay declared before
// them in the class.
StarterSetupStore::StarterSetupStore(AppState &state, SavedApp app, QObject *parent)
    : QObject(parent), m_state(&state), m_app(std::move(app)), m_notifier(this, [this] { emit changed(); }),
      m_loader(this, m_notifier), m_saving(this, m_notifier)
{
}

// Recommendations that are present but empty give no rows, even if the inferred list has five.
// Without them, inferredListed alone chooses between the inferred and the direct list.
QList<AppRow> StarterSetupStore::recommendedRows(const StoreDataAPI::SimilarApps &answer)
{
    // The first list the answer has decides, even when it is empty.
    if (answer.competitorRecommendations) {
        QList<AppRow> rows;
        for (const StoreDataAPI::Recommendation &recommendation : *answer.competitorRecommendations)
            rows.append(recommendation.row);
        return rows;
    }
    return answer.inferredListed ? answer.inferred : answer.direct;
}

// Also drops rows with id 0. The order is kept, which matters because load() ticks the first rows.
QList<AppRow> StarterSetupStore::candidates(const QList<AppRow> &recommended, std::int64_t ownID)
{
    QList<AppRow> rows;
    for (const AppRow &row : recommended) {
        if (row.id != ownID && row.id != 0)
            rows.append(row);
    }
    return rows;
}

// An unchanged value returns early, so no notification goes out. The id is not checked against the
// suggestions; save() leaves out any that is not among them.
void StarterSetupStore::setPicked(std::int64_t appID, bool picked)
{
    if (picked == m_pickedApps.contains(appID))
        return;
    if (picked)
        m_pickedApps.insert(appID);
    else
        m_pickedApps.remove(appID);
    m_notifier.notify();
}

void StarterSetupStore::setPicked(const QString &keyword, bool picked)
{
    if (picked == m_pickedKeywords.contains(keyword))
        return;
    if (picked)
        m_pickedKeywords.insert(keyword);
    else
        m_pickedKeywords.remove(keyword);
    m_notifier.notify();
}

// Static, with its arguments taken by value, so the coroutine does not depend on the store while
// suspended. Each request has its own catch: one failing list still leaves the other, while a
// cancellation ends the whole read.
QCoro::Task<StarterSetupStore::Suggestions> StarterSetupStore::read(QPointer<AppState> state, SavedApp app,
                                                                    QString storefront)
{
    Suggestions found;
    try {
        if (!state)
            throw CancellationError();
        const StoreDataAPI::SimilarAppsRequest request{app.id, storefront, true, std::nullopt};
        QCoro::Task<StoreDataAPI::SimilarApps> asking =
            state->requests().call(StoreDataAPI::similarApps, request);
        const StoreDataAPI::SimilarApps answer = co_await asking;
        found.competitors = candidates(recommendedRows(answer), app.id);
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        // No similar apps: the keyword ideas are still asked for.
        found.competitorsProblem = UserFacingError::describe(std::current_exception());
    }
    // The state may have been destroyed during the wait above, so it is tested again before use.
    if (!state)
        throw CancellationError();
    // After a failed first request this list is empty, and the ideas are asked for without rivals.
    QStringList rivals;
    for (const AppRow &row : found.competitors)
        rivals.append(row.name);
    try {
        QCoro::Task<QStringList> thinking = TrackingData::keywordIdeas(state, app, rivals, ideaLimit);
        found.keywords = co_await thinking;
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        found.keywordsProblem = UserFacingError::describe(std::current_exception());
    }
    co_return found;
}

Completion<> StarterSetupStore::load()
{
    Completion<> ended;
    if (!m_state) {
        ended = Completion<>::done();
    } else {
        ended = m_loader.run(
            Key{m_app.id, m_state->navigation().storefront()},
            [state = m_state, app = m_app](Key key, CancellationToken) { return read(state, app, key.storefront); },
            [this](Suggestions found) {
                // A new read discards earlier ticks, including the user's own, since they belonged
                // to the old lists.
                m_suggestions = std::move(found);
                m_loaded = true;
                m_pickedApps.clear();
                for (const AppRow &row : m_suggestions.competitors.mid(0, pickedAppCount))
                    m_pickedApps.insert(row.id);
                const QStringList &ideas = m_suggestions.keywords;
                // The bound keeps the range inside the list: with two ideas, min(3, 2) ticks both.
                m_pickedKeywords = QSet<QString>(
                    ideas.begin(), ideas.begin() + std::min<qsizetype>(pickedKeywordCount, ideas.size()));
                m_notifier.notify();
                emit loaded();
            });
    }
    return ended;
}

Completion<> StarterSetupStore::save()
{
    // The sets have no dependable order, so the suggestion lists are walked and the sets only
    // tested.
    QStringList keywords;
    for (const QString &keyword : m_suggestions.keywords) {
        if (m_pickedKeywords.contains(keyword))
            keywords.append(keyword);
    }
    // In the order shown, so a retry sends the same sequence.
    QList<std::int64_t> apps;
    for (const AppRow &row : m_suggestions.competitors) {
        if (m_pickedApps.contains(row.id))
            apps.append(row.id);
    }
    // The lists are captured by value, so later ticks do not alter a save under way.
    return m_saving.run(
        [state = m_state, keywords, apps, appID = m_app.id](CancellationToken) -> QCoro::Task<> {
            if (!state)
                throw CancellationError();
            QCoro::Task<> starting = state->requests().startTracking(keywords, apps, appID);
            co_await starting;
        },
        [this] { emit saved(); });
}

} // namespace Orvane
