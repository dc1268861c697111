#pragma once

#include "Support/CancellationToken.h"
#include "Support/OrvaneError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace Orvane {

// A lock file that could not be opened or locked, with the system's error number.
class FileLockError final : public OrvaneError {
public:
    enum class Step { Open, Lock };

    FileLockError(Step step, int errorNumber, QString description)
        : OrvaneError(std::move(description)), m_step(step), m_errorNumber(errorNumber)
    {
    }
    Step step() const { return m_step; }
    int errorNumber() const { return m_errorNumber; }

private:
    Step m_step;
    int m_errorNumber;
};

// An exclusive flock on a sidecar lock file (created 0600, never deleted, so it outlives the
// atomic renames of the file it guards), held while the object lives and released by closing.
// The kernel drops it when its process dies; child processes never inherit it; threads of one
// process exclude each other too.
class FileLock final {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration noTimeout = Duration::max();
    static constexpr Duration defaultRetry{10};

    FileLock() = default;
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock() { unlock(); }

    // Blocks the calling thread: tries at once, then every `retry` until `timeout` has passed
    // (`noTimeout` waits as long as it takes). None when another holder keeps the lock.
    static std::optional<FileLock> tryLock(const QString &path, Duration timeout,
                                           Duration retry = defaultRetry);

    // The same without blocking: retries wait on a timer of the current thread's event loop.
    // Throws CancellationError when `cancel` fires first, FileLockError like tryLock.
    static QCoro::Task<std::optional<FileLock>> lock(QString path, Duration timeout,
                                                     CancellationToken cancel = {},
                                                     Duration retry = defaultRetry);

    bool isLocked() const { return m_locked; }
    const QString &path() const { return m_path; }
    void unlock();
    // Hands over the descriptor that holds the lock; the lock then lasts until it is closed
    // (threads of this process are then kept out only by the flock itself).
    int releaseDescriptor();

private:
    struct Key {
        dev_t device = 0;
        ino_t inode = 0;
        auto operator<=>(const Key &) const = default;
    };

    FileLock(QString path, int descriptor, Key key)
        : m_path(std::move(path)), m_descriptor(descriptor), m_key(key)
    {
    }
    struct Claims;
    static Claims &claims();
    static FileLock open(const QString &path);
    // One non-blocking attempt: this process's claim on the file, then the flock.
    bool tryOnce();
    void releaseClaim();

    QString m_path;
    int m_descriptor = -1;
    Key m_key;
    bool m_claimed = false; // this process's threads are kept out
    bool m_locked = false;  // the flock is held
};

} // namespace Orvane
