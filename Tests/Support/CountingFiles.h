#pragma once

#include "Storage/UserDefaults.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvane::Testing {

// The user-defaults file layer of this process, while it lives, wrapped so that a test sees
// which threads wrote and locked, can wait for a write to end and can hold every lock attempt
// until it opens the gate. What it counts outlives it: a save under way keeps its copy.
class CountingFiles {
public:
    CountingFiles() : m_previous(UserDefaults::fileLayer())
    {
        UserDefaults::FileLayer files = m_previous;
        files.write = [counts = m_counts, write = m_previous.write](const QString &path,
                                                                   const QByteArray &bytes) {
            write(path, bytes);
            std::lock_guard guard(counts->mutex);
            counts->writers.push_back(std::this_thread::get_id());
            counts->changed.notify_all();
        };
        files.lock = [counts = m_counts, lock = m_previous.lock](const QString &path,
                                                                std::chrono::milliseconds timeout) {
            {
                std::unique_lock guard(counts->mutex);
                counts->lockers.push_back(std::this_thread::get_id());
                counts->changed.wait(guard, [&] { return counts->open; });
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
        std::lock_guard guard(m_counts->mutex);
        m_counts->open = false;
    }
    void open()
    {
        std::lock_guard guard(m_counts->mutex);
        m_counts->open = true;
        m_counts->changed.notify_all();
    }

    int writes() const
    {
        std::lock_guard guard(m_counts->mutex);
        return int(m_counts->writers.size());
    }
    // Writes and lock attempts made on `thread`.
    int writesOn(std::thread::id thread) const { return countOf(m_counts->writers, thread); }
    int locksOn(std::thread::id thread) const { return countOf(m_counts->lockers, thread); }

    // Blocks until more than `count` writes have ended; false after a minute (a hang).
    bool waitForWritesAbove(int count) const
    {
        std::unique_lock guard(m_counts->mutex);
        return m_counts->changed.wait_for(guard, std::chrono::minutes(1), [&] {
            return int(m_counts->writers.size()) > count;
        });
    }

private:
    struct Counts {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::thread::id> writers;
        std::vector<std::thread::id> lockers;
        bool open = true;
    };

    int countOf(const std::vector<std::thread::id> &threads, std::thread::id thread) const
    {
        std::lock_guard guard(m_counts->mutex);
        return int(std::count(threads.begin(), threads.end(), thread));
    }

    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
    UserDefaults::FileLayer m_previous;
};

} // namespace Orvane::Testing
