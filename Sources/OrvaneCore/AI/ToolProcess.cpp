/*
 * Prepares, starts and stops the command-line tools that run as child processes. A caller gives
 * the process a filtered environment and calls useOwnProcessGroup before start, because the
 * stopping code signals a whole group by the child's pid and that works only when the child leads
 * its own group. stopGroup and stopOnQuit then act on the running process. The fact that a stop is
 * under way is kept as a property on the QProcess itself, not in this namespace.
 */
#include "AI/ToolProcess.h"

#include "Storage/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace Orvane::ToolProcess {

namespace {

const char *const stoppingProperty = "orvane.toolProcess.stopping";

void signalGroup(qint64 pid, int signal)
{
    // A negative pid addresses the process group. Zero must be kept out: processId() gives 0 for a
    // process that is not running, and kill(0, ...) would signal this program's own group.
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}

} // namespace

const QStringList &accountVariables()
{
    static const QStringList names = {
        "ANTHROPIC_API_KEY",       "ANTHROPIC_AUTH_TOKEN",   "ANTHROPIC_BASE_URL",
        "CLAUDE_CODE_USE_BEDROCK", "CLAUDE_CODE_USE_VERTEX", "CLAUDE_CODE_USE_FOUNDRY",
        "CLAUDE_CODE_OAUTH_TOKEN", "OPENAI_API_KEY",         "CODEX_API_KEY",
        "OPENAI_BASE_URL",
    };
    return names;
}

bool isCredentialVariable(const QString &name)
{
    static const QStringList prefixes = {"ASO_ASC_", "ASO_APPLE_ADS_", "ASO_REVENUECAT_",
                                         "ASO_SUPERWALL_"};
    if (name == QLatin1String("ASO_APPROVAL_CAPABILITY"))
        return true;
    for (const QString &prefix : prefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

QString searchPath(const QString &executable, const QString &home)
{
    // For "/opt/x/tool" and home "/home/u" the result starts
    // "/opt/x:/home/u/.local/bin:/opt/homebrew/bin", so programs beside the executable are found
    // first.
    return QStringList{QFileInfo(executable).absolutePath(), home + QStringLiteral("/.local/bin"),
                       QStringLiteral("/opt/homebrew/bin"),  QStringLiteral("/usr/local/bin"),
                       QStringLiteral("/usr/bin"),           QStringLiteral("/bin"),
                       QStringLiteral("/usr/sbin"),          QStringLiteral("/sbin")}
        .join(QLatin1Char(':'));
}

QProcessEnvironment environment(const QProcessEnvironment &base, const QString &executable,
                                bool accountOnly, const QString &home)
{
    QProcessEnvironment env;
    for (const QString &name : base.keys()) {
        if (isCredentialVariable(name) || (accountOnly && accountVariables().contains(name)))
            continue;
        env.insert(name, base.value(name));
    }
    // Set after the copy, so these values replace any PATH and HOME taken from `base`.
    env.insert(QStringLiteral("PATH"), searchPath(executable, home));
    env.insert(QStringLiteral("HOME"), home);
    return env;
}

QProcessEnvironment environment(const QString &executable, bool accountOnly)
{
    return environment(QProcessEnvironment::systemEnvironment(), executable, accountOnly,
                       QDir::homePath());
}

QString workspace()
{
    const QString folder = Paths::dataDirectory() + QStringLiteral("/chat/workspace");
    QDir().mkpath(folder);
    return folder;
}

void useOwnProcessGroup(QProcess &process)
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void stopGroup(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    if (process->property(stoppingProperty).toBool())
        return;
    // Marks the stop before any signal is sent; without it a second call would add another timer
    // and another finished handler.
    process->setProperty(stoppingProperty, true);
    // Taken now because processId() is 0 once the child has exited, and the finished handler below
    // still needs the group id.
    const qint64 pid = process->processId();
    signalGroup(pid, SIGTERM);
    QTimer::singleShot(stopGraceMs, process, [process, pid] {
        if (process->state() != QProcess::NotRunning)
            signalGroup(pid, SIGKILL);
    });
    // Children the tool started may outlive it; the group id stays theirs until they are gone.
    QObject::connect(process, &QProcess::finished, process, [pid] { signalGroup(pid, SIGKILL); });
}

void start(QProcess &process)
{
    process.start();
    // -1 waits without a time limit, until the child has started or the start has failed.
    if (!process.waitForStarted(-1))
        throw ProcessLaunchError(
            QStringLiteral("Couldn't start %1: %2")
                .arg(QFileInfo(process.program()).fileName(), process.errorString()));
}

void stopOnQuit(QProcess *process)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, process, [process] {
            // State and pid are read at quit time, so this may be connected before the process is
            // started.
            if (process->state() != QProcess::NotRunning)
                signalGroup(process->processId(), SIGTERM);
        });
}

bool isExecutableFile(const QString &path)
{
    // Folders usually carry the execute bit too, so isFile() is needed to keep them out.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace Orvane::ToolProcess
