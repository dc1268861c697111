#pragma once

#include "AI/ToolProcess.h"
#include "Support/CancellationToken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace Orvane {

// Runs one child process to completion for a coroutine: feeds its standard input from memory,
// collects both outputs in full while they arrive (so a chatty child never blocks on a full
// pipe), ends it after a time-out or when the caller cancels, and answers once it has exited.
// The child leads its own process group, and a stop that is ignored ends in a kill of the whole
// group, so a time-out always ends the run. Runs on the calling thread's event loop.
class ProcessRunner final {
public:
    struct Output {
        int status = 0; // the exit code, or the number of the signal that ended the child
        QString standardOutput;
        QString standardError; // both decoded as UTF-8, invalid bytes replaced
        bool operator==(const Output &) const = default;
    };

    static QString timeoutMessage();

    // `input` absent: the child reads the null device. `cwd` absent: ours. `env` absent: a copy
    // of ours. A non-zero status is not an error. Throws ProcessLaunchError, CancellationError
    // (cancellation wins over a time-out that fired too) and ReviewAnalysisError::provider with
    // `timeoutMessage()`.
    static QCoro::Task<Output> run(QString executable, QStringList args,
                                   std::optional<QByteArray> input, std::optional<QString> cwd,
                                   std::optional<QProcessEnvironment> env, double timeout,
                                   CancellationToken cancel = {});
};

} // namespace Orvane
