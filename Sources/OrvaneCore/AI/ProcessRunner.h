#pragma once

#include "Support/CancellationToken.h"
#include "Support/ChildProcess.h"

#include <QByteArray>
#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace Orvane {

// One child process run to completion for the command-line AI tools: a ChildProcess fed from
// memory, both outputs kept whole, ended by a time-out or the caller's token.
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
