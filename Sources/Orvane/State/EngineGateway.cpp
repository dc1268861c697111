#include "State/EngineGateway.h"

#include "Engine/EngineError.h"
#include "EngineAPI/TrackingAPI.h"
#include "State/SyncService.h"
#include "Support/Completion.h"

#include <QUuid>

namespace Orvane {

EngineGateway::EngineGateway(QObject *parent, Demo demo, std::optional<EngineLocator> locator,
                             std::optional<QString> unavailable, Environment environment,
                             SyncService *batches, StandIn standIn)
    : QObject(parent),
      m_demo(std::move(demo)),
      m_standIn(std::move(standIn)),
      m_locator(std::move(locator)),
      m_unavailable(std::move(unavailable)),
      m_environment(std::move(environment)),
      m_batches(batches)
{
}

EngineClient *EngineGateway::engine()
{
    if (!m_engine)
        createEngine();
    return m_engine;
}

void EngineGateway::createEngine()
{
    // The demo wins over a located engine. With neither, `m_engine` stays null and callers must
    // handle a null client.
    if (m_demo) {
        m_engine = new EngineClient(m_demo, this);
        return;
    }
    if (!m_locator)
        return;
    // Captured by value: the client asks for it at every launch of its process.
    EngineLocator::Environment extras = m_environment ? m_environment()
                                                      : EngineLocator::Environment{};
    m_engine = new EngineClient(*m_locator, 240, [extras] { return extras; }, this);
}

EngineGateway::Use::Use(EngineGateway &gateway) : m_gateway(&gateway) { ++gateway.m_uses; }

EngineGateway::Use::~Use()
{
    // A use lives in a coroutine that can outlast the gateway; the weak pointer then makes this a
    // no-op.
    if (m_gateway)
        m_gateway->useEnded();
}

void EngineGateway::useEnded()
{
    // With two calls in flight and a restart asked for, the first to end lowers the count to 1 and
    // returns; the second brings it to 0 and stops the process.
    if (--m_uses > 0 || !m_restartWhenIdle)
        return;
    m_restartWhenIdle = false;
    if (m_engine)
        m_engine->stop();
}

QCoro::Task<JSONValue> EngineGateway::call(QString tool, JSONValue::Object arguments)
{
    // Nobody else holds this token, so the call can't be cancelled.
    CancellationToken never;
    co_return co_await call(std::move(tool), std::move(arguments), std::move(never));
}

QCoro::Task<JSONValue> EngineGateway::call(QString tool, JSONValue::Object arguments,
                                           CancellationToken cancellation,
                                           EngineCall::Progress progress,
                                           std::optional<double> timeout)
{
    // Checked before counting, so a call cancelled before it starts is neither counted nor sent.
    cancellation.throwIfCancelled();
    ++m_engineCalls;
    // The demo answers on the spot: no client, no `Use`, and progress and time-out play no part.
    if (m_demo)
        co_return m_demo(tool, arguments);
    EngineClient *client = engine();
    if (!client)
        throw EngineError::processExited(
            m_unavailable.value_or(QStringLiteral("Engine unavailable")));
    // Kept in the coroutine's frame, so it is released on an answer and on an exception alike.
    const Use use(*this);
    EngineClient::CallOptions options;
    options.cancellation = cancellation;
    options.progress = std::move(progress);
    options.timeout = timeout;
    co_return co_await client->call(tool, arguments, options);
}

QCoro::Task<JSONValue> EngineGateway::callBatch(QString tool, JSONValue::Object arguments,
                                                QString id)
{
    ++m_engineCalls;
    // There is no demo branch here: in the tour this is the client built around the demo.
    EngineClient *client = engine();
    if (!client)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));

    // The key names what is shown, the UUID this one run. Two runs under the same key get
    // different ids, so reports from the earlier one can be told apart.
    const QString batchID =
        id + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // A local weak copy, so that nothing after the await reads a member of a gateway that may be
    // gone.
    QPointer<SyncService> batches = m_batches;
    if (batches) {
        batches->beginBatch(id, batchID);
        batches->reportProgress(id, batchID,
                                SyncService::BatchProgress{0, 1, QStringLiteral("Starting…")});
    }
    // Replaces any `batch_id` the caller put in, since cancelling relies on this one.
    arguments.insert_or_assign(QStringLiteral("batch_id"), JSONValue(batchID));

    EngineClient::CallOptions options;
    options.timeout = 3600;
    options.progress = [batches, id, batchID](qint64 progress, qint64 total,
                                              const QString &text) {
        if (!batches)
            return;
        // Each report is applied from the event loop, after a batch that has just ended has
        // cleaned up, so a late report never shows.
        QMetaObject::invokeMethod(
            batches.data(),
            [batches, id, batchID, progress, total, text] {
                if (batches)
                    batches->reportProgress(id, batchID,
                                            SyncService::BatchProgress{progress, total, text});
            },
            Qt::QueuedConnection);
    };

    const Use use(*this);
    std::optional<JSONValue> result;
    std::exception_ptr failure;
    // The failure is held back so that `finishBatch` runs on both outcomes, before the caller sees
    // the answer or the error.
    try {
        result = co_await client->call(tool, arguments, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (batches)
        batches->finishBatch(id, batchID);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

EngineCaller EngineGateway::engineCaller()
{
    QPointer<EngineGateway> self(this);
    // `dispatch` is static and takes the pointer by value, so its coroutine doesn't depend on the
    // gateway or this lambda staying alive.
    return [self](EngineCall call) { return dispatch(self, std::move(call)); };
}

QCoro::Task<JSONValue> EngineGateway::dispatch(QPointer<EngineGateway> gateway, EngineCall call)
{
    if (!gateway)
        throw CancellationError();
    if (gateway->m_standIn) {
        call.cancellation.throwIfCancelled();
        ++gateway->m_engineCalls;
        // Its own copy, so a stand-in replaced (or gone with the gateway) while the call is out
        // lives until the call ends.
        const StandIn standIn = gateway->m_standIn;
        QCoro::Task<JSONValue> answering = standIn(std::move(call));
        co_return co_await answering;
    }
    // Named tasks: a temporary inside a co_await is destroyed twice by the compiler we build with.
    if (call.batchKey) {
        // Only the tool, arguments and key go on: a batch has its own time limit and progress
        // reports, and is stopped through `cancelBatch` rather than the call's token.
        QCoro::Task<JSONValue> batch =
            gateway->callBatch(call.tool, call.arguments, *call.batchKey);
        co_return co_await batch;
    }
    QCoro::Task<JSONValue> calling =
        gateway->call(call.tool, call.arguments, call.cancellation, call.progress, call.timeout);
    co_return co_await calling;
}

void EngineGateway::cancelBatch(const QString &id)
{
    if (!m_batches)
        return;
    const auto &active = m_batches->batchOperations().activeIDs;
    const auto found = active.find(id);
    if (found == active.end())
        return;
    // The id is copied into the detached task, because the batch may end and its entry disappear
    // while the request is out.
    Async::detach(cancelQuietly(QPointer<EngineGateway>(this), found->second));
}

QCoro::Task<> EngineGateway::cancelQuietly(QPointer<EngineGateway> gateway, QString batchID)
{
    if (!gateway)
        co_return;
    try {
        QCoro::Task<> cancelling = TrackingAPI::cancelBatch(gateway->engineCaller(), batchID);
        co_await cancelling;
    } catch (...) {
        // The batch's own answer tells the user how it ended.
    }
}

void EngineGateway::restart()
{
    // Without a client no process has been started, so there is nothing to restart.
    if (!m_engine || m_engine->isStub())
        return;
    if (m_uses > 0) {
        // Cutting the process now would fail the calls in flight (another app's sync, say).
        m_restartWhenIdle = true;
        return;
    }
    m_engine->stop();
}

void EngineGateway::stop()
{
    if (m_engine)
        m_engine->stop();
}

} // namespace Orvane
