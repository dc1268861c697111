#pragma once

#include "Storage/UserDefaults.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvane::Testing {

// The user-defaults file layer of this process, while it lives, wrapped so that a test sees
// which threads wrote and locked, can wait for a write to end and can hold every lock attempt
// until it opens the gate.
class CountingFiles {
public:
    CountingFiles() : m_previous(UserDefaults::fileLayer())
    {
        UserDefaults::FileLayer files = m_previous;
        files.write = [this, write = m_previous.write](const QString &path, const QByteArray &bytes) {
            write(path, bytes);
            std::lock_guard guard(m_mutex);
            m_writers.push_back(std::this_thread::get_id());
            m_changed.notify_all();
        };
        files.lock = [this, lock = m_previous.lock](const QString &path,
                                                    std::chrono::milliseconds timeout) {
            {
                std::unique_lock guard(m_mutex);
                m_lockers.push_back(std::this_thread::get_id());
                m_changed.wait(guard, [this] { return m_open; });
            }
            return lock(path, timeout);
        };
        UserDefaults::setFileLayer(std::move(files));
    }
    ~CountingFiles()
    {
        open();
        UserDefaults::setFileLayer(m_previous);
    }
    CountingFiles(const CountingFiles &) = delete;
    CountingFiles &operator=(const CountingFiles &) = delete;

    // Lock attempts wait until open() is called.
    void close()
    {
        std::lock_guard guard(m_mutex);
        m_open = false;
    }
    void open()
    {
        std::lock_guard guard(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    int writes() const
    {
        std::lock_guard guard(m_mutex);
        return int(m_writers.size());
    }
    // Writes and lock attempts made on `thread`.
    int writesOn(std::thread::id thread) const { return countOf(m_writers, thread); }
    int locksOn(std::thread::id thread) const { return countOf(m_lockers, thread); }

    // Blocks until more than `count` writes have ended; false after a minute (a hang).
    bool waitForWritesAbove(int count) const
    {
        std::unique_lock guard(m_mutex);
        return m_changed.wait_for(guard, std::chrono::minutes(1),
                                  [&] { return int(m_writers.size()) > count; });
    }

private:
    int countOf(const std::vector<std::thread::id> &threads, std::thread::id thread) const
    {
        std::lock_guard guard(m_mutex);
        return int(std::count(threads.begin(), threads.end(), thread));
    }

    UserDefaults::FileLayer m_previous;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::thread::id> m_writers;
    std::vector<std::thread::id> m_lockers;
    bool m_open = true;
};

} // namespace Orvane::Testing
