#pragma once

#include "Support/ChildProcess.h"
#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane {

// Runs the Claude Code command-line tool the user installed and signed in to, one chat turn per
// run, handing each JSON line it prints to the caller; finds the tool, writes the MCP
// configuration that points it at the agent, and holds what every tool run shares (its
// environment and working folder), for the Codex runner too. A run's callbacks come from the
// calling thread's event loop: each JSON line in order, then onExit once, 0.2 s after the end,
// with the status and the redacted error tail; destroying the runner stops the run.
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
    // within the time-out, after which its process group is killed. Blocks its caller, so it
    // runs on a worker thread.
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

    // The tool a child process is started for: each gets its own configuration variable only.
    enum class Tool { ClaudeCode, Codex };

    // Of `base`, only what a tool needs to run and sign in to the user's own account: PATH,
    // HOME, SHELL, the account name, locale, terminal, temporary and XDG folders, proxies and
    // certificate files, the agent's own data and engine location (the tool starts the agent
    // as its MCP server), and `tool`'s configuration folder. No provider's key, token or
    // endpoint and no integration credential ever passes.
    static QProcessEnvironment allowedEnvironment(const QProcessEnvironment &base, Tool tool);
    // A tool's PATH: the folder of the executable, then the usual install folders.
    static QString searchPath(const QString &executable, const QString &home);
    // `allowedEnvironment` with PATH set to `searchPath` and HOME to `home`.
    static QProcessEnvironment toolEnvironment(const QProcessEnvironment &base, Tool tool,
                                               const QString &executable, const QString &home);
    // The same over this program's own environment and home folder.
    static QProcessEnvironment toolEnvironment(Tool tool, const QString &executable);
    // The data directory's "chat/workspace", the working folder of every tool run; created when
    // missing (a failure is left for the launch to report).
    static QString workspace();

    // The task ends once the tool runs, or throws ProcessLaunchError; then no callback follows.
    QCoro::Task<> run(const QString &binary, const QString &prompt,
                      const std::optional<QString> &resume, const QString &mcpConfig,
                      const QString &systemPrompt, const QString &model, LineHandler onLine,
                      ExitHandler onExit);
    // Starts the tool in the shared working folder with `tool`'s environment; the task ends as
    // run()'s does.
    QCoro::Task<> runProcess(const QString &binary, const QStringList &arguments, Tool tool,
                             LineHandler onLine, ExitHandler onExit);
    // Stops the running process and its process group and forgets it. Harmless when idle.
    void stop();

    // The process of the last run; none when idle, stopped, or when it could not start.
    ChildProcess *process() const;

private:
    QPointer<ChildProcess> m_process;
};

} // namespace Orvane
