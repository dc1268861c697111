/*
 * Finds the claude command-line tool and runs it, or another supported tool, as a child process
 * whose JSON output lines go to a callback. The search happens once per process and its result is
 * shared between threads under a mutex: known folders are tried at once, then the login shell on a
 * worker thread. A chat run first needs the file from writeMCPConfig, whose path is passed in the
 * arguments. runProcess then starts a child with a filtered environment that deletes itself, while
 * the runner only remembers it so that it can be stopped.
 */
#include "AI/ClaudeCLI.h"

#include "Secrets/Redactor.h"
#include "Engine/EngineLocator.h"
#include "Storage/AppWorkspace.h"
#include "Storage/Paths.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace Orvane {

namespace {

// The one lookup of the process: the folders at once, the login shell on a worker thread.
struct Lookup {
    // Guards state and result; both are read and written only while it is held.
    std::mutex mutex;
    std::condition_variable finished;
    // Moves forward only, so a tool installed after the search has finished is not noticed by this
    // process.
    enum class State { NotStarted, Running, Done } state = State::NotStarted;
    std::optional<QString> result;
};

Lookup &lookup()
{
    static Lookup *const shared = new Lookup; // outlives the worker at exit
    return *shared;
}

bool onMainThread()
{
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application object the answer is false, so binary() then waits for the result.
    return application && QThread::currentThread() == application->thread();
}

QStringList pathEntries(const QProcessEnvironment &env)
{
    // Empty entries are dropped: "/usr/bin::/bin" gives two folders. A shell would read the empty
    // one as the current folder.
    return env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// Starts the lookup when nobody has; answers whether it is finished.
bool startLookup()
{
    Lookup &state = lookup();
    // Held during the folder search too, so that two callers cannot both find NotStarted and
    // search twice.
    std::unique_lock lock(state.mutex);
    if (state.state == Lookup::State::Done)
        return true;
    if (state.state == Lookup::State::Running)
        return false;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    if (std::optional<QString> found = ClaudeCLI::search(QDir::homePath(), pathEntries(system))) {
        state.result = found;
        state.state = Lookup::State::Done;
        return true;
    }
    // Set before the lock is released; otherwise a second caller could start another worker.
    state.state = Lookup::State::Running;
    lock.unlock();

    // The user's own PATH: the login shell's profile builds on it.
    const QProcessEnvironment env =
        ClaudeCLI::allowedEnvironment(system, ClaudeCLI::Tool::ClaudeCode);
    const QString shell = ClaudeCLI::userShell();
    QThreadPool::globalInstance()->start([shell, env] {
        std::optional<QString> found =
            ClaudeCLI::loginShellLookup(shell, env, ClaudeCLI::loginShellTimeoutMs);
        Lookup &state = lookup();
        {
            // This scope ends before notify_all, so a woken waiter can take the mutex at once.
            std::lock_guard guard(state.mutex);
            state.result = std::move(found);
            state.state = Lookup::State::Done;
        }
        state.finished.notify_all();
    });
    return false;
}

std::optional<QString> knownResult(bool wait)
{
    Lookup &state = lookup();
    std::unique_lock lock(state.mutex);
    // Waiting is only valid after startLookup has run, since nothing else moves the state to Done.
    // The wait releases the mutex, which lets the worker store its result.
    if (wait)
        state.finished.wait(lock, [&state] { return state.state == Lookup::State::Done; });
    // None means either not finished or not found; lookupFinished tells the two apart.
    if (state.state != Lookup::State::Done)
        return std::nullopt;
    return state.result;
}

// Keys in order and four-space indents, as the tool's own files are laid out.
QByteArray prettySortedJSON(const JSONValue &value)
{
    return value.serialize({.indent = 4, .keySeparator = ": "}) + '\n';
}

} // namespace

ClaudeCLI::~ClaudeCLI()
{
    // A runner that goes away stops its process, but the process object lives on until its own
    // exit handling deletes it.
    stop();
}

std::optional<QString> ClaudeCLI::binary()
{
    if (startLookup())
        return knownResult(false);
    // The main thread does not block on the login shell and gets none for now; any other thread
    // waits for the answer.
    return knownResult(!onMainThread());
}

bool ClaudeCLI::lookupFinished()
{
    Lookup &state = lookup();
    std::lock_guard guard(state.mutex);
    return state.state == Lookup::State::Done;
}

QCoro::Task<std::optional<QString>> ClaudeCLI::locate()
{
    // Starts the lookup on the first pass and then checks every 50 ms, suspending in between so
    // that the event loop keeps running.
    while (!startLookup())
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    co_return knownResult(false);
}

std::optional<QString> ClaudeCLI::search(const QString &home, const QStringList &pathEntries)
{
    // The order is the priority: these known places win over anything on PATH.
    QStringList candidates = {
        home + QStringLiteral("/.local/bin/claude"),
        home + QStringLiteral("/.claude/local/claude"),
        QStringLiteral("/opt/homebrew/bin/claude"),
        QStringLiteral("/usr/local/bin/claude"),
        home + QStringLiteral("/.npm-global/bin/claude"),
        home + QStringLiteral("/.bun/bin/claude"),
        home + QStringLiteral("/.volta/bin/claude"),
    };
    for (const QString &folder : pathEntries)
        candidates.append(folder + QStringLiteral("/claude"));
    for (const QString &candidate : candidates) {
        // Skips relative PATH entries such as ".", whose meaning depends on the current folder.
        if (QDir::isAbsolutePath(candidate) && ChildProcess::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> ClaudeCLI::loginShellLookup(const QString &shell,
                                                   const QProcessEnvironment &env, int timeoutMs)
{
    ChildProcess process;
    // -l makes the shell read the user's profile, which may extend PATH, and command -v prints
    // where it finds the name.
    process.setProgram(shell, {QStringLiteral("-lc"), QStringLiteral("command -v claude")});
    process.setEnvironment(env);
    process.setCapture(ChildProcess::Capture::Whole);
    const ChildProcess::Exit exit = process.runToCompletion(timeoutMs);
    if (exit.outcome == ChildProcess::Outcome::FailedToStart || exit.timedOut)
        return std::nullopt;
    const QString path = QString::fromUtf8(exit.standardOutput).trimmed();
    // For an alias or a function, command -v prints something other than a path, and a profile may
    // print text of its own first. Neither starts with "/", so both count as not found.
    if (!path.startsWith(QLatin1Char('/')) || !ChildProcess::isExecutableFile(path))
        return std::nullopt;
    return path;
}

QString ClaudeCLI::userShell()
{
    const QString shell = qEnvironmentVariable("SHELL");
    if (QDir::isAbsolutePath(shell) && ChildProcess::isExecutableFile(shell))
        return shell;
    // The account's entry in the user database is the second choice, for when SHELL is unset or
    // does not name an executable.
    if (const passwd *account = ::getpwuid(::getuid())) {
        const QString own = QString::fromLocal8Bit(account->pw_shell);
        if (QDir::isAbsolutePath(own) && ChildProcess::isExecutableFile(own))
            return own;
    }
    return QStringLiteral("/bin/sh");
}

JSONValue ClaudeCLI::mcpConfiguration(const QString &helper,
                                      std::optional<std::int64_t> workspaceAppID)
{
    // App id 42 gives the arguments mcp, --app-id, 42. The number is passed as text because these
    // become command-line arguments.
    JSONValue::Array args = {JSONValue(QStringLiteral("mcp"))};
    if (workspaceAppID) {
        args.push_back(QStringLiteral("--app-id"));
        args.push_back(QString::number(*workspaceAppID));
    }
    return JSONValue::object({
        {QStringLiteral("mcpServers"),
         JSONValue::object({
             {serverName(), JSONValue::object({
                                {QStringLiteral("command"), helper},
                                {QStringLiteral("args"), JSONValue(std::move(args))},
                            })},
         })},
    });
}

QString ClaudeCLI::writeMCPConfig(std::optional<std::int64_t> workspaceAppID)
{
    const std::optional<QString> helper = EngineLocator::agentHelper();
    if (!helper)
        throw EngineLocator::LocateError(QStringLiteral("OrvaneAgent"));
    return writeMCPConfig(*helper, workspaceAppID);
}

QString ClaudeCLI::writeMCPConfig(const QString &helper, std::optional<std::int64_t> workspaceAppID)
{
    // Each app id gets a file in its own folder, so chats about two apps do not overwrite each
    // other's configuration.
    const QString base = workspaceAppID ? AppWorkspace(*workspaceAppID, Paths::dataDirectory(),
                                                       AppWorkspace::standardDefaultsPrefix())
                                              .directory()
                                        : Paths::dataDirectory();
    const QString folder = base + QStringLiteral("/chat");
    if (!QDir().mkpath(folder))
        throw OrvaneError(QStringLiteral("Couldn't create the folder %1.").arg(folder));
    const QString path = folder + QStringLiteral("/mcp.json");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader sees the
    // old or the new content and never half of it. When a step fails, the previous file stays.
    QSaveFile file(path);
    const QByteArray bytes = prettySortedJSON(mcpConfiguration(helper, workspaceAppID));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OrvaneError(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
    return path;
}

QStringList ClaudeCLI::arguments(const QString &prompt, const std::optional<QString> &resume,
                                 const QString &mcpConfig, const QString &systemPrompt,
                                 const QString &model)
{
    // Each option and value is an entry of its own, so spaces in the system prompt need no
    // quoting. The allowed tools are named after serverName(), the same name mcpConfiguration
    // registers the server under; the two must agree.
    QStringList args = {
        QStringLiteral("-p"),
        QStringLiteral("--model"),
        model,
        QStringLiteral("--output-format"),
        QStringLiteral("stream-json"),
        QStringLiteral("--verbose"),
        QStringLiteral("--include-partial-messages"),
        QStringLiteral("--mcp-config"),
        mcpConfig,
        QStringLiteral("--strict-mcp-config"),
        QStringLiteral("--tools"),
        QString(),
        QStringLiteral("--allowedTools"),
        QStringLiteral("mcp__") + serverName(),
        QStringLiteral("--setting-sources"),
        QString(),
        QStringLiteral("--system-prompt"),
        systemPrompt,
    };
    if (resume)
        args << QStringLiteral("--resume") << *resume;
    // Must stay last: "--" ends the options, so a prompt such as "-5% installs, why?" is taken as
    // text and not as an option.
    args << QStringLiteral("--") << prompt;
    return args;
}

QCoro::Task<> ClaudeCLI::run(const QString &binary, const QString &prompt,
                             const std::optional<QString> &resume, const QString &mcpConfig,
                             const QString &systemPrompt, const QString &model, LineHandler onLine,
                             ExitHandler onExit)
{
    return runProcess(binary, arguments(prompt, resume, mcpConfig, systemPrompt, model),
                      Tool::ClaudeCode, std::move(onLine), std::move(onExit));
}

QCoro::Task<> ClaudeCLI::runProcess(const QString &binary, const QStringList &arguments, Tool tool,
                                    LineHandler onLine, ExitHandler onExit)
{
    // Owns itself: it goes once onExit has run, whether or not the runner is still there.
    auto *process = new ChildProcess;
    process->setProgram(binary, arguments);
    process->setWorkingDirectory(workspace());
    process->setEnvironment(toolEnvironment(tool, binary));
    // With its input closed, the tool cannot sit waiting for something to be typed.
    process->setInput(ChildProcess::Input::Closed);

    // Connected before start() so that no early line is lost. The process is the context object,
    // not the runner, so both handlers can still run after the runner is gone and must not depend
    // on it.
    QObject::connect(process, &ChildProcess::outputLine, process,
                     [onLine = std::move(onLine)](const QByteArray &line) {
                         std::optional<JSONValue> value;
                         try {
                             value = JSONValue::parse(line);
                         } catch (const JSONParseError &) {
                             return; // not an event line
                         }
                         if (onLine)
                             onLine(*value);
                     });
    QObject::connect(process, &ChildProcess::done, process,
                     [process, onExit = std::move(onExit)](const ChildProcess::Exit &exit) {
                         // onExit is not called for a process that never ran. deleteLater is used
                         // because this code runs inside the process's own signal.
                         if (exit.outcome == ChildProcess::Outcome::FailedToStart) {
                             process->deleteLater();
                             return;
                         }
                         // The error tail is read 200 ms after the exit and not at the signal, so
                         // text that arrives in between can still be included. The status is
                         // copied because the exit record is only borrowed for this call. The text
                         // is redacted before it is handed on.
                         QTimer::singleShot(200, process, [process, onExit, status = exit.status()] {
                             if (onExit)
                                 onExit(status, Redactor::redact(process->errorTail().text()));
                             process->deleteLater();
                         });
                     });
    process->start();
    // Remembers the latest run only; that is the one process() and stop() refer to.
    m_process = process;
    return process->started();
}

ChildProcess *ClaudeCLI::process() const
{
    // A process that failed to start can exist for a moment before it is deleted; it is reported
    // as none.
    if (!m_process || (m_process->isFinished() &&
                       m_process->exit().outcome == ChildProcess::Outcome::FailedToStart))
        return nullptr;
    return m_process.data();
}

void ClaudeCLI::stop()
{
    if (m_process)
        m_process->stop();
    // Cleared at once, so process() gives none from here on even though the child may still be
    // shutting down.
    m_process.clear();
}

QProcessEnvironment ClaudeCLI::allowedEnvironment(const QProcessEnvironment &base, Tool tool)
{
    // Built from scratch, like every engine's environment: a variable passes only by name.
    static const QStringList names = {
        "PATH",
        "HOME",
        "SHELL",
        "USER",
        "LOGNAME",
        "LANG",
        "LANGUAGE",
        "TERM",
        "TMPDIR",
        "http_proxy",
        "HTTP_PROXY",
        "https_proxy",
        "HTTPS_PROXY",
        "no_proxy",
        "NO_PROXY",
        "all_proxy",
        "ALL_PROXY",
        "SSL_CERT_FILE",
        "SSL_CERT_DIR",
        "NODE_EXTRA_CA_CERTS",
        // Where the agent, started by the tool as its MCP server, finds the same data and engine.
        "ORVANE_DATA_DIR",
        "ORVANE_REPO",
        "ORVANE_NODE",
        "ASO_STORE_FIXTURES",
    };
    static const QStringList prefixes = {"LC_", "XDG_"};
    // Each tool receives only its own configuration folder: CODEX_HOME is not passed to Claude
    // Code, nor CLAUDE_CONFIG_DIR to the other tool.
    const QString own = tool == Tool::ClaudeCode ? QStringLiteral("CLAUDE_CONFIG_DIR")
                                                 : QStringLiteral("CODEX_HOME");
    QProcessEnvironment env;
    for (const QString &name : base.keys()) {
        bool allowed = name == own || names.contains(name);
        // LC_ALL passes through its prefix, while a variable called API_KEY matches neither list
        // and is left out.
        for (const QString &prefix : prefixes)
            allowed = allowed || name.startsWith(prefix);
        if (allowed)
            env.insert(name, base.value(name));
    }
    return env;
}

QString ClaudeCLI::searchPath(const QString &executable, const QString &home)
{
    // The tool's own folder comes first, so programs installed beside it, such as its script
    // interpreter, are found before others of the same name. For /opt/x/bin/claude the path begins
    // with /opt/x/bin.
    return QStringList{QFileInfo(executable).absolutePath(), home + QStringLiteral("/.local/bin"),
                       QStringLiteral("/opt/homebrew/bin"),  QStringLiteral("/usr/local/bin"),
                       QStringLiteral("/usr/bin"),           QStringLiteral("/bin"),
                       QStringLiteral("/usr/sbin"),          QStringLiteral("/sbin")}
        .join(QLatin1Char(':'));
}

QProcessEnvironment ClaudeCLI::toolEnvironment(const QProcessEnvironment &base, Tool tool,
                                               const QString &executable, const QString &home)
{
    QProcessEnvironment env = allowedEnvironment(base, tool);
    // Comes after the filtering because the filter lets the inherited PATH through; this replaces
    // it with the fixed list.
    env.insert(QStringLiteral("PATH"), searchPath(executable, home));
    env.insert(QStringLiteral("HOME"), home);
    return env;
}

QProcessEnvironment ClaudeCLI::toolEnvironment(Tool tool, const QString &executable)
{
    return toolEnvironment(QProcessEnvironment::systemEnvironment(), tool, executable,
                           QDir::homePath());
}

QString ClaudeCLI::workspace()
{
    const QString folder = Paths::dataDirectory() + QStringLiteral("/chat/workspace");
    // The folder serves as the child's working directory, so it is created on demand; mkpath also
    // succeeds when it already exists.
    QDir().mkpath(folder);
    return folder;
}

} // namespace Orvane
