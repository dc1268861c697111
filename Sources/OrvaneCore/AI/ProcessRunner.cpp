#include "AI/ProcessRunner.h"

#include "AI/ToolProcess.h"
#include "AI/ReviewAnalysisError.h"

#include <QCoroSignal>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>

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
    // Starting a tool only to stop it at once helps no one.
    cancel.throwIfCancelled();

    ToolProcess::Handle process(new QProcess);
    process->setProgram(executable);
    process->setArguments(args);
    if (cwd)
        process->setWorkingDirectory(*cwd);
    process->setProcessEnvironment(env.value_or(QProcessEnvironment::systemEnvironment()));
    if (!input)
        process->setStandardInputFile(QProcess::nullDevice());
    ToolProcess::useOwnProcessGroup(*process);

    ToolProcess::start(*process);
    ToolProcess::stopOnQuit(process.get());

    // Shared with callbacks that may still be queued when this frame is gone.
    struct Flags {
        bool cancelled = false;
        bool timedOut = false;
    };
    const auto flags = std::make_shared<Flags>();
    QProcess *const child = process.get();
    const CancellationToken::Registration onCancel = cancel.onCancel(child, [flags, child] {
        flags->cancelled = true;
        ToolProcess::stopGroup(child);
    });

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, child, [flags, child] {
        flags->timedOut = true;
        ToolProcess::stopGroup(child);
    });
    const double ms = std::isfinite(timeout) ? std::max(timeout, 0.0) * 1000 : 0;
    deadline.start(int(std::min(ms, double(std::numeric_limits<int>::max()))));

    if (input) {
        // Written as the pipe takes it; a child that closes its input early loses the rest.
        process->write(*input);
        process->closeWriteChannel();
    }

    if (process->state() != QProcess::NotRunning)
        co_await qCoro(child, &QProcess::finished);
    deadline.stop();

    Output output;
    output.status = process->exitCode();
    output.standardOutput = QString::fromUtf8(process->readAllStandardOutput());
    output.standardError = QString::fromUtf8(process->readAllStandardError());
    if (flags->cancelled || cancel.isCancelled())
        throw CancellationError();
    if (flags->timedOut)
        throw ReviewAnalysisError::provider(timeoutMessage());
    co_return output;
}

} // namespace Orvane
