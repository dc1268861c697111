// Keywords tracked for an app in this state's storefront: the engine keeps the watch list and
// the rank history; these read them and change them.
#include "State/AppState.h"

#include "EngineAPI/TrackingAPI.h"
#include "Support/Completion.h"

namespace Orvane {

namespace {

// The storefront is the one asked for when the call started: a switch while the engine
// answers must not give the caller another storefront's keywords.
QCoro::Task<QList<TrackingAPI::WatchedKeyword>> keywordEntries(EngineCaller engine,
                                                               std::int64_t appID,
                                                               QString storefront)
{
    // The whole watch list is read and then narrowed to the one app and storefront.
    QCoro::Task<TrackingAPI::WatchList> reading = TrackingAPI::watchList(std::move(engine));
    const TrackingAPI::WatchList list = co_await reading;
    co_return list.keywordsOf(appID, storefront);
}

} // namespace

QCoro::Task<QList<TrackedKeyword>> AppState::trackedKeywords(std::int64_t appID)
{
    // The engine and storefront are taken before the first wait, and no member is used after it,
    // so the rest works from locals even if the state goes away.
    const EngineCaller engine = gateway().engineCaller();
    const QString country = navigation().storefront();
    QCoro::Task<QList<TrackingAPI::WatchedKeyword>> listing = keywordEntries(engine, appID, country);
    const QList<TrackingAPI::WatchedKeyword> entries = co_await listing;
    TrackingAPI::HistoriesRequest request;
    request.appID = appID;
    // The histories are asked for in the same storefront the keywords were listed from, even if
    // the user has switched since.
    request.country = country;
    for (const TrackingAPI::WatchedKeyword &entry : entries)
        request.keywords.append(entry.keyword);
    // Every history in one call, however many keywords there are.
    QCoro::Task<QList<TrackedKeyword>> reading = TrackingAPI::keywordHistories(engine, request);
    co_return co_await reading;
}

QCoro::Task<QSet<QString>> AppState::trackedKeywordNames(std::int64_t appID)
{
    QCoro::Task<QList<TrackingAPI::WatchedKeyword>> listing =
        keywordEntries(gateway().engineCaller(), appID, navigation().storefront());
    const QList<TrackingAPI::WatchedKeyword> entries = co_await listing;
    // Names are stored in lower case, so "Chess" and "chess" become one entry; a lookup in the set
    // has to use lower case too.
    QSet<QString> names;
    for (const TrackingAPI::WatchedKeyword &entry : entries)
        names.insert(entry.keyword.toLower());
    co_return names;
}

// Keywords are sent one after another. A refusal throws at that keyword, so those after it are not
// sent, while those before it have already been added.
QCoro::Task<> AppState::track(QStringList keywords, std::int64_t appID, RankCheck check,
                              std::optional<QString> storefront)
{
    QPointer<AppState> self(this);
    const EngineCaller engine = gateway().engineCaller();
    // Every keyword goes to the storefront the request was made in, whatever happens meanwhile.
    const QString country = storefront.value_or(this->navigation().storefront());
    QStringList added;
    for (const QString &keyword : keywords) {
        if (!self)
            co_return;
        QCoro::Task<TrackingAPI::WatchAdded> adding = TrackingAPI::watchAdd(
            engine, TrackingAPI::WatchTarget::keywordOf(keyword, appID, country));
        const TrackingAPI::WatchAdded answer = co_await adding;
        if (!answer.watched)
            throw KeywordRefused(answer.reason.value_or(
                QStringLiteral("Couldn\u2019t add \u2018") + keyword + QStringLiteral("\u2019 to tracking.")));
        // With Now, the check is awaited before the next keyword is added, and its failure reaches
        // the caller. With InBackground, the keyword is only collected here and checked after the
        // loop.
        if (check == RankCheck::Now) {
            QCoro::Task<> checking = TrackingAPI::trackKeyword(engine, {keyword, appID, country});
            co_await checking;
        } else if (check == RankCheck::InBackground) {
            added.append(keyword);
        }
    }
    if (added.isEmpty() || !self)
        co_return;
    // The count goes up by the whole batch before the checks start, and checkRanks takes one off
    // per keyword: with 2 pending and 3 added it becomes 5, then falls back to 2.
    self->sync().setPendingRankChecks(self->sync().pendingRankChecks() + added.size());
    Async::detach(checkRanks(self, added, appID, country));
}

// Competitors are added to the watch list first, then the keywords. Both use the storefront read
// at the start, which is passed on to track so that it does not read a newer one.
QCoro::Task<> AppState::startTracking(QStringList keywords, QList<std::int64_t> competitors,
                                      std::int64_t appID)
{
    QPointer<AppState> self(this);
    const EngineCaller engine = gateway().engineCaller();
    const QString country = navigation().storefront();
    for (std::int64_t competitor : competitors) {
        if (!self)
            co_return;
        QCoro::Task<TrackingAPI::WatchAdded> adding =
            TrackingAPI::watchAdd(engine, TrackingAPI::WatchTarget::app(competitor, country));
        // The answer is not looked at, so a refused competitor does not stop the rest; an
        // exception does, and the keywords are then not added.
        co_await adding;
    }
    if (!self)
        co_return;
    QCoro::Task<> tracking = self->track(keywords, appID, RankCheck::InBackground, country);
    // Only the adding is awaited; the rank checks go on in the background after this returns.
    co_await tracking;
}

QCoro::Task<> AppState::checkRanks(QPointer<AppState> state, QStringList keywords,
                                   std::int64_t appID, QString country)
{
    for (const QString &keyword : keywords) {
        if (!state)
            co_return;
        try {
            // The engine caller is fetched anew for each keyword, which is why the state must be
            // tested before every round; the storefront stays the one passed in.
            QCoro::Task<> checking = TrackingAPI::trackKeyword(state->gateway().engineCaller(),
                                                               {keyword, appID, country});
            co_await checking;
        } catch (...) {
            // A background check fails quietly: the keyword stays tracked, and the next sync
            // checks it again.
        }
        // This stands after the catch so that a failed check lowers the count too; otherwise it
        // would never return to its earlier value.
        if (state)
            state->sync().setPendingRankChecks(state->sync().pendingRankChecks() - 1);
    }
}

// The target names keyword, app and current storefront together, so the storefront showing at the
// time of the call decides which entry is removed.
QCoro::Task<> AppState::untrack(QString keyword, std::int64_t appID)
{
    QCoro::Task<> removing = TrackingAPI::watchRemove(
        gateway().engineCaller(),
        TrackingAPI::WatchTarget::keywordOf(keyword, appID, navigation().storefront()));
    co_await removing;
}

} // namespace Orvane
