#include "EngineOnboarding/EngineOnboarding.h"

#include "Support/NetworkError.h"

namespace Orvane {

QCoro::Task<JSONValue> EngineOnboarding::call(QString tool, JSONValue::Object arguments,
                                              CancellationToken cancellation)
{
    // Not a coroutine: the task belongs to the client, and nothing here is touched once the
    // call has started.
    if (!m_client)
        return [] () -> QCoro::Task<JSONValue> {
            throw EngineError::processExited(QStringLiteral("stopped"));
            co_return JSONValue();
        }();
    EngineClient::CallOptions options;
    options.cancellation = std::move(cancellation);
    return m_client->call(std::move(tool), std::move(arguments), std::move(options));
}

QCoro::Task<JSONValue> OfflineOnboardingEngine::call(QString, JSONValue::Object, CancellationToken)
{
    throw NetworkError(NetworkFailure::UnknownNetworkError,
                       QStringLiteral("The Internet connection appears to be offline."));
    co_return JSONValue();
}

} // namespace Orvane
