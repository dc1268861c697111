#include "AI/ClaudeCLI.h"

#include "Secrets/Redactor.h"
#include "AI/ToolProcess.h"
#include "Engine/EngineLocator.h"
#include "Support/LineBuffer.h"
#include "Support/StderrTail.h"
#include "Storage/AppWorkspace.h"
#include "Storage/Paths.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace Orvane {

namespace {

// The one lookup of the process: the folders at once, the login shell on a worker thread.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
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
    return application && QThread::currentThread() == application->thread();
}

QStringList pathEntries(const QProcessEnvironment &env)
{
    return env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// Starts the lookup when nobody has; answers whether it is finished.
bool startLookup()
{
    Lookup &state = lookup();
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
    state.state = Lookup::State::Running;
    lock.unlock();

    QProcessEnvironment env;
    for (const QString &name : system.keys()) {
        if (!ToolProcess::isCredentialVariable(name))
            env.insert(name, system.value(name));
    }
    const QString shell = ClaudeCLI::userShell();
    QThreadPool::globalInstance()->start([shell, env] {
        std::optional<QString> found =
            ClaudeCLI::loginShellLookup(shell, env, ClaudeCLI::loginShellTimeoutMs);
        Lookup &state = lookup();
        {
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
    if (wait)
        state.finished.wait(lock, [&state] { return state.state == Lookup::State::Done; });
    if (state.state != Lookup::State::Done)
        return std::nullopt;
    return state.result;
}

QByteArray prettySortedJSON(const JSONValue &value)
{
    // QJsonObject keeps its keys sorted.
    return QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Indented);
}

} // namespace

ClaudeCLI::~ClaudeCLI()
{
    stop();
}

std::optional<QString> ClaudeCLI::binary()
{
    if (startLookup())
        return knownResult(false);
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
    while (!startLookup())
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    co_return knownResult(false);
}

std::optional<QString> ClaudeCLI::search(const QString &home, const QStringList &pathEntries)
{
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
        if (QDir::isAbsolutePath(candidate) && ToolProcess::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> ClaudeCLI::loginShellLookup(const QString &shell,
                                                   const QProcessEnvironment &env, int timeoutMs)
{
    QProcess process;
    process.setProgram(shell);
    process.setArguments({QStringLiteral("-lc"), QStringLiteral("command -v claude")});
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    ToolProcess::useOwnProcessGroup(process);
    process.start();
    if (!process.waitForStarted(timeoutMs))
        return std::nullopt;
    // Both pipes are drained while waiting, so a noisy profile cannot stall the shell.
    if (!process.waitForFinished(timeoutMs)) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(1000);
        return std::nullopt;
    }
    const QString path = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    process.readAllStandardError();
    if (!path.startsWith(QLatin1Char('/')) || !ToolProcess::isExecutableFile(path))
        return std::nullopt;
    return path;
}

QString ClaudeCLI::userShell()
{
    const QString shell = qEnvironmentVariable("SHELL");
    if (QDir::isAbsolutePath(shell) && ToolProcess::isExecutableFile(shell))
        return shell;
    if (const passwd *account = ::getpwuid(::getuid())) {
        const QString own = QString::fromLocal8Bit(account->pw_shell);
        if (QDir::isAbsolutePath(own) && ToolProcess::isExecutableFile(own))
            return own;
    }
    return QStringLiteral("/bin/sh");
}

JSONValue ClaudeCLI::mcpConfiguration(const QString &helper,
                                      std::optional<std::int64_t> workspaceAppID)
{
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
    const QString base = workspaceAppID ? AppWorkspace(*workspaceAppID, Paths::dataDirectory(),
                                                       AppWorkspace::standardDefaultsPrefix())
                                              .directory()
                                        : Paths::dataDirectory();
    const QString folder = base + QStringLiteral("/chat");
    if (!QDir().mkpath(folder))
        throw OrvaneError(QStringLiteral("Couldn't create the folder %1.").arg(folder));
    const QString path = folder + QStringLiteral("/mcp.json");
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
    args << QStringLiteral("--") << prompt;
    return args;
}

void ClaudeCLI::run(const QString &binary, const QString &prompt,
                    const std::optional<QString> &resume, const QString &mcpConfig,
                    const QString &systemPrompt, const QString &model, LineHandler onLine,
                    ExitHandler onExit)
{
    runProcess(binary, arguments(prompt, resume, mcpConfig, systemPrompt, model), true,
               std::move(onLine), std::move(onExit));
}

void ClaudeCLI::runProcess(const QString &binary, const QStringList &arguments, bool accountOnly,
                           LineHandler onLine, ExitHandler onExit)
{
    ToolProcess::Handle process(new QProcess);
    process->setProgram(binary);
    process->setArguments(arguments);
    process->setWorkingDirectory(ToolProcess::workspace());
    process->setProcessEnvironment(ToolProcess::environment(binary, accountOnly));
    process->setStandardInputFile(QProcess::nullDevice());
    ToolProcess::useOwnProcessGroup(*process);

    // Shared by the handlers; the process object owns them and goes once onExit has run.
    auto lines = std::make_shared<LineBuffer>();
    auto tail = std::make_shared<StderrTail>();
    QProcess *const child = process.get();
    QObject::connect(child, &QProcess::readyReadStandardOutput, child,
                     [child, lines, onLine = std::move(onLine)] {
                         for (const QByteArray &line :
                              lines->append(child->readAllStandardOutput())) {
                             std::optional<JSONValue> value;
                             try {
                                 value = JSONValue::parse(line);
                             } catch (const JSONParseError &) {
                                 continue; // not an event line
                             }
                             if (onLine)
                                 onLine(*value);
                         }
                     });
    QObject::connect(child, &QProcess::readyReadStandardError, child,
                     [child, tail] { tail->append(child->readAllStandardError()); });
    QObject::connect(child, &QProcess::finished, child,
                     [child, tail, onExit = std::move(onExit)](int status) {
                         QTimer::singleShot(200, child, [child, tail, onExit, status] {
                             if (onExit)
                                 onExit(status, Redactor::redact(tail->text()));
                             child->deleteLater();
                         });
                     });

    ToolProcess::start(*process);
    ToolProcess::stopOnQuit(child);
    m_process = process.release();
}

void ClaudeCLI::stop()
{
    ToolProcess::stopGroup(m_process.data());
    m_process.clear();
}

} // namespace Orvane
