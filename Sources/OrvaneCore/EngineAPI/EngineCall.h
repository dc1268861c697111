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
    // The engine's progress reports of a long call: done, total and its message.
    using Progress = std::function<void(qint64 done, qint64 total, const QString &message)>;

    QString tool;
    JSONValue::Object arguments;
    CancellationToken cancellation;
    // A long tool run as a batch: the key its progress is shown under, and the one that cancels it.
    std::optional<QString> batchKey;
    // For a call without a batch key: where its progress reports go (on the engine client's
    // thread).
    Progress progress = {};
    // Seconds the call may take; none keeps the client's own request time-out. Only tools whose
    // work outlasts that (drafting a listing with the AI) name one.
    std::optional<double> timeout = std::nullopt;
};

// What carries a call to the engine and gives back the tool's decoded JSON, or throws the
// engine's error. The application's state gives one that knows the tour's demo answers, a
// restart in progress and its batches; tests give one that records what is sent.
using EngineCaller = std::function<QCoro::Task<JSONValue>(EngineCall)>;

} // namespace Orvane
