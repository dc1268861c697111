#include "Support/MemoryTrim.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Orvane {

namespace {

struct Trims {
    std::mutex mutex;
    std::condition_variable changed;
    // Asked for and not ended; `waiting` until its walk over the heap starts.
    bool running = false;
    bool waiting = false;
    bool again = false;
    bool hurry = false;
    // The application is ending: a trim not started is dropped, so its end does not wait for
    // it. Cleared when a new application is made.
    bool quitting = false;
    // The application whose end is watched (its quit, and its destruction without one).
    QCoreApplication *watched = nullptr;
    std::int64_t run = 0;
    std::int64_t dropped = 0;
    // A trim holds each arena's lock for its whole walk (tens of milliseconds after a large
    // load), so it waits for the screen that asked to have drawn what it loaded, when the GUI
    // thread allocates least.
    std::chrono::milliseconds settle = std::chrono::seconds(1);
    std::function<void()> walk;
};

Trims &trims()
{
    static auto *shared = new Trims; // a trim may still end while the program's statics go
    return *shared;
}

void endTrims(bool applicationGoes)
{
    Trims &state = trims();
    const std::lock_guard lock(state.mutex);
    state.quitting = true;
    // The next application (perhaps at the same address) is watched afresh.
    if (applicationGoes)
        state.watched = nullptr;
    state.changed.notify_all();
}

// Called with the state locked, from any thread. The application's destruction calls its post
// routines before it waits for the pool the trims run on, so a pending trim ends at once even
// when the event loop never ran (and so never quit).
void watchEnd(Trims &state, QCoreApplication *application)
{
    if (!application || state.watched == application)
        return;
    state.watched = application;
    state.quitting = false;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                     [] { endTrims(false); }, Qt::DirectConnection);
    qAddPostRoutine([] { endTrims(true); });
}

#ifdef __GLIBC__
void trimWhileAsked()
{
    Trims &state = trims();
    std::unique_lock lock(state.mutex);
    state.changed.wait_for(lock, state.settle, [&state] { return state.hurry || state.quitting; });
    for (;;) {
        // Asked for (first, or again during the walk before) and not started: dropped.
        if (state.quitting) {
            ++state.dropped;
            break;
        }
        state.waiting = false;
        const std::function<void()> walk = state.walk;
        lock.unlock();
        if (walk)
            walk();
        else
            malloc_trim(0);
        lock.lock();
        ++state.run;
        if (!state.again)
            break;
        state.again = false;
    }
    state.running = state.waiting = state.again = false;
    state.changed.notify_all();
}
#endif

} // namespace

void MemoryTrim::released(std::size_t releasedBytes)
{
#ifdef __GLIBC__
    if (!worthTrimming(releasedBytes))
        return;
    Trims &state = trims();
    {
        const std::lock_guard lock(state.mutex);
        watchEnd(state, QCoreApplication::instance());
        // Once the end has begun nothing starts: the pool may be gone already.
        if (state.quitting) {
            ++state.dropped;
            return;
        }
        // A trim that has not started yet gives this release back too.
        if (state.running) {
            state.again = state.again || !state.waiting;
            return;
        }
        state.running = true;
        state.waiting = true;
    }
    // The application's pool is waited for when the application object goes.
    QThreadPool::globalInstance()->start(trimWhileAsked);
#else
    (void)releasedBytes;
#endif
}

void MemoryTrim::waitForTrims()
{
    Trims &state = trims();
    std::unique_lock lock(state.mutex);
    state.hurry = true;
    state.changed.notify_all();
    state.changed.wait(lock, [&state] { return !state.running; });
    state.hurry = false;
}

std::int64_t MemoryTrim::trimsRun()
{
    Trims &state = trims();
    const std::lock_guard lock(state.mutex);
    return state.run;
}

std::int64_t MemoryTrim::trimsDropped()
{
    Trims &state = trims();
    const std::lock_guard lock(state.mutex);
    return state.dropped;
}

bool MemoryTrim::ending()
{
    Trims &state = trims();
    const std::lock_guard lock(state.mutex);
    return state.quitting;
}

void MemoryTrim::setSettleTime(std::chrono::milliseconds settle)
{
    Trims &state = trims();
    const std::lock_guard lock(state.mutex);
    state.settle = settle;
}

void MemoryTrim::setWalk(std::function<void()> walk)
{
    Trims &state = trims();
    const std::lock_guard lock(state.mutex);
    state.walk = std::move(walk);
}

} // namespace Orvane
