#pragma once

// What a careless or hostile hand leaves at a path the programs keep for themselves: a link to
// a file of the user's, a dangling link, a FIFO, a device node. Device nodes are made with
// mknod inside the test's own scratch folder (as root only, a copy of the null device), never
// by linking to the machine's /dev, which a failing test run as root would destroy.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Orvane::Testing {

enum class Hostile { LinkToUserFile, DanglingLink, Fifo, Device, LinkToDevice };

inline const char *nameOf(Hostile hostile)
{
    switch (hostile) {
    case Hostile::LinkToUserFile:
        return "a link to a file of the user's";
    case Hostile::DanglingLink:
        return "a dangling link";
    case Hostile::Fifo:
        return "a FIFO";
    case Hostile::Device:
        return "a device node";
    case Hostile::LinkToDevice:
        return "a link to a device node";
    }
    return "?";
}

inline constexpr Hostile everyHostile[] = {Hostile::LinkToUserFile, Hostile::DanglingLink,
                                          Hostile::Fifo, Hostile::Device, Hostile::LinkToDevice};

inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A null device node; false where the test may not make one (not root, or no CAP_MKNOD).
inline bool makeDevice(const QString &path)
{
    if (::geteuid() != 0)
        return false;
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

inline bool isDevice(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == makedev(1, 3);
}

inline bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// One hostile thing at `path`, with what it reaches kept in `scratch` (the user's file, the
// device node a link leads to). Call `untouched()` afterwards: what the link reached is as it
// was, and a dangling link's target was not created.
class HostilePath {
public:
    static constexpr const char *userText = "the user's own notes\n";

    // False (with the reason in `skipReason`) when this machine can't make it.
    bool make(Hostile hostile, const QString &path, const QString &scratch)
    {
        m_hostile = hostile;
        m_target = QDir(scratch).filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QDir().mkpath(scratch);
        const QByteArray native = QFile::encodeName(path);
        switch (hostile) {
        case Hostile::LinkToUserFile: {
            QFile user(m_target);
            EXPECT_TRUE(user.open(QIODevice::WriteOnly));
            user.write(userText);
            user.close();
            return ::symlink(QFile::encodeName(m_target).constData(), native.constData()) == 0;
        }
        case Hostile::DanglingLink:
            return ::symlink(QFile::encodeName(m_target).constData(), native.constData()) == 0;
        case Hostile::Fifo:
            return makeFifo(path);
        case Hostile::Device:
            if (makeDevice(path))
                return true;
            skipReason = "making a device node needs root";
            return false;
        case Hostile::LinkToDevice:
            if (!makeDevice(m_target)) {
                skipReason = "making a device node needs root";
                return false;
            }
            return ::symlink(QFile::encodeName(m_target).constData(), native.constData()) == 0;
        }
        return false;
    }

    void expectUntouched() const
    {
        switch (m_hostile) {
        case Hostile::LinkToUserFile: {
            QFile user(m_target);
            ASSERT_TRUE(user.open(QIODevice::ReadOnly));
            EXPECT_EQ(user.readAll(), QByteArray(userText));
            break;
        }
        case Hostile::DanglingLink:
            EXPECT_FALSE(QFileInfo::exists(m_target)) << "a dangling link's target was created";
            break;
        case Hostile::LinkToDevice:
            EXPECT_TRUE(isDevice(m_target)) << "the device node was replaced";
            break;
        case Hostile::Fifo:
        case Hostile::Device:
            break;
        }
    }

    const char *skipReason = "";

private:
    Hostile m_hostile = Hostile::Fifo;
    QString m_target;
};

// Keeps a test whose code under test opens a FIFO from hanging: once `seconds` pass before the
// guard is released, it opens the FIFO's write end and closes it again, so a reader blocked in
// open() or read() sees the end of the file, and `fired()` tells the test it had to.
class FifoGuard {
public:
    FifoGuard(const QString &fifo, double seconds)
        : m_fifo(QFile::encodeName(fifo)), m_thread([this, seconds] { watch(seconds); })
    {
    }
    ~FifoGuard() { release(); }
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool fired() const { return m_fired; }

private:
    void watch(double seconds)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_released; }))
            return;
        m_fired = true;
        // Until the reader is there to be unblocked, or the guard is released.
        while (!m_released) {
            const int descriptor = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0) {
                ::close(descriptor);
                return;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_released; });
        }
    }

    QByteArray m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

} // namespace Orvane::Testing
