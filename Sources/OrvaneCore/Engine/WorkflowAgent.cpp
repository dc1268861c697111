/*
 * Runs the engine's command-line script once as a child process and turns its output into a single
 * log line. The two halves are independent: tick returns the raw bytes, and the caller passes them
 * to logText when it wants to log them.
 */
#include "Engine/WorkflowAgent.h"

#include "Engine/EngineClient.h"
#include "Secrets/Redactor.h"

#include "Support/ChildProcess.h"

namespace Orvane {

QCoro::Task<WorkflowAgent::Result> WorkflowAgent::tick(EngineLocator engine,
                                                       EngineLocator::Environment environment)
{
    ChildProcess process;
    process.setProgram(engine.node, {engine.cli, QStringLiteral("workflows"), QStringLiteral("tick")});
    process.setEnvironment(environment);
    process.setInput(ChildProcess::Input::Closed); // the tick reads nothing
    process.setErrorOutput(ChildProcess::ErrorOutput::Merged);
    process.setCapture(ChildProcess::Capture::Whole);
    process.start();
    // The process object lives in the coroutine's frame, so it outlasts this wait.
    const ChildProcess::Exit exit = co_await process.finished();
    if (exit.outcome == ChildProcess::Outcome::FailedToStart)
        throw EngineProcessError(QStringLiteral("Couldn't start the engine: ") + exit.errorText);
    co_return Result{exit.status(), exit.standardOutput};
}

QString WorkflowAgent::logText(const QByteArray &output)
{
    // The engine holds the AI keys too, so their shapes are hidden besides the credentials.
    QString text = Redactor::redact(QString::fromUtf8(output));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.truncate(500);
    // The cut counts UTF-16 units and can split a surrogate pair; dropping the orphaned half
    // leaves 499.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

} // namespace Orvane
