#pragma once

#include "Engine/EngineLocator.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QTimer;

namespace Orvane::Testing {

// --- The application and its event loop -------------------------------------------------------

// The process's one application. Every test program's main makes it before the first test (the
// widget programs make a QApplication); this gives it, or makes a QCoreApplication if none exists.
QCoreApplication &coreApplication();

// Aborts the test program with a message when it is not destroyed within `seconds`: a
// coroutine that never finishes must not hang the whole run.
class Watchdog {
public:
    explicit Watchdog(double seconds);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    QTimer *m_timer;
};

namespace Detail {

template <typename T>
struct AwaitState {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    QEventLoop loop;
    bool done = false;
};

template <typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, AwaitState<T> *state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value = true;
        } else {
            state->value.emplace(co_await task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

} // namespace Detail

// Runs the event loop until the task has finished and gives its result or rethrows its error
// (QCoro::waitFor never returns when the task throws).
template <typename T>
T await(QCoro::Task<T> &&task, double seconds = 60)
{
    Watchdog watchdog(seconds);
    Detail::AwaitState<T> state;
    Detail::awaitInto(std::move(task), &state);
    if (!state.done)
        state.loop.exec();
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.value);
}

// As await() for a task, for the end a store action hands back.
template <typename T>
T await(Completion<T> completion, double seconds = 60)
{
    return await([](Completion<T> done) -> QCoro::Task<T> {
        if constexpr (std::is_void_v<T>)
            co_await done;
        else
            co_return co_await done;
    }(std::move(completion)), seconds);
}

// Spins the event loop until `done` holds; false when `milliseconds` pass first. The deadline
// is generous on purpose: it bounds a hang, it does not time the behaviour.
bool waitUntil(const std::function<bool()> &done, int milliseconds = 30000);

// Runs the event loop for a while. Only for letting posted work run before checking that
// something did NOT happen; anything that should happen is waited for with waitUntil.
void spinEventLoop(int milliseconds);

// The error held, as a T; none when there is none or it is of another type.
template <typename T>
std::optional<T> errorAs(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const T &typed) {
        return typed;
    } catch (...) {
    }
    return std::nullopt;
}

// JSON written in a test; a test failure (and null) when it does not parse.
JSONValue json(const QByteArray &text);
inline JSONValue json(const char *text) { return json(QByteArray(text)); }

// --- Files ---------------------------------------------------------------------------------------

// A fresh temporary folder that disappears with the test.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes) const;
    QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

// Writes a file in place, creating its folder, as a plain writer would (a failure fails the
// test).
void writeFile(const QString &path, const QByteArray &bytes);
// The same, then makes it executable by its owner (a script standing in for a program).
void writeExecutable(const QString &path, const QByteArray &bytes);

// Sets a file's modification time: a test sets file times rather than waiting for the clock.
void setModified(const QString &path, const QDateTime &when);

// The lines of a text file without their line breaks, empty ones left out; none when the
// file does not exist (a log a fake writes one line at a time).
QStringList readLines(const QString &path);
// Each line of such a log parsed as JSON (a line that does not parse fails the test).
std::vector<JSONValue> readJSONLines(const QString &path);

// The permission bits (07777) of a file or folder, not following a link; a test failure and 0
// when it cannot be read.
mode_t fileMode(const QString &path);

// Sets the process's umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_previous;
};

// --- Processes -----------------------------------------------------------------------------------

// Whether the process is there and not a zombie (a killed child nobody has reaped yet is gone
// for every purpose of a test).
bool processRunning(pid_t pid);
// Whether the process is there at all, a zombie included (it has not been reaped).
bool processExists(pid_t pid);
// Whether the process holds a descriptor on the file (one waiting for the file's lock does).
bool holdsOpen(pid_t pid, const QString &path);
// The process id a script wrote into a file; 0 when there is none (yet).
pid_t readPid(const QString &path);

// --- The environment -----------------------------------------------------------------------------

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    // Unsets the variable for the life of the object.
    static ScopedEnv unset(const char *name) { return ScopedEnv(name); }
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    explicit ScopedEnv(const char *name);
    QByteArray m_name;
    QByteArray m_previous;
    bool m_hadValue;
};

// Where the tests find the checkout and the staged install layout.
QString sourceRoot();
QString stageDir();

// The staged program run to its end with `arguments` and a home of the test's own (its
// settings, data, cache and runtime folders inside `home`), plus `extra` variables; no platform
// is named unless `extra` names one. A run that doesn't end in time is killed and has status -1.
struct AppRun {
    int status = -1;
    QString output;
    QString error;
};
// A child program's environment with its home and XDG folders in `home`, and nothing else.
QProcessEnvironment homeEnvironment(const TempDir &home);

AppRun runStagedApp(const TempDir &home, const QStringList &arguments,
                    const std::vector<std::pair<QString, QString>> &extra, int timeoutMs);

// The Node.js runtime on PATH (or the system's).
QString nodeRuntime();

// The project's own engine: the staged install layout when the build made one, else the
// checkout's development engine with the node on PATH.
std::optional<EngineLocator> projectEngine();

} // namespace Orvane::Testing
