/*
 * Runs one child process from set-up to exit as a coroutine. Everything is configured on a local
 * ChildProcess before start(), then the input is written and the exit awaited. How the child ended
 * decides between an exception and an Output, and a non-zero status still yields an Output.
 */
#include "AI/ProcessRunner.h"

#include "AI/ReviewAnalysisError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvane {

QString ProcessRunner::timeoutMessage()
{
    return QStringLiteral("Selected AI connection timed out. Check Settings \u2192 AI.");
}

QCoro::Task<ProcessRunner::Output> ProcessRunner::run(QString executable, QStringList args,
                                                      std::optional<QByteArray> input,
                                                      std::optional<QString> cwd,
                                                      std::optional<QProcessEnvironment> env,
                                                      double timeout, CancellationToken cancel)
{
    ChildProcess process;
    process.setProgram(executable, args);
    if (cwd)
        process.setWorkingDirectory(*cwd);
    process.setEnvironment(env.value_or(QProcessEnvironment::systemEnvironment()));
    // An empty byte array still counts as input: the child gets a pipe that is closed at once.
    process.setInput(input ? ChildProcess::Input::Piped : ChildProcess::Input::Closed);
    process.setCapture(ChildProcess::Capture::Whole);
    process.setCancellation(cancel);
    // An infinite or NaN timeout sets no deadline. Otherwise seconds become whole milliseconds of
    // at least 1: 2.5 gives 2500, while 0 or a negative value gives 1.
    if (std::isfinite(timeout)) {
        const double ms = std::clamp(timeout * 1000, 1.0, double(std::numeric_limits<int>::max()));
        process.setDeadline(int(ms));
    }
    process.start();
    co_await process.started();
    if (input) {
        // Written as the pipe takes it; a child that closes its input early loses the rest.
        process.write(*input);
        // Without this, a child that reads to the end of its input would keep waiting.
        process.closeInput();
    }
    const ChildProcess::Exit exit = co_await process.finished();
    // The token is asked as well, so a cancellation that arrives as the child exits by itself
    // still discards the output.
    if (exit.outcome == ChildProcess::Outcome::Cancelled || cancel.isCancelled())
        throw CancellationError();
    if (exit.timedOut)
        throw ReviewAnalysisError::provider(timeoutMessage());
    co_return Output{exit.status(), QString::fromUtf8(exit.standardOutput),
                     QString::fromUtf8(exit.standardError)};
}

} // namespace Orvane
