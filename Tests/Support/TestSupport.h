#pragma once

#include <functional>

#include "Engine/EngineLocator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <QString>
#include <QTemporaryDir>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

class QTimer;

namespace Orvane::Testing {

// A fresh temporary folder that disappears with the test.
// Writes a file in place, creating its folder, as a plain writer would (a failure fails the
// test).
void writeFile(const QString &path, const QByteArray &bytes);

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

// The project's own engine: the staged install layout when the build made one, else the
// checkout's development engine with the node on PATH.
std::optional<EngineLocator> projectEngine();

// The process's one QCoreApplication (or the QApplication already made), made on first use.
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
    coreApplication();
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

// Runs the event loop for a while (lets timers, pipes and posted work run).
void spinEventLoop(int milliseconds);

// Spins the event loop until `done` holds; false when `milliseconds` pass first. The deadline
// is generous on purpose: it bounds a hang, it does not time the behaviour.
bool waitUntil(const std::function<bool()> &done, int milliseconds = 20000);

} // namespace Orvane::Testing
