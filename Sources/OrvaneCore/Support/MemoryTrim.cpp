#include "Support/MemoryTrim.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>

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
    // The program is ending: a trim not started is dropped, so quitting does not wait for it.
    bool quitting = false;
    bool watchingQuit = false;
    std::int64_t run = 0;
};

Trims &trims()
{
    static auto *shared = new Trims; // a trim may still end while the program's statics go
    return *shared;
}

#ifdef __GLIBC__
// A trim holds each arena's lock for its whole walk (tens of milliseconds after a large load),
// so it waits for the screen that asked to have drawn what it loaded, when the GUI thread
// allocates least.
constexpr auto settleTime = std::chrono::seconds(1);

void trimWhileAsked()
{
    Trims &state = trims();
    std::unique_lock lock(state.mutex);
    state.changed.wait_for(lock, settleTime, [&state] { return state.hurry || state.quitting; });
    while (!state.quitting) {
        state.waiting = false;
        lock.unlock();
        malloc_trim(0);
        lock.lock();
        ++state.run;
        if (!state.again)
            break;
        state.again = false;
    }
    state.running = false;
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
        // A trim that has not started yet gives this release back too.
        if (state.running) {
            state.again = state.again || !state.waiting;
            return;
        }
        state.running = true;
        state.waiting = true;
        if (!state.watchingQuit && QCoreApplication::instance()) {
            state.watchingQuit = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                Trims &ending = trims();
                const std::lock_guard lock(ending.mutex);
                ending.quitting = true;
                ending.changed.notify_all();
            });
        }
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

} // namespace Orvane
