#pragma once

#include "Engine/EngineClient.h"
#include "EngineAPI/AppRow.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/TrackedKeyword.h"
#include "EngineAPI/SyncSummary.h"
#include "EngineAPI/TrackingAPI.h"
#include "State/AccountRequests.h"
#include "State/WatchListChange.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/OrvaneError.h"
#include "Workflows/WorkflowNotifications.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Orvane {

class AppNavigation;
class Connections;
class EngineGateway;
class SyncService;

// The one owner of one app state's engine requests: stores ask it, never the gateway, so it can
// make one call of many (a sheet of keywords is tracked in two calls however many there are)
// and serve one read to every store that asks for it in the same event-loop turn. The requests
// about the user's accounts and own apps are a family of their own, accounts(). Main thread
// only.
class EngineRequests final : public QObject {
    Q_OBJECT

public:
    // `connections` and `apps` are what the accounts' requests write to.
    EngineRequests(EngineGateway &gateway, AppNavigation &navigation, SyncService &sync,
                   Connections &connections, AccountRequests::OwnApps apps, QObject *parent);

    // MARK: Typed requests, through senders

    class SenderRef;
    // A store's own way to the engine, held as a member and made from its state's requests:
    // what it sends is registered with it and ends with it. When it goes, its reads still in
    // flight are cancelled (the engine is told to stop) and their coroutines end with a
    // CancellationError on a later turn, once the store is gone; a write already sent goes on
    // to its end, only its answer is dropped. Calls still go the requests' way, counted by the
    // gateway.
    class Sender final {
    public:
        explicit Sender(EngineRequests &requests);
        // Over a way of the owner's own (one that fails every call while there is no engine).
        explicit Sender(EngineCaller caller);
        ~Sender();
        // A sender moved from ends nothing.
        Sender(Sender &&other) noexcept = default;
        Sender(const Sender &) = delete;
        Sender &operator=(const Sender &) = delete;

        // Sends one read through the engine API's function for it (`ListingAPI::getMyListing`),
        // with the function's further arguments (a cancellation, a progress report) as given
        // and those left out as their defaults; its decoded answer, or its failure.
        template <typename Answer, typename Request, typename... Rest, typename... Extra>
        QCoro::Task<Answer> call(QCoro::Task<Answer> (*send)(EngineCaller, Request, Rest...),
                                 std::type_identity_t<Request> request, Extra... extra) const;
        // The same for a request that changes something: once sent it is never stopped by this
        // sender going (only by its own cancellation), and then its answer is dropped.
        template <typename Answer, typename Request, typename... Rest, typename... Extra>
        QCoro::Task<Answer> write(QCoro::Task<Answer> (*send)(EngineCaller, Request, Rest...),
                                  std::type_identity_t<Request> request, Extra... extra) const;
        // One tool by its name, a read, for the parts that speak the tools by name (the
        // onboarding story, tests and benchmarks): its answer as the engine gave it.
        QCoro::Task<JSONValue> callTool(QString tool, JSONValue::Object arguments,
                                        CancellationToken cancellation = {}) const;
        QCoro::Task<JSONValue> callTool(EngineCall call) const;

        // What a coroutine keeps to go on sending for this sender: its calls end with it all
        // the same.
        SenderRef ref() const;
        operator SenderRef() const;

    private:
        friend class SenderRef;
        struct Calls;
        std::shared_ptr<Calls> m_calls;
    };

    // A copy of a sender's way, for the coroutines a store starts: once the sender has gone
    // every call fails with CancellationError, and none reaches the engine. An empty one (of
    // a store without a state) fails every call the same way.
    class SenderRef final {
    public:
        SenderRef() = default;
        explicit operator bool() const { return bool(m_calls); }

        template <typename Answer, typename Request, typename... Rest, typename... Extra>
        QCoro::Task<Answer> call(QCoro::Task<Answer> (*send)(EngineCaller, Request, Rest...),
                                 std::type_identity_t<Request> request, Extra... extra) const
        {
            return typed(caller(false), send, std::move(request), std::move(extra)...);
        }
        template <typename Answer, typename Request, typename... Rest, typename... Extra>
        QCoro::Task<Answer> write(QCoro::Task<Answer> (*send)(EngineCaller, Request, Rest...),
                                  std::type_identity_t<Request> request, Extra... extra) const
        {
            return typed(caller(true), send, std::move(request), std::move(extra)...);
        }
        QCoro::Task<JSONValue> callTool(QString tool, JSONValue::Object arguments,
                                        CancellationToken cancellation = {}) const
        {
            return callTool(EngineCall{std::move(tool), std::move(arguments), std::move(cancellation)});
        }
        QCoro::Task<JSONValue> callTool(EngineCall call) const { return send(m_calls, std::move(call), false); }

    private:
        friend class Sender;
        explicit SenderRef(std::shared_ptr<Sender::Calls> calls) : m_calls(std::move(calls)) {}
        // The way one request goes: a read also stops when the sender goes; the answer of
        // either is dropped once it has gone.
        EngineCaller caller(bool write) const;
        static QCoro::Task<JSONValue> send(std::shared_ptr<Sender::Calls> calls, EngineCall call, bool write);
        std::shared_ptr<Sender::Calls> m_calls;
    };

    // The state's own sender, for the runs that outlive the page that began them and for the
    // parts that call tools by name for the state (tests, benchmarks): it ends with the state.
    const Sender &sender() const { return *m_sender; }

    // One typed request of the state's own now (the sync, the watch list), ending with the
    // state.
    template <typename Answer, typename Request, typename... Rest, typename... Extra>
    QCoro::Task<Answer> call(QCoro::Task<Answer> (*send)(EngineCaller, Request, Rest...),
                             std::type_identity_t<Request> request, Extra... extra)
    {
        return typed(engineCaller(), send, std::move(request), std::move(extra)...);
    }

    // MARK: The chat's in-app tools

    // What the chat's model asks for by name: the engine's tools and a call's text. They go
    // through this owner so that they are counted with the state's other calls, and a restart
    // waits for them. Without an engine they fail with EngineError::processExited.
    QCoro::Task<JSONValue::Array> toolDefinitions(CancellationToken cancellation = {});
    QCoro::Task<EngineClient::TextResult> callToolText(QString tool, JSONValue::Object arguments,
                                                       CancellationToken cancellation = {});

    // Whether calls can reach an engine (a located one, or the tour's stub).
    bool hasEngine() const;
    // Asks the engine to stop the long batch shown under `id` (the sync, a comparison).
    void cancelBatch(const QString &id);

    // MARK: Families

    // The data sources, the integrations' checks and the own apps.
    AccountRequests &accounts() const { return *m_accounts; }

    // MARK: Sync Now

    // The watch sync of every watched item, with `ownAppID`'s listing read in the state's
    // storefront, as the batch "sync" (its progress in the sync service).
    QCoro::Task<SyncSummary> watchSync(std::optional<std::int64_t> ownAppID);
    // Shows the notifications of the workflows that have finished through `center`, or else the
    // desktop's; only once this state's engine runs, and never throws.
    QCoro::Task<> deliverWorkflowNotifications(
        std::shared_ptr<WorkflowNotifications::Center> center);

    // MARK: The watch list (of the state's storefront where none is given)

    // Every store that asks while a read started in this turn is in flight is served by it; a
    // change of the list through this owner, or a later turn, starts a new read.
    QCoro::Task<TrackingAPI::WatchList> watchList();
    // In the watch list's order, each with its rank history; all of them or a failure.
    QCoro::Task<QList<TrackedKeyword>> trackedKeywords(std::int64_t appID);
    // Lower case.
    QCoro::Task<QSet<QString>> trackedKeywordNames(std::int64_t appID);

    // When a keyword's rank is first checked: before `track` ends; afterwards in the
    // background, counted in `pendingRankChecks` until the checks have ended (a failed
    // background check is left to the next sync); or by the next sync.
    enum class RankCheck { Now, InBackground, AtNextSync };
    // A keyword the engine would not add; its text is the engine's reason.
    class KeywordRefused final : public OrvaneError {
    public:
        using OrvaneError::OrvaneError;
    };
    // The one way keywords become tracked, in one call for any number, in the storefront given
    // or else the state's: in order, as if each keyword were sent on its own (one already
    // tracked counts as added). The first refusal or failure ends it with its own error; the
    // keywords before it stay tracked, those after it are not added. Checked now, a keyword
    // whose check failed stays tracked without a fresh rank.
    // `idForm` is how the added keywords' app id is written (checked now, it goes as text).
    QCoro::Task<> track(QStringList keywords, std::int64_t appID, RankCheck check = RankCheck::Now,
                        std::optional<QString> storefront = std::nullopt,
                        EngineKeys::IDForm idForm = EngineKeys::IDForm::Text);
    // Adds the competitors, then tracks the keywords with their ranks checked in the
    // background.
    QCoro::Task<> startTracking(QStringList keywords, QList<std::int64_t> competitors,
                                std::int64_t appID);
    // What a start that goes on past failures could not add, each item with its own error.
    struct Unsaved {
        QList<std::pair<std::int64_t, std::exception_ptr>> competitors;
        QList<std::pair<QString, std::exception_ptr>> keywords;
        bool isEmpty() const { return competitors.isEmpty() && keywords.isEmpty(); }
    };
    // The same, except that an item that fails does not stop the others: every competitor is
    // tried, then the keywords (one refused is tried apart from the rest), and the ranks of
    // the keywords added are checked in the background. Answers what failed; a cancellation
    // still ends it.
    QCoro::Task<Unsaved> startTrackingEach(QStringList keywords, QList<std::int64_t> competitors,
                                           std::int64_t appID);
    QCoro::Task<> untrack(QString keyword, std::int64_t appID);

    // Competitors: the watch list's apps of the state's storefront. An id the store does not
    // know fails addCompetitor before it reaches the list.
    QCoro::Task<> addCompetitor(std::int64_t id);
    QCoro::Task<> removeCompetitor(std::int64_t id);
    QCoro::Task<QList<std::int64_t>> competitorIDs();
    // Rows in the order of `ids`, ten apps per engine call, one for each app the store
    // describes: an app it no longer lists gives no row; any failed call fails them all.
    QCoro::Task<QList<AppRow>> appRows(QList<std::int64_t> ids);

signals:
    // A change of the watch list made through this owner has ended (whichever way), saying
    // what it touched; `competitorsChanged` follows, with the same change, when it touched apps.
    void watchListChanged(const Orvane::WatchListChange &change);
    void competitorsChanged(const Orvane::WatchListChange &change);

private:
    // Calls `send` over `engine` with the further arguments given, and those left out as their
    // defaults.
    template <typename Answer, typename Request, typename... Rest, typename... Extra>
    static QCoro::Task<Answer> typed(EngineCaller engine,
                                     QCoro::Task<Answer> (*send)(EngineCaller, Request, Rest...),
                                     Request request, Extra... extra)
    {
        static_assert(sizeof...(Extra) <= sizeof...(Rest), "more arguments than the call takes");
        std::tuple<std::decay_t<Rest>...> rest;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((std::get<I>(rest) = std::move(extra)), ...);
        }(std::index_sequence_for<Extra...>{});
        return std::apply(
            [&](auto &...given) { return send(std::move(engine), std::move(request), std::move(given)...); },
            rest);
    }

    // What the typed engine calls go through: the gateway's own way, counted there. Only this
    // owner and its senders hold it.
    EngineCaller engineCaller();
    // The gateway's client for a call by name, counted as one of its calls.
    EngineClient *countedClient();

    static QCoro::Task<> readWatchList(QPointer<EngineRequests> self, EngineCaller engine,
                                       Completion<TrackingAPI::WatchList> answer);
    static QCoro::Task<> checkRanks(QPointer<EngineRequests> self, TrackingAPI::KeywordsToCheck checks);
    // The watch list changed (or is about to): the next read asks the engine again.
    void forgetWatchList();
    // A change of the list has ended: it is read again, and the screens are told what it touched.
    void changeEnded(const WatchListChange &change);
    // Awaits a change of the watch list, after which it is read again whichever way it ended.
    template <typename T>
    static QCoro::Task<T> changingWatchList(QPointer<EngineRequests> self, QCoro::Task<T> change,
                                            WatchListChange what);

    QPointer<EngineGateway> m_gateway;
    AppNavigation &m_navigation;
    QPointer<SyncService> m_sync;
    // The read of this turn, shared until it is answered, the turn ends or the list changes.
    std::optional<Completion<TrackingAPI::WatchList>> m_sharedWatchList;
    AccountRequests *m_accounts = nullptr;
    std::unique_ptr<Sender> m_sender;
};

template <typename Answer, typename Request, typename... Rest, typename... Extra>
QCoro::Task<Answer> EngineRequests::Sender::call(QCoro::Task<Answer> (*send)(EngineCaller, Request, Rest...),
                                                 std::type_identity_t<Request> request, Extra... extra) const
{
    return ref().call(send, std::move(request), std::move(extra)...);
}

template <typename Answer, typename Request, typename... Rest, typename... Extra>
QCoro::Task<Answer> EngineRequests::Sender::write(QCoro::Task<Answer> (*send)(EngineCaller, Request, Rest...),
                                                  std::type_identity_t<Request> request, Extra... extra) const
{
    return ref().write(send, std::move(request), std::move(extra)...);
}

} // namespace Orvane
