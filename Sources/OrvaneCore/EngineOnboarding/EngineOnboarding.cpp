#include "EngineOnboarding/EngineOnboarding.h"

namespace Orvane {

QCoro::Task<JSONValue> EngineOnboarding::call(QString tool, JSONValue::Object arguments)
{
    // Not a coroutine: the task belongs to the client, and nothing here is touched once the
    // call has started.
    if (!m_client)
        return [] () -> QCoro::Task<JSONValue> {
            throw EngineError::processExited(QStringLiteral("stopped"));
            co_return JSONValue();
        }();
    return m_client->call(std::move(tool), std::move(arguments), EngineClient::CallOptions{});
}

} // namespace Orvane
