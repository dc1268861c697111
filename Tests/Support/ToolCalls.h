#pragma once

#include "EngineAPI/EngineCall.h"
#include "State/AppState.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace Orvane {

// A tool called by name through the state's requests, counted like any of its calls: how tests
// set the engine up and read it back without a typed request of their own.
inline QCoro::Task<JSONValue> toolCall(AppState &state, QString tool, JSONValue::Object arguments = {},
                                       std::optional<QString> batchKey = std::nullopt)
{
    EngineCall call{std::move(tool), std::move(arguments), CancellationToken(), std::move(batchKey)};
    return state.requests().sender().callTool(std::move(call));
}

// The same call run as a batch under `key`, its progress shown by the state's sync service.
inline QCoro::Task<JSONValue> batchCall(AppState &state, QString tool, JSONValue::Object arguments,
                                        QString key)
{
    return toolCall(state, std::move(tool), std::move(arguments), std::move(key));
}

} // namespace Orvane
