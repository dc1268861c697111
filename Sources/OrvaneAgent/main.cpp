// OrvaneAgent: the scheduled run, the AI clients' MCP server and the agent's half of the
// credential hand-over check. Every invocation runs one command and exits with its status.
#include "Agent/AgentHost.h"
#include "Agent/AgentLog.h"
#include "Agent/IntegrationVerification.h"
#include "Agent/McpEntry.h"
#include "Agent/ScheduledRun.h"
#include "Support/BuildInfo.h"
#include "Support/JSONValue.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTimer>

#include <cstdio>

using namespace Orvane;

namespace {

// One JSON object on standard output, in one write.
void answer(const JSONValue &value)
{
    const QByteArray bytes = value.serialize();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The AI commands are not part of this build yet: they answer their error object (without a
// code for ai-complete, as its callers expect) and exit 2.
int notAvailable(const QString &word)
{
    const QString message = QStringLiteral("“%1” is not available in this version of Orvane's agent.").arg(word);
    JSONValue::Object error{{"message", message}};
    if (word != QStringLiteral("ai-complete"))
        error.emplace("code", "NOT_AVAILABLE");
    answer(JSONValue::object({{"error", JSONValue(std::move(error))}}));
    return 2;
}

QCoro::Task<> scheduledRun(bool workflowsOnly)
{
    ScheduledRun::Options options = ScheduledRun::standard(workflowsOnly);
    const int status = co_await ScheduledRun::run(std::move(options));
    std::fflush(stdout);
    std::_Exit(status); // the lock and every descriptor end with the process
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    const QStringList arguments = QCoreApplication::arguments();
    const QString word = arguments.size() >= 2 ? arguments[1] : QString();

    // Kept for people at a terminal; every other unknown word is a scheduled run.
    if (arguments.size() == 2 && (word == QStringLiteral("--help") || word == QStringLiteral("-h"))) {
        std::printf("usage: OrvaneAgent [workflows | mcp [--app-id N] | ai-selection | ai-complete | "
                    "analyze-reviews | workflow-ai | --verify-integration-storage <token>]\n");
        return 0;
    }
    if (arguments.size() == 2 && word == QStringLiteral("--version")) {
        std::printf("OrvaneAgent %s (%s)\n", BuildInfo::version, BuildInfo::buildNumber);
        return 0;
    }
    if (arguments.size() == 3 && word == QStringLiteral("--verify-integration-storage"))
        return IntegrationVerification::check(arguments[2]) ? 0 : 1;
    if (word == QStringLiteral("mcp"))
        return McpEntry::exec(arguments.mid(2), AgentHost::engine(), AgentHost::developerVariables());

    if (word == QStringLiteral("ai-selection") || word == QStringLiteral("ai-complete")
        || word == QStringLiteral("workflow-ai") || word == QStringLiteral("analyze-reviews"))
        return notAvailable(word);

    // No argument, "workflows" or any other word.
    const bool workflowsOnly = word == QStringLiteral("workflows");
    QTimer::singleShot(0, &app, [workflowsOnly] { scheduledRun(workflowsOnly); });
    return app.exec();
}
