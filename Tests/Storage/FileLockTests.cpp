/*
 * Checks that a lock on a file keeps out other processes, other threads and a second try from the
 * same thread, and that it ends with its holder. The contention is real: a helper process holds
 * the file, or flock runs as a separate program to ask from outside. The blocking tryLock and the
 * awaitable lock are held to the same results: none once the time-out has passed, an exception
 * when the file can't be opened. Release comes from a reset or the end of a scope, so the inner
 * blocks matter.
 */
#include "Support/FileLock.h"
#include "Support/LockHolder.h"
#include "Support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace std::chrono_literals;

namespace {

// Whether a process other than this one can take the lock right now (util-linux's flock).
bool anotherProcessCanLock(const QString &path)
{
    // With -n flock gives up at once with a non-zero exit code when the lock is held; otherwise it
    // runs true under the lock and exits with 0. Its own lock ends with the process, so a probe
    // leaves the file free again.
    QProcess probe;
    probe.start(QStringLiteral("flock"),
                {QStringLiteral("-n"), QStringLiteral("-x"), path, QStringLiteral("true")});
    EXPECT_TRUE(probe.waitForFinished(10000));
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}


TEST(FileLock, ANewLockFileIsPrivateAndOutlivesItsLock)
{
    const TempDir dir;
    // 0277 is the hard one: a file created with mode 0600 under it comes out as 0600 & ~0277 =
    // 0400, so the expected 0600 can't come from the creation mode alone.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        const ScopedUmask scoped(mask);
        const QString path = dir.file(QStringLiteral("mask%1.lock").arg(mask));
        {
            const std::optional<FileLock> lock = FileLock::tryLock(path, 0ms);
            ASSERT_TRUE(lock && lock->isLocked()) << "umask " << mask;
            EXPECT_EQ(lock->path(), path);
            EXPECT_EQ(fileMode(path), 0600u) << "umask " << mask;
            EXPECT_FALSE(anotherProcessCanLock(path));
        }
        EXPECT_TRUE(QFile::exists(path)) << "a lock file is never deleted";
        EXPECT_EQ(QFileInfo(path).size(), 0);
        EXPECT_TRUE(anotherProcessCanLock(path)) << "releasing is closing";
        // Taken again through the existing file.
        EXPECT_TRUE(FileLock::tryLock(path, 0ms).has_value());
    }

    // An existing lock file keeps the mode it has.
    const QString existing = dir.file("existing.lock");
    writeFile(existing, {});
    ::chmod(QFile::encodeName(existing).constData(), 0640);
    EXPECT_TRUE(FileLock::tryLock(existing, 0ms).has_value());
    EXPECT_EQ(fileMode(existing), 0640u);
}

TEST(FileLock, AFileThatCannotBeOpenedIsAnError)
{
    const TempDir dir;
    const QString missing = dir.file("missing/file.lock");
    const QString link = dir.file("link.lock");
    ASSERT_TRUE(QFile::link(dir.file("target"), link));
    struct Case {
        QString path;
        int errorNumber;
    };
    // The first path lies in a folder that doesn't exist. The second is a link, for which an open
    // that refuses links fails with ELOOP; its target is missing, so an open that followed it
    // could create the target.
    for (const Case &c : {Case{missing, ENOENT}, Case{link, ELOOP}}) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            FileLock::tryLock(c.path, 0ms);
            ADD_FAILURE() << "no error";
        } catch (const FileLockError &error) {
            EXPECT_EQ(error.step(), FileLockError::Step::Open);
            EXPECT_EQ(error.errorNumber(), c.errorNumber);
            EXPECT_FALSE(error.description().isEmpty());
        }
        EXPECT_THROW(await(FileLock::lock(c.path, 0ms)), FileLockError);
    }
    EXPECT_FALSE(QFile::exists(dir.file("target"))) << "a link is never followed";
}

TEST(FileLock, WhileAnotherProcessHoldsItATryGivesNoneAfterItsTimeOut)
{
    const TempDir dir;
    const QString path = dir.file("held.lock");
    LockHolder holder(path);
    for (const auto timeout : {0ms, 300ms}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(FileLock::tryLock(path, timeout).has_value()) << timeout.count();
        EXPECT_GE(clock.elapsed(), timeout.count());

        clock.restart();
        EXPECT_FALSE(await(FileLock::lock(path, timeout)).has_value()) << timeout.count();
        EXPECT_GE(clock.elapsed(), timeout.count());
    }
}

TEST(FileLock, ATryWaitsUntilTheOtherProcessLetsGo)
{
    const TempDir dir;
    const QString path = dir.file("turns.lock");
    for (const auto timeout : {FileLock::Duration(20s), FileLock::noTimeout}) {
        LockHolder holder(path, 0.3);
        // Nothing here tells the holder to let go, so it has to do so by itself; with noTimeout, a
        // lock never released would hang the test instead of failing it. Declared after the
        // holder, this lock goes first, and the next round's holder finds the file free.
        const std::optional<FileLock> lock = FileLock::tryLock(path, timeout);
        ASSERT_TRUE(lock.has_value());
        EXPECT_FALSE(anotherProcessCanLock(path));
    }
}

TEST(FileLock, AHolderKilledWithSigkillReleasesTheLockAtOnce)
{
    const TempDir dir;
    const QString path = dir.file("killed.lock");
    LockHolder holder(path);
    // Shows that the holder really has the lock; otherwise the last check would pass even if it
    // had never taken it.
    ASSERT_FALSE(FileLock::tryLock(path, 0ms).has_value());
    holder.kill();
    EXPECT_TRUE(FileLock::tryLock(path, 0ms).has_value());
}

TEST(FileLock, AChildProcessDoesNotInheritTheLock)
{
    const TempDir dir;
    const QString path = dir.file("inherit.lock");
    std::optional<FileLock> lock = FileLock::tryLock(path, 0ms);
    ASSERT_TRUE(lock.has_value());

    QProcess child;
    child.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("echo ready; read line")});
    // Once the child has printed, it is past its exec, the point where descriptors marked
    // close-on-exec are gone. It then blocks in read, so it is alive when the probe runs.
    ASSERT_TRUE(child.waitForReadyRead(10000));
    lock.reset();
    // The child is still running; had it inherited the descriptor, it would hold the lock.
    EXPECT_TRUE(anotherProcessCanLock(path));
    EXPECT_EQ(child.state(), QProcess::Running);
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(10000));

    // A descriptor handed over keeps the lock, and is still closed on exec.
    std::optional<FileLock> again = FileLock::tryLock(path, 0ms);
    ASSERT_TRUE(again.has_value());
    // From here the caller owns the descriptor: the reset below must leave the lock in place, and
    // only the close lets it go.
    const int descriptor = again->releaseDescriptor();
    again.reset();
    EXPECT_FALSE(anotherProcessCanLock(path));
    EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
    ::close(descriptor);
    EXPECT_TRUE(anotherProcessCanLock(path));
}

TEST(FileLock, ThreadsOfOneProcessTakeTurns)
{
    const TempDir dir;
    const QString path = dir.file("threads.lock");
    {
        const std::optional<FileLock> held = FileLock::tryLock(path, 0ms);
        ASSERT_TRUE(held.has_value());
        // Locks don't nest: a thread that already holds the file is refused like a stranger, so
        // with noTimeout it would wait for itself.
        EXPECT_FALSE(FileLock::tryLock(path, 50ms).has_value()) << "the same thread, again";
        std::optional<FileLock> other;
        std::thread([&] { other = FileLock::tryLock(path, 0ms); }).join();
        EXPECT_FALSE(other.has_value()) << "another thread";
    }

    // A counter bumped with a gap between its read and its write loses no step under the lock.
    int counter = 0;
    constexpr int threads = 4;
    constexpr int rounds = 40;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                const std::optional<FileLock> lock =
                    FileLock::tryLock(path, t % 2 ? FileLock::noTimeout : FileLock::Duration(60s));
                ASSERT_TRUE(lock.has_value());
                // Without exclusion two threads could both read 7 and both store 8, and the total
                // would fall below 4 * 40 = 160.
                const int seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(counter, threads * rounds);
}

TEST(FileLock, TheAwaitableWaitLeavesTheEventLoopRunning)
{
    const TempDir dir;
    const QString path = dir.file("async.lock");

    // Held by another process: a timer fires during the wait and lets the holder go.
    {
        LockHolder holder(path);
        bool fired = false;
        // The timer can fire only if the wait runs this thread's event loop. A wait that blocked
        // the thread would never release the holder and would give up after its 60 seconds.
        QTimer::singleShot(30, [&] {
            fired = true;
            holder.release();
        });
        const std::optional<FileLock> lock = await(FileLock::lock(path, 60s));
        EXPECT_TRUE(fired);
        EXPECT_TRUE(lock.has_value());
    }
    // Held by a thread of this process.
    {
        std::optional<FileLock> blocking = FileLock::tryLock(path, 0ms);
        ASSERT_TRUE(blocking.has_value());
        QTimer::singleShot(30, [&] { blocking.reset(); });
        const std::optional<FileLock> lock = await(FileLock::lock(path, FileLock::noTimeout));
        EXPECT_FALSE(blocking.has_value());
        EXPECT_TRUE(lock.has_value());
    }
}

TEST(FileLock, TheAwaitableWaitCanBeCancelled)
{
    const TempDir dir;
    const QString path = dir.file("cancel.lock");
    // Keeps the lock through both waits below, so neither can end by getting it.
    LockHolder holder(path);

    CancellationToken token;
    QTimer::singleShot(30, [&] { token.cancel(); });
    EXPECT_THROW(await(FileLock::lock(path, FileLock::noTimeout, token)), CancellationError);

    // From another thread too, and a long retry does not delay the end.
    CancellationToken other;
    std::thread canceller;
    QTimer::singleShot(30, [&] { canceller = std::thread([&] { other.cancel(); }); });
    // With an hour between tries, only the token itself can end this wait soon.
    EXPECT_THROW(await(FileLock::lock(path, FileLock::noTimeout, other, 1h)), CancellationError);
    canceller.join();

    // Cancelled before it starts: the file is not even opened.
    const QString untouched = dir.file("untouched.lock");
    // The token from the first wait is still cancelled. Nobody holds this path, so without the
    // token the lock would be had at once and the file created.
    EXPECT_THROW(await(FileLock::lock(untouched, 0ms, token)), CancellationError);
    EXPECT_FALSE(QFile::exists(untouched));
}

} // namespace
