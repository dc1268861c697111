#pragma once

#include "Engine/EngineClient.h"
#include "Engine/EngineLocator.h"
#include "EngineAPI/EngineCall.h"
#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane {

class SyncService;

// One state's way to the engine: its client, made on first use, the tour's demo answers in
// its place, and the long batches whose progress it reports to the state's sync service.
// Calls go through the state's EngineRequests alone. Main thread only.
class EngineGateway final : public QObject {
    Q_OBJECT

public:
    // The guided tour's answers to engine calls.
    using Demo = EngineClient::Stub;
    // What tests and benchmarks put in the engine process's place: every call goes to it as
    // sent (its cancellation, its batch key), counted here, and its answer may come later.
    using StandIn = EngineCaller;
    // Asked once, when the client is made: what its process gets besides the usual.
    using Environment = std::function<EngineLocator::Environment()>;

    // `unavailable` is what a call fails with when there is no engine: the reason alone, which
    // the error's description puts after "The engine stopped unexpectedly. ".
    EngineGateway(QObject *parent, Demo demo, std::optional<EngineLocator> locator,
                  std::optional<QString> unavailable, Environment environment,
                  SyncService *batches, StandIn standIn = {});

    const std::optional<EngineLocator> &engineLocator() const { return m_locator; }
    // Whether calls can reach an engine (a located one, the tour's stub or a stand-in).
    bool hasEngine() const { return m_demo || m_locator || m_standIn; }
    // The client once a call has made it; none before, or without an engine.
    EngineClient *existingEngine() const { return m_engine; }

    // Asks the engine to stop the batch shown under `id`.
    void cancelBatch(const QString &id);
    // Puts `standIn` in the engine process's place from now on (tests that give each case its
    // own stand-in on one state).
    void setStandIn(StandIn standIn) { m_standIn = std::move(standIn); }
    // Tool calls sent (the demo's and a stand-in's answered ones too), for tests and benchmarks
    // that count round trips.
    std::int64_t engineCalls() const { return m_engineCalls; }

    // Restarts the process so it picks up changed credentials; with calls in flight, once
    // they have ended. The tour's stub has none.
    void restart();
    // Stops the process at once.
    void stop();

    // Held by code that awaits the engine client directly rather than through the gateway, so
    // a restart waits for it.
    class Use final {
    public:
        explicit Use(EngineGateway &gateway);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        QPointer<EngineGateway> m_gateway;
    };

private:
    // Only the state's requests make calls: stores ask them, so they can coalesce, share and
    // cancel.
    friend class EngineRequests;

    // The client, made on first use; none without an engine. Its process starts with the
    // first call.
    EngineClient *engine();

    // The tour's demo answers first, then the engine; without either, fails with
    // EngineError::processExited carrying why there is none.
    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments);
    // The same call, abandoned once `cancellation` is cancelled: it then fails with
    // CancellationError and the engine is told to stop. `timeout` (seconds) replaces the
    // client's request time-out.
    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments,
                                CancellationToken cancellation,
                                EngineCall::Progress progress = {},
                                std::optional<double> timeout = std::nullopt);
    // A long tool as a batch under a progress key: 3600 s, progress in the sync service's
    // `batchProgress`, cancellable with cancelBatch.
    QCoro::Task<JSONValue> callBatch(QString tool, JSONValue::Object arguments, QString id);
    // What the typed engine calls go through: `call`, or `callBatch` for a call with a batch
    // key. It holds the gateway weakly; once it is gone (with its state) a call fails with
    // CancellationError, since nobody is left to want its answer.
    EngineCaller engineCaller();

    void createEngine();
    void useEnded();
    static QCoro::Task<JSONValue> dispatch(QPointer<EngineGateway> gateway, EngineCall call);
    static QCoro::Task<> cancelQuietly(QPointer<EngineGateway> gateway, QString batchID);

    Demo m_demo;
    StandIn m_standIn;
    std::optional<EngineLocator> m_locator;
    std::optional<QString> m_unavailable;
    Environment m_environment;
    QPointer<SyncService> m_batches;
    EngineClient *m_engine = nullptr;
    int m_uses = 0;
    std::int64_t m_engineCalls = 0;
    bool m_restartWhenIdle = false;
};

} // namespace Orvane
