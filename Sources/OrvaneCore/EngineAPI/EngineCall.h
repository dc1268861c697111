#pragma once

#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace Orvane {

// One tool call as the typed engine API hands it to whoever reaches the engine: the tool's name
// and its arguments, already in their wire encoding.
struct EngineCall {
    QString tool;
    JSONValue::Object arguments;
    CancellationToken cancellation;
    // A long tool run as a batch: the key its progress is shown under, and the one that cancels it.
    std::optional<QString> batchKey;
};

// What carries a call to the engine and gives back the tool's decoded JSON, or throws the
// engine's error. The application's state gives one that knows the tour's demo answers, a
// restart in progress and its batches; tests give one that records what is sent.
using EngineCaller = std::function<QCoro::Task<JSONValue>(EngineCall)>;

} // namespace Orvane
