#include "State/EngineRequests.h"

#include "Engine/EngineError.h"
#include "EngineAPI/StoreDataAPI.h"
#include "State/AppNavigation.h"
#include "State/EngineGateway.h"
#include "State/SyncService.h"

#include <QThread>

#include <algorithm>
#include <memory>

namespace Orvane {

EngineRequests::EngineRequests(EngineGateway &gateway, AppNavigation &navigation,
                               SyncService &sync, Connections &connections,
                               AccountRequests::OwnApps apps, QObject *parent)
    : QObject(parent), m_gateway(&gateway), m_navigation(navigation), m_sync(&sync)
{
    m_accounts = new AccountRequests(*this, navigation, connections, std::move(apps),
                                     bool(gateway.m_demo), this);
    m_sender = std::make_unique<Sender>(*this);
}

// MARK: Senders

// What a sender and the copies its coroutines keep share: the way its calls go, and whether
// it has gone.
struct EngineRequests::Sender::Calls {
    explicit Calls(EngineCaller engine) : engine(std::move(engine)) {}
    EngineCaller engine;
    CancellationToken ended;
    // Where the calls' cancellations run.
    QObject context;
};

EngineRequests::Sender::Sender(EngineRequests &requests)
    : m_calls(std::make_shared<Calls>(requests.engineCaller()))
{
}

EngineRequests::Sender::Sender(EngineCaller caller) : m_calls(std::make_shared<Calls>(std::move(caller))) {}

EngineRequests::Sender::~Sender()
{
    if (m_calls)
        m_calls->ended.cancel();
}

EngineRequests::SenderRef EngineRequests::Sender::ref() const
{
    return SenderRef(m_calls);
}

EngineRequests::Sender::operator SenderRef() const
{
    return ref();
}

QCoro::Task<JSONValue> EngineRequests::Sender::callTool(QString tool, JSONValue::Object arguments,
                                                        CancellationToken cancellation) const
{
    return ref().callTool(std::move(tool), std::move(arguments), std::move(cancellation));
}

QCoro::Task<JSONValue> EngineRequests::Sender::callTool(EngineCall call) const
{
    return ref().callTool(std::move(call));
}

EngineCaller EngineRequests::SenderRef::caller(bool write) const
{
    std::shared_ptr<Sender::Calls> calls = m_calls;
    return [calls, write](EngineCall call) { return send(calls, std::move(call), write); };
}

QCoro::Task<JSONValue> EngineRequests::SenderRef::send(std::shared_ptr<Sender::Calls> calls, EngineCall call,
                                                       bool write)
{
    if (!calls || calls->ended.isCancelled())
        throw CancellationError();
    std::optional<CancellationToken::Registration> own;
    std::optional<CancellationToken::Registration> owner;
    if (!write) {
        CancellationToken either;
        own = call.cancellation.onCancel(&calls->context, [either]() mutable { either.cancel(); });
        // Posted: a sender goes inside its store's destructor, and what awaited the call
        // resumes once the store is gone.
        QObject *context = &calls->context;
        owner = calls->ended.onCancel(context, [either, context]() {
            QMetaObject::invokeMethod(context, [either]() mutable { either.cancel(); }, Qt::QueuedConnection);
        });
        call.cancellation = either;
    }
    QCoro::Task<JSONValue> sending = calls->engine(std::move(call));
    JSONValue answer = co_await sending;
    // Nobody is left to read it.
    if (calls->ended.isCancelled())
        throw CancellationError();
    co_return answer;
}

EngineCaller EngineRequests::engineCaller()
{
    if (m_gateway)
        return m_gateway->engineCaller();
    // Gone with its state: nobody is left to want an answer.
    return [](EngineCall) -> QCoro::Task<JSONValue> { throw CancellationError(); };
}

// MARK: The chat's in-app tools

EngineClient *EngineRequests::countedClient()
{
    if (!m_gateway || !m_gateway->hasEngine())
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    ++m_gateway->m_engineCalls;
    EngineClient *client = m_gateway->engine();
    if (!client)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    return client;
}

QCoro::Task<JSONValue::Array> EngineRequests::toolDefinitions(CancellationToken cancellation)
{
    EngineClient *client = countedClient();
    const EngineGateway::Use use(*m_gateway);
    QCoro::Task<JSONValue::Array> listing = client->toolDefinitions(std::move(cancellation));
    co_return co_await listing;
}

QCoro::Task<EngineClient::TextResult> EngineRequests::callToolText(QString tool, JSONValue::Object arguments,
                                                                   CancellationToken cancellation)
{
    EngineClient *client = countedClient();
    const EngineGateway::Use use(*m_gateway);
    QCoro::Task<EngineClient::TextResult> calling =
        client->callText(std::move(tool), std::move(arguments), std::move(cancellation));
    co_return co_await calling;
}

bool EngineRequests::hasEngine() const
{
    return m_gateway && m_gateway->hasEngine();
}

void EngineRequests::cancelBatch(const QString &id)
{
    if (m_gateway)
        m_gateway->cancelBatch(id);
}

// MARK: Sync Now

QCoro::Task<SyncSummary> EngineRequests::watchSync(std::optional<std::int64_t> ownAppID)
{
    TrackingAPI::SyncRequest request;
    if (ownAppID)
        request.ownAppIDs.append(*ownAppID);
    request.ownCountry = m_navigation.storefront();
    QCoro::Task<SyncSummary> syncing = call(TrackingAPI::watchSync, request);
    co_return co_await syncing;
}

QCoro::Task<> EngineRequests::deliverWorkflowNotifications(
    std::shared_ptr<WorkflowNotifications::Center> center)
{
    if (!m_gateway || !m_gateway->existingEngine())
        co_return;
    if (!center)
        center = WorkflowNotifications::center();
    if (!center)
        co_return;
    QCoro::Task<> delivering = call(WorkflowNotifications::deliver, std::move(center));
    co_await delivering;
}

// MARK: The watch list

QCoro::Task<> EngineRequests::readWatchList(QPointer<EngineRequests> self, EngineCaller engine,
                                            Completion<TrackingAPI::WatchList> answer)
{
    std::optional<TrackingAPI::WatchList> list;
    std::exception_ptr failure;
    try {
        QCoro::Task<TrackingAPI::WatchList> reading = TrackingAPI::watchList(std::move(engine));
        list = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    // An answered read is not handed to later callers: they ask again.
    if (self && self->m_sharedWatchList == answer)
        self->m_sharedWatchList.reset();
    if (failure)
        answer.fail(failure);
    else
        answer.resolve(std::move(*list));
}

QCoro::Task<TrackingAPI::WatchList> EngineRequests::watchList()
{
    if (!m_sharedWatchList) {
        Completion<TrackingAPI::WatchList> answer;
        m_sharedWatchList = answer;
        // The read stays shared for the rest of this turn: later turns may follow a change
        // made elsewhere (the agent, the chat's tools), so they ask again.
        QPointer<EngineRequests> self(this);
        Async::post([self, answer] {
            if (self && self->m_sharedWatchList == answer)
                self->m_sharedWatchList.reset();
        });
        Async::detach(readWatchList(self, engineCaller(), answer));
    }
    const Completion<TrackingAPI::WatchList> shared = *m_sharedWatchList;
    co_return co_await shared;
}

void EngineRequests::forgetWatchList()
{
    m_sharedWatchList.reset();
}

void EngineRequests::changeEnded(const WatchListChange &change)
{
    forgetWatchList();
    const bool apps = !change.addedApps.isEmpty() || !change.removedApps.isEmpty();
    // A start with no competitor to add touched nothing: nobody needs to look again.
    if (!apps && change.addedKeywords.isEmpty() && change.removedKeywords.isEmpty())
        return;
    emit watchListChanged(change);
    if (apps)
        emit competitorsChanged(change);
}

QCoro::Task<QList<TrackedKeyword>> EngineRequests::trackedKeywords(std::int64_t appID)
{
    QPointer<EngineRequests> self(this);
    // The storefront asked for when the call started: a switch while the engine answers must
    // not give the caller another storefront's keywords.
    const QString country = m_navigation.storefront();
    const EngineCaller engine = engineCaller();
    QCoro::Task<TrackingAPI::WatchList> listing = watchList();
    const TrackingAPI::WatchList list = co_await listing;
    TrackingAPI::HistoriesRequest request;
    request.appID = appID;
    request.country = country;
    for (const TrackingAPI::WatchedKeyword &entry : list.keywordsOf(appID, country))
        request.keywords.append(entry.keyword);
    // Every history in one call, however many keywords there are.
    QCoro::Task<QList<TrackedKeyword>> reading = TrackingAPI::keywordHistories(engine, request);
    co_return co_await reading;
}

QCoro::Task<QSet<QString>> EngineRequests::trackedKeywordNames(std::int64_t appID)
{
    const QString country = m_navigation.storefront();
    QCoro::Task<TrackingAPI::WatchList> listing = watchList();
    const TrackingAPI::WatchList list = co_await listing;
    QSet<QString> names;
    for (const TrackingAPI::WatchedKeyword &entry : list.keywordsOf(appID, country))
        names.insert(entry.keyword.toLower());
    co_return names;
}

template <typename T>
QCoro::Task<T> EngineRequests::changingWatchList(QPointer<EngineRequests> self, QCoro::Task<T> change,
                                                 WatchListChange what)
{
    std::optional<T> answer;
    std::exception_ptr failure;
    try {
        answer.emplace(co_await change);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->changeEnded(what);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*answer);
}

QCoro::Task<> EngineRequests::track(QStringList keywords, std::int64_t appID, RankCheck check,
                                    std::optional<QString> storefront, EngineKeys::IDForm idForm)
{
    if (keywords.isEmpty())
        co_return;
    QPointer<EngineRequests> self(this);
    const EngineCaller engine = engineCaller();
    // Every keyword goes to the storefront the request was made in, whatever happens meanwhile.
    const QString country = storefront.value_or(m_navigation.storefront());
    forgetWatchList();
    WatchListChange added;
    added.storefront = country;
    added.appID = appID;
    added.addedKeywords = keywords;
    if (check == RankCheck::Now) {
        // Each keyword is added and checked before the next, all in one call: the first that
        // can't be added or checked ends the request with its own error, and the keywords
        // after it are not added.
        QCoro::Task<QList<TrackingAPI::KeywordChecked>> tracking =
            changingWatchList(self, TrackingAPI::trackKeywords(engine, {keywords, appID, country, true}), added);
        const QList<TrackingAPI::KeywordChecked> checked = co_await tracking;
        for (const TrackingAPI::KeywordChecked &ended : checked) {
            if (ended.error)
                throw *ended.error;
        }
        co_return;
    }

    // The first keyword refused ends the request with its own error; those before it stay
    // added, and no rank is checked.
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<TrackingAPI::WatchAdded>> adding =
            TrackingAPI::watchAddKeywords(engine, {keywords, appID, country, idForm});
        const QList<TrackingAPI::WatchAdded> answers = co_await adding;
        for (qsizetype i = 0; i < answers.size() && i < keywords.size(); ++i) {
            if (!answers[i].watched)
                throw KeywordRefused(answers[i].reason.value_or(QStringLiteral("Couldn\u2019t add \u2018")
                                                                + keywords[i]
                                                                + QStringLiteral("\u2019 to tracking.")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The pending checks are counted before the change is said, so a screen that follows both
    // loads once for it.
    const bool checking = !failure && check == RankCheck::InBackground && self && self->m_sync;
    if (checking)
        self->m_sync->setPendingRankChecks(self->m_sync->pendingRankChecks() + keywords.size());
    if (self)
        self->changeEnded(added);
    if (failure)
        std::rethrow_exception(failure);
    if (checking)
        Async::detach(checkRanks(self, {keywords, appID, country}));
}

QCoro::Task<> EngineRequests::checkRanks(QPointer<EngineRequests> self,
                                         TrackingAPI::KeywordsToCheck checks)
{
    // The count falls by one as each keyword's check ends, failed or not; what the engine did
    // not report by the end (a call that failed as a whole) falls at the end.
    struct Counted {
        qint64 counted = 0;
        bool ended = false;
    };
    const auto counted = std::make_shared<Counted>();
    const auto fall = [counted](EngineRequests *requests, qint64 to) {
        if (counted->ended || to <= counted->counted)
            return;
        const qint64 by = to - counted->counted;
        counted->counted += by;
        if (requests && requests->m_sync)
            requests->m_sync->setPendingRankChecks(requests->m_sync->pendingRankChecks() - by);
    };
    if (!self)
        co_return;
    const qint64 total = checks.keywords.size();
    EngineCall::Progress progress = [self, fall, total](qint64 done, qint64, const QString &) {
        if (!self)
            return;
        // Each report as it comes, so that the count is right before the answer resumes us.
        if (QThread::currentThread() == self->thread()) {
            fall(self.data(), std::min(done, total));
            return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, fall, done, total] {
                if (self)
                    fall(self.data(), std::min(done, total));
            },
            Qt::QueuedConnection);
    };
    try {
        QCoro::Task<QList<TrackingAPI::KeywordChecked>> checking =
            TrackingAPI::trackKeywords(self->engineCaller(), checks, {}, std::move(progress));
        co_await checking;
    } catch (...) {
        // A background check fails quietly: the keywords stay tracked, and the next sync
        // checks them again.
    }
    if (self)
        fall(self.data(), total);
    counted->ended = true;
}

QCoro::Task<> EngineRequests::startTracking(QStringList keywords, QList<std::int64_t> competitors,
                                            std::int64_t appID)
{
    QPointer<EngineRequests> self(this);
    const EngineCaller engine = engineCaller();
    const QString country = m_navigation.storefront();
    forgetWatchList();
    std::exception_ptr failure;
    WatchListChange added;
    added.storefront = country;
    try {
        for (std::int64_t competitor : competitors) {
            if (!self)
                co_return;
            added.addedApps.append(competitor);
            QCoro::Task<TrackingAPI::WatchAdded> adding =
                TrackingAPI::watchAdd(engine, TrackingAPI::WatchTarget::app(competitor, country));
            co_await adding;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The competitors added before a failure stay on the list: it changed either way.
    self->changeEnded(added);
    if (failure)
        std::rethrow_exception(failure);
    QCoro::Task<> tracking = self->track(keywords, appID, RankCheck::InBackground, country);
    co_await tracking;
}

namespace {

// Whether a failed list of keywords was refused for one of them (the rest may still go in),
// rather than failed as a whole.
bool refusedOne(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EngineRequests::KeywordRefused &) {
        return true;
    } catch (const EngineError &error) {
        return error.kind() == EngineError::Kind::Tool || error.kind() == EngineError::Kind::ToolFailure;
    } catch (...) {
    }
    return false;
}

} // namespace

QCoro::Task<EngineRequests::Unsaved> EngineRequests::startTrackingEach(QStringList keywords,
                                                                       QList<std::int64_t> competitors,
                                                                       std::int64_t appID)
{
    QPointer<EngineRequests> self(this);
    const EngineCaller engine = engineCaller();
    const QString country = m_navigation.storefront();
    Unsaved unsaved;
    forgetWatchList();
    for (std::int64_t competitor : competitors) {
        if (!self)
            throw CancellationError();
        std::exception_ptr failure;
        try {
            QCoro::Task<TrackingAPI::WatchAdded> adding =
                TrackingAPI::watchAdd(engine, TrackingAPI::WatchTarget::app(competitor, country));
            co_await adding;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && CancellationError::matches(failure))
            std::rethrow_exception(failure);
        if (failure)
            unsaved.competitors.append({competitor, failure});
    }
    if (!self)
        throw CancellationError();
    WatchListChange apps;
    apps.storefront = country;
    apps.addedApps = competitors;
    self->changeEnded(apps);
    if (keywords.isEmpty())
        co_return unsaved;

    // All in one call; when one keyword is refused, which one is not said: each is then sent on
    // its own, one added before answering as already watched.
    QStringList added;
    std::exception_ptr whole;
    try {
        QCoro::Task<> tracking = self->track(keywords, appID, RankCheck::AtNextSync, country);
        co_await tracking;
        added = keywords;
    } catch (...) {
        whole = std::current_exception();
    }
    if (whole && CancellationError::matches(whole))
        std::rethrow_exception(whole);
    if (whole && !refusedOne(whole)) {
        for (const QString &keyword : keywords)
            unsaved.keywords.append({keyword, whole});
    } else if (whole) {
        for (const QString &keyword : keywords) {
            if (!self)
                throw CancellationError();
            std::exception_ptr failure;
            try {
                QCoro::Task<> tracking = self->track({keyword}, appID, RankCheck::AtNextSync, country);
                co_await tracking;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && CancellationError::matches(failure))
                std::rethrow_exception(failure);
            if (failure)
                unsaved.keywords.append({keyword, failure});
            else
                added.append(keyword);
        }
    }
    if (!self)
        throw CancellationError();
    if (!added.isEmpty() && self->m_sync) {
        self->m_sync->setPendingRankChecks(self->m_sync->pendingRankChecks() + added.size());
        Async::detach(checkRanks(self, {added, appID, country}));
    }
    co_return unsaved;
}

QCoro::Task<> EngineRequests::untrack(QString keyword, std::int64_t appID)
{
    QPointer<EngineRequests> self(this);
    forgetWatchList();
    WatchListChange removed;
    removed.storefront = m_navigation.storefront();
    removed.appID = appID;
    removed.removedKeywords = QStringList{keyword};
    QCoro::Task<> removing = TrackingAPI::watchRemove(
        engineCaller(), TrackingAPI::WatchTarget::keywordOf(keyword, appID, removed.storefront));
    co_await removing;
    if (self)
        self->changeEnded(removed);
}

// MARK: Competitors

QCoro::Task<> EngineRequests::addCompetitor(std::int64_t id)
{
    QPointer<EngineRequests> self(this);
    const QString country = m_navigation.storefront();
    const EngineCaller engine = engineCaller();
    QCoro::Task<StoreDataAPI::AppDetails> describing =
        StoreDataAPI::appDetails(engine, {id, country, false});
    co_await describing;
    if (!self)
        co_return;
    self->forgetWatchList();
    // Watched in the storefront it was looked up in, even if the user switched meanwhile.
    QCoro::Task<TrackingAPI::WatchAdded> adding =
        TrackingAPI::watchAdd(engine, TrackingAPI::WatchTarget::app(id, country));
    co_await adding;
    WatchListChange added;
    added.storefront = country;
    added.addedApps = {id};
    if (self)
        self->changeEnded(added);
}

QCoro::Task<> EngineRequests::removeCompetitor(std::int64_t id)
{
    QPointer<EngineRequests> self(this);
    forgetWatchList();
    WatchListChange removed;
    removed.storefront = m_navigation.storefront();
    removed.removedApps = {id};
    QCoro::Task<> removing =
        TrackingAPI::watchRemove(engineCaller(), TrackingAPI::WatchTarget::app(id, removed.storefront));
    co_await removing;
    if (self)
        self->changeEnded(removed);
}

QCoro::Task<QList<std::int64_t>> EngineRequests::competitorIDs()
{
    const QString storefront = m_navigation.storefront();
    QCoro::Task<TrackingAPI::WatchList> listing = watchList();
    const TrackingAPI::WatchList list = co_await listing;
    co_return list.appsIn(storefront);
}

QCoro::Task<QList<AppRow>> EngineRequests::appRows(QList<std::int64_t> ids)
{
    QCoro::Task<StoreDataAPI::ComparedApps> reading = StoreDataAPI::appRows(
        engineCaller(), {std::move(ids), m_navigation.storefront()});
    const StoreDataAPI::ComparedApps found = co_await reading;
    co_return found.apps;
}

} // namespace Orvane
