// OrvaneAgent: the scheduled run, the engine's AI commands, the AI clients' MCP server and the
// agent's half of the credential hand-over check. Every invocation runs one command and exits
// with its status.
#include "AI/AIKeyStore.h"
#include "AI/ClaudeCLI.h"
#include "AI/CodexCLI.h"
#include "Agent/AICommands.h"
#include "Agent/AgentHost.h"
#include "Agent/AgentLog.h"
#include "Agent/IntegrationVerification.h"
#include "Agent/McpEntry.h"
#include "Agent/ScheduledRun.h"
#include "Storage/Paths.h"
#include "Storage/UserDefaults.h"
#include "Support/BuildInfo.h"
#include "Support/CancellationToken.h"
#include "Support/QuitSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QCoro/QCoroTask>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>

using namespace Orvane;

namespace {

// The answer in one write, then the exit: nothing left over is closed by hand.
[[noreturn]] void finish(const QByteArray &output, int status)
{
    // Settings changed by the command are saved before the process ends without its cleanup.
    UserDefaults::finishSaving();
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    std::fflush(stdout);
    std::_Exit(status);
}

QByteArray standardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return input.readAll();
}

// Cancelled by a quit signal: the command's AI request (and any tool it runs) ends.
CancellationToken commandStop()
{
    static const CancellationToken stop;
    return stop; // a copy: copies cancel together
}

QCoro::Task<> aiCommand(QString word)
{
    AICommands::Answer answer;
    std::exception_ptr failure;
    try {
        // The tools' lookup may ask the login shell; it is awaited, not blocked on.
        AICommands::Connection connection{AgentHost::settings(), AIKeyStore::shared(), {}, {},
                                          commandStop()};
        connection.claudeBinary = co_await ClaudeCLI::locate();
        connection.codexBinary = CodexCLI::binary();
        if (word == QStringLiteral("ai-selection")) {
            answer = AICommands::selection(connection);
        } else if (word == QStringLiteral("ai-complete")) {
            const QByteArray input = standardInput();
            answer = co_await AICommands::complete(input, connection);
        } else if (word == QStringLiteral("workflow-ai")) {
            const QByteArray input = standardInput();
            answer = co_await AICommands::workflow(input, connection);
        } else {
            const QByteArray input = standardInput();
            const QString data = Paths::dataDirectory();
            const AgentLog log;
            answer = co_await AICommands::analyzeReviews(input, connection, data, log);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Even a failure no command foresaw ends with an answer.
    if (failure)
        answer = AICommands::unexpected(word, failure);
    // Stopped from outside before it had its answer: the caller reads why, not a cancellation.
    if (QuitSignals::received() != 0 && answer.status != 0)
        answer = AICommands::stopped(word, QuitSignals::describe(QuitSignals::received()));
    finish(answer.output, answer.status);
}

// A quit signal stops the command's request; the command then ends with the error object
// itself. One whose request does not end soon is answered for.
void stopCommand(const QString &word, int signal)
{
    commandStop().cancel();
    QTimer::singleShot(std::chrono::seconds(5), QCoreApplication::instance(), [word, signal] {
        finish(AICommands::stopped(word, QuitSignals::describe(signal)).output, 2);
    });
}

QCoro::Task<> scheduledRun(bool workflowsOnly)
{
    ScheduledRun::Options options = ScheduledRun::standard(workflowsOnly);
    const int status = co_await ScheduledRun::run(std::move(options));
    UserDefaults::finishSaving();
    std::fflush(stdout);
    std::_Exit(status); // the lock and every descriptor end with the process
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    // Whichever way main returns, the settings' saves end before the application goes.
    const struct SavesEnd {
        ~SavesEnd() { UserDefaults::finishSaving(); }
    } savesEnd;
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
        || word == QStringLiteral("workflow-ai") || word == QStringLiteral("analyze-reviews")) {
        QTimer::singleShot(0, &app, [word] { aiCommand(word); });
        QuitSignals::install([word](int signal) { stopCommand(word, signal); });
        // The command's own end exits from inside the loop, a stopped one too.
        finish({}, app.exec());
    }

    // No argument, "workflows" or any other word.
    const bool workflowsOnly = word == QStringLiteral("workflows");
    QTimer::singleShot(0, &app, [workflowsOnly] { scheduledRun(workflowsOnly); });
    // Stopped from outside (a log-out, the service manager), the run ends as a quit: the
    // settings it changed are saved and the engine it started is stopped.
    QuitSignals::install();
    finish({}, app.exec());
}
