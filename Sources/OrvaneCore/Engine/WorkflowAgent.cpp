#include "Engine/WorkflowAgent.h"

#include "Engine/EngineClient.h"
#include "Secrets/Redactor.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace Orvane {

WorkflowAgent::Result WorkflowAgent::tick(const EngineLocator &engine,
                                          const EngineLocator::Environment &environment)
{
    QProcessEnvironment processEnvironment;
    for (const auto &[name, value] : environment)
        processEnvironment.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(processEnvironment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(engine.node, {engine.cli, QStringLiteral("workflows"), QStringLiteral("tick")});
    if (!process.waitForStarted(-1))
        throw EngineProcessError(QStringLiteral("Couldn't start the engine: ") +
                                 process.errorString());
    process.closeWriteChannel(); // the tick reads nothing
    process.waitForFinished(-1);

    Result result;
    result.output = process.readAll();
    result.status = process.exitCode();
    if (process.exitStatus() == QProcess::CrashExit && result.status == 0)
        result.status = 1;
    return result;
}

QString WorkflowAgent::logText(const QByteArray &output)
{
    // The engine holds the AI keys too, so their shapes are hidden besides the credentials.
    QString text = Redactor::redact(QString::fromUtf8(output));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.truncate(500);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

} // namespace Orvane
