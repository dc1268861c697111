/*
 * Takes an exclusive lock in two layers: a claim in a process-wide registry, keyed by the file's
 * device and inode, then a flock on the opened file. tryLock and the coroutine lock both open the
 * file, take the claim before the flock and return nothing once the timeout has passed. tryLock
 * blocks its thread, while the coroutine repeats tryOnce between timer pauses. unlock undoes the
 * layers in reverse order.
 */
#include "Support/FileLock.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Orvane {

namespace {

using Clock = std::chrono::steady_clock;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileLockError openFailure(const QString &path, int error)
{
    return FileLockError(FileLockError::Step::Open, error,
                         QStringLiteral("Couldn't open the lock file %1: %2.")
                             .arg(QFileInfo(path).fileName(), systemReason(error)));
}

FileLockError lockFailure(const QString &path, int error)
{
    return FileLockError(FileLockError::Step::Lock, error,
                         QStringLiteral("Couldn't lock %1: %2.")
                             .arg(QFileInfo(path).fileName(), systemReason(error)));
}

} // namespace

// The lock files this process holds, by identity: a thread waits here for another thread of
// the process rather than polling the flock.
struct FileLock::Claims {
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by the mutex; an entry belongs to the one FileLock whose m_claimed is set. Two paths
    // that reach the same inode share a key, so they exclude each other.
    std::set<Key> held;
};

FileLock::Claims &FileLock::claims()
{
    // Never destroyed: a saver thread of the user defaults may still release its lock while the
    // program's statics are being destroyed.
    static Claims &registry = *new Claims;
    return registry;
}

// The key is copied, but the source loses its descriptor and claim flag, so its destructor neither
// closes the file nor erases the entry now owned here.
FileLock::FileLock(FileLock &&other) noexcept
    : m_path(std::move(other.m_path)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_key(other.m_key), m_claimed(std::exchange(other.m_claimed, false)),
      m_locked(std::exchange(other.m_locked, false))
{
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_path = std::move(other.m_path);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_key = other.m_key;
        m_claimed = std::exchange(other.m_claimed, false);
        m_locked = std::exchange(other.m_locked, false);
    }
    return *this;
}

FileLock FileLock::open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int descriptor = -1;
    for (;;) {
        // Created exclusively so that only a new file is set to 0600 whatever the umask; an
        // existing lock file keeps its mode. Never through a link.
        descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                            S_IRUSR | S_IWUSR);
        if (descriptor >= 0) {
            ::fchmod(descriptor, S_IRUSR | S_IWUSR);
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EEXIST)
            throw openFailure(path, errno);
        descriptor = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor >= 0)
            break;
        if (errno != ENOENT && errno != EINTR) // ENOENT: removed in between, create it again
            throw openFailure(path, errno);
    }
    struct stat status {};
    // The identity comes from the open descriptor, not the path, so it names the file flock will
    // act on even if the path is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        throw openFailure(path, error);
    }
    return FileLock(path, descriptor, Key{status.st_dev, status.st_ino});
}

bool FileLock::tryOnce()
{
    if (!m_claimed) {
        Claims &registry = claims();
        const std::lock_guard guard(registry.mutex);
        if (!registry.held.insert(m_key).second)
            return false;
        m_claimed = true;
    }
    for (;;) {
        if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
            m_locked = true;
            return true;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        // The claim isn't kept between attempts, so other threads of the process can compete while
        // this one waits; the next call claims afresh.
        releaseClaim();
        if (error == EWOULDBLOCK)
            return false;
        throw lockFailure(m_path, error);
    }
}

void FileLock::releaseClaim()
{
    // A lock that never got the claim must not erase the key, since the entry may belong to
    // another holder.
    if (!m_claimed)
        return;
    m_claimed = false;
    Claims &registry = claims();
    {
        const std::lock_guard guard(registry.mutex);
        registry.held.erase(m_key);
    }
    // Waiters may want different files, so waking just one could pick a thread whose key is still
    // held.
    registry.released.notify_all();
}

void FileLock::unlock()
{
    // The flock goes first, so a thread woken by the claim finds the file free.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_locked = false;
    releaseClaim();
}

int FileLock::releaseDescriptor()
{
    // With the descriptor gone from the object, the destructor can't close it and the flock goes
    // on. Another thread can then get the claim but is stopped at the flock, which its own open of
    // the file doesn't share.
    const int descriptor = std::exchange(m_descriptor, -1);
    m_locked = false;
    releaseClaim();
    return descriptor;
}

std::optional<FileLock> FileLock::tryLock(const QString &path, Duration timeout, Duration retry)
{
    FileLock lock = open(path);
    const bool endless = timeout == noTimeout;
    // Adding noTimeout to the current time would overflow, hence the separate endless case.
    const Clock::time_point deadline = endless ? Clock::time_point::max() : Clock::now() + timeout;
    {
        Claims &registry = claims();
        std::unique_lock guard(registry.mutex);
        const auto isFree = [&] { return !registry.held.contains(lock.m_key); };
        // The predicate is checked before the time, so a zero timeout still takes a free file.
        if (endless)
            registry.released.wait(guard, isFree);
        else if (!registry.released.wait_until(guard, deadline, isFree))
            return std::nullopt;
        registry.held.insert(lock.m_key);
        lock.m_claimed = true;
    }
    for (;;) {
        if (::flock(lock.m_descriptor, endless ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) {
            lock.m_locked = true;
            return lock;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            throw lockFailure(path, error);
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return std::nullopt;
        // With a timeout of 25 ms and a retry of 10, attempts fall at about 0, 10, 20 and 25 ms:
        // the last sleep is cut to the 5 left, and one more attempt follows it.
        std::this_thread::sleep_for(std::min<Clock::duration>(retry, deadline - now));
    }
}

QCoro::Task<std::optional<FileLock>> FileLock::lock(QString path, Duration timeout,
                                                    CancellationToken cancel, Duration retry)
{
    cancel.throwIfCancelled();
    FileLock lock = open(path);
    const Clock::time_point start = Clock::now();
    // Declared before the registration, so it outlives the handler that refers to it.
    QTimer timer;
    timer.setSingleShot(true);
    // A cancel ends the wait at once (from the event loop) rather than at the next retry.
    const CancellationToken::Registration wake =
        cancel.onCancel(&timer, [&timer] { timer.start(0); });
    for (;;) {
        if (lock.tryOnce())
            co_return std::move(lock);
        const Clock::duration waited = Clock::now() - start;
        Clock::duration pause = retry;
        // noTimeout skips this arithmetic, since converting its maximum to the clock's finer unit
        // would overflow.
        if (timeout != noTimeout) {
            if (waited >= timeout)
                co_return std::nullopt;
            pause = std::min<Clock::duration>(pause, timeout - waited);
        }
        cancel.throwIfCancelled();
        // Rounded up, because 0.4 ms left would otherwise become a zero timer and spin through
        // attempts until the deadline.
        timer.start(std::chrono::ceil<std::chrono::milliseconds>(pause));
        co_await timer;
        cancel.throwIfCancelled();
    }
}

} // namespace Orvane
