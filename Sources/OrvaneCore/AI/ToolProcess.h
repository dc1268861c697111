#pragma once

#include "Support/OrvaneError.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Orvane {

// A tool's executable could not be started; the description names it and the reason.
class ProcessLaunchError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// What every child process of the command-line tools (Claude Code, Codex) shares: an explicit
// environment built from ours with secrets taken out, a process group of its own, and a stop
// that reaches the whole group and ends in a kill when the polite request is ignored.
namespace ToolProcess {

// How long a stopped tool may take to exit before its process group is killed.
inline constexpr int stopGraceMs = 3000;

// The variables that would point a tool at keys, tokens or endpoints other than the user's own
// signed-in account.
const QStringList &accountVariables();
// Variables no tool ever receives: the approval capability and the integrations' credentials.
bool isCredentialVariable(const QString &name);

// The tool's PATH: the folder of the executable, then the usual install folders.
QString searchPath(const QString &executable, const QString &home);

// `base` without the credential variables (and, with `accountOnly`, without the account
// variables), with PATH set to `searchPath` and HOME to `home`.
QProcessEnvironment environment(const QProcessEnvironment &base, const QString &executable,
                                bool accountOnly, const QString &home);
// The same over this program's own environment and home folder.
QProcessEnvironment environment(const QString &executable, bool accountOnly);

// The data directory's "chat/workspace", the working folder of every tool run; created when
// missing (a failure is left for the launch to report).
QString workspace();

// Makes the child lead a process group of its own when it starts.
void useOwnProcessGroup(QProcess &process);
// Sends the whole group a terminate request, kills what is left of it when the child has not
// exited after `stopGraceMs`, and sweeps remaining members when it exits. Does nothing for a
// process that is not running; a second call does not restart the grace period.
void stopGroup(QProcess *process);

// Holds a process until the event loop deletes it, so one can be released inside its own
// signals.
struct LaterDeleter {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};
using Handle = std::unique_ptr<QProcess, LaterDeleter>;

// Starts the process; throws ProcessLaunchError naming the executable when it does not run.
void start(QProcess &process);
// Sends the group a terminate request when the application quits, so no tool outlives it.
void stopOnQuit(QProcess *process);

// Whether the path names an executable regular file.
bool isExecutableFile(const QString &path);

} // namespace ToolProcess

} // namespace Orvane
