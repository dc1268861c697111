/*
 * Takes one lock file in two ways, both through FileLock with the same pause between tries:
 * blocking, handing out a bare descriptor, or as a coroutine, handing out the lock object. Either
 * way a FileLockError ends in none.
 */
#include "Storage/AgentRunLock.h"

#include "Storage/Paths.h"

#include <chrono>
#include <thread>

namespace Orvane {

namespace {

constexpr std::chrono::milliseconds retry{250};

// A negative time-out counts as 0, which still allows one try.
FileLock::Duration timeoutOf(double seconds)
{
    return std::chrono::duration_cast<FileLock::Duration>(
        std::chrono::duration<double>(std::max(seconds, 0.0)));
}

} // namespace

QString AgentRunLock::path()
{
    return Paths::dataDirectory() + QStringLiteral("/agent.lock");
}

std::optional<int> AgentRunLock::acquire(const QString &path, double timeoutSeconds)
{
    std::optional<FileLock> lock;
    try {
        lock = FileLock::tryLock(path, timeoutOf(timeoutSeconds), retry);
    } catch (const FileLockError &) {
        return std::nullopt;
    }
    if (!lock) {
        // Every failed try is followed by one pause, the last one too.
        std::this_thread::sleep_for(retry);
        return std::nullopt;
    }
    // Ownership passes to the caller, so the lock outlives the local FileLock.
    return lock->releaseDescriptor();
}

QCoro::Task<std::optional<FileLock>> AgentRunLock::lock(QString path, double timeoutSeconds,
                                                        CancellationToken cancel)
{
    try {
        auto attempt = FileLock::lock(path, timeoutOf(timeoutSeconds), cancel, retry);
        // Awaited inside the try block, so that a FileLockError raised after a suspension is
        // caught here too.
        co_return co_await attempt;
    } catch (const FileLockError &) {
        co_return std::nullopt;
    }
}

} // namespace Orvane
