#pragma once

#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane {

// Runs the Claude Code command-line tool that the user installed and signed in to, one chat turn
// per run, handing each JSON line it prints to the caller; also finds the tool and writes the
// MCP configuration that points it at the agent's MCP server. `runProcess` is the child-process
// runner the Codex runner shares.
//
//     ClaudeCLI runner;                   // keep it while the run may need stopping
//     runner.run(*ClaudeCLI::binary(), prompt, session, config, system, model,
//                [](const JSONValue &line) { ... }, [](int status, QString tail) { ... });
//
// Callbacks arrive on the thread that called `run`, through its event loop: every complete JSON
// line of standard output in order, then once `onExit`, 0.2 s after the process ended, with its
// status and the last three lines of its error output (redacted). A runner that is destroyed
// stops its process; `onExit` still arrives.
class ClaudeCLI final {
public:
    using LineHandler = std::function<void(const JSONValue &)>;
    using ExitHandler = std::function<void(int status, const QString &errorText)>;

    // How long the login shell may take to name the tool.
    static constexpr int loginShellTimeoutMs = 5000;

    ClaudeCLI() = default;
    ~ClaudeCLI();
    ClaudeCLI(const ClaudeCLI &) = delete;
    ClaudeCLI &operator=(const ClaudeCLI &) = delete;

    // The installed tool, looked up once per process: the usual install folders, PATH, then the
    // user's login shell. The shell runs on a worker thread with a time-out; until it has
    // answered, a call on the application's main thread answers none instead of waiting, and a
    // call on any other thread waits for it.
    static std::optional<QString> binary();
    // Whether `binary` has its final answer (the login-shell lookup, if needed, has ended).
    static bool lookupFinished();
    // `binary` without blocking any thread: waits for the login-shell lookup if it runs.
    static QCoro::Task<std::optional<QString>> locate();

    // The first executable among the install folders under `home`, then the PATH entries.
    static std::optional<QString> search(const QString &home, const QStringList &pathEntries);
    // Asks `shell -lc "command -v claude"`; none unless it prints an absolute executable path
    // within the time-out. Blocks its caller.
    static std::optional<QString> loginShellLookup(const QString &shell,
                                                   const QProcessEnvironment &env, int timeoutMs);
    // $SHELL when it names an executable, else the account's shell, else /bin/sh.
    static QString userShell();

    static QString serverName() { return QStringLiteral("orvane"); }
    // {"mcpServers": {"orvane": {"command": helper, "args": ["mcp"(, "--app-id", id)]}}}.
    static JSONValue mcpConfiguration(const QString &helper,
                                      std::optional<std::int64_t> workspaceAppID);
    // Writes the configuration for the agent beside this program to "chat/mcp.json" of the app's
    // workspace folder (the data directory without an app) and answers its path. Throws
    // EngineLocator::LocateError("OrvaneAgent") without an agent, or the write failure.
    static QString writeMCPConfig(std::optional<std::int64_t> workspaceAppID);
    static QString writeMCPConfig(const QString &helper,
                                  std::optional<std::int64_t> workspaceAppID);

    // The command line of one chat turn; the prompt comes last, after "--", so it can never be
    // read as an option.
    static QStringList arguments(const QString &prompt, const std::optional<QString> &resume,
                                 const QString &mcpConfig, const QString &systemPrompt,
                                 const QString &model);

    // Throws ProcessLaunchError when the tool cannot be started; then no callback follows.
    void run(const QString &binary, const QString &prompt, const std::optional<QString> &resume,
             const QString &mcpConfig, const QString &systemPrompt, const QString &model,
             LineHandler onLine, ExitHandler onExit);
    // Starts the tool in the shared working folder with the tools' environment (`accountOnly`
    // also removes the variables that would take it off the user's account). Throws
    // ProcessLaunchError.
    void runProcess(const QString &binary, const QStringList &arguments, bool accountOnly,
                    LineHandler onLine, ExitHandler onExit);
    // Stops the running process and its process group (killed if it ignores the request) and
    // forgets it. Harmless when idle.
    void stop();

    QProcess *process() const { return m_process.data(); }

private:
    QPointer<QProcess> m_process;
};

} // namespace Orvane
