#pragma once

#include "Engine/EngineLocator.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>

namespace Orvane {

// The workflow tick: one run of the engine's command-line script with "workflows" "tick", so
// that the engine runs the scheduled workflows that are due for one app.
class WorkflowAgent final {
public:
    WorkflowAgent() = delete;

    struct Result {
        std::int32_t status = 0; // the command's exit status (the signal number after a crash)
        QByteArray output;       // its standard output and error, interleaved as written

        bool operator==(const Result &) const = default;
    };

    // Runs the tick with exactly `environment`, standard input closed, until it has exited; no
    // time-out. A non-zero status is returned, not thrown. Throws EngineProcessError when the
    // engine cannot be started.
    static QCoro::Task<Result> tick(EngineLocator engine, EngineLocator::Environment environment);

    // The tick's output as the agent logs it: decoded as UTF-8, registered credentials and
    // key-like tokens redacted, line feeds made spaces, cut to its first 500 characters.
    // Redacting before cutting means no secret is ever logged in part.
    static QString logText(const QByteArray &output);
};

} // namespace Orvane
