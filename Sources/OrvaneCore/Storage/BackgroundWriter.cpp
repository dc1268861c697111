#include "Storage/BackgroundWriter.h"

#include "Support/OrvaneError.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

namespace Orvane {

namespace {

// Both never destroyed: the end of the program still walks them.
std::mutex &registryMutex()
{
    static auto *const mutex = new std::mutex;
    return *mutex;
}

std::vector<BackgroundWriter *> &writers()
{
    static auto *const list = new std::vector<BackgroundWriter *>;
    return *list;
}

std::atomic<bool> &ending()
{
    static std::atomic<bool> flag{false};
    return flag;
}

} // namespace

BackgroundWriter::BackgroundWriter(QString name) : m_name(std::move(name))
{
    std::lock_guard guard(registryMutex());
    writers().push_back(this);
}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard guard(registryMutex());
        std::erase(writers(), this);
    }
    finish();
}

BackgroundWriter &BackgroundWriter::shared()
{
    static auto *const writer = new BackgroundWriter(QStringLiteral("files"));
    return *writer;
}

bool BackgroundWriter::programEnding()
{
    return ending().load();
}

void BackgroundWriter::finishAll()
{
    ending().store(true);
    std::lock_guard guard(registryMutex());
    for (BackgroundWriter *writer : writers())
        writer->finish();
}

bool BackgroundWriter::onOwnThread() const
{
    return m_threadID == std::this_thread::get_id();
}

void BackgroundWriter::write(const QString &key, Work work, When when, Failed failed)
{
    std::unique_lock guard(m_mutex);
    if (m_finished || programEnding()) {
        // No thread is left to write later: this write replaces a waiting one and runs now.
        m_waiting.erase(key);
        runNowLocked(guard, key, Job{std::move(work), std::move(failed), 0, {}, {}});
        return;
    }
    const Clock::time_point now = Clock::now();
    // Whether the thread must look again: not when the waiting write only falls due later (each
    // keystroke while typing), which it sees when it wakes at the earlier time.
    bool wake = true;
    if (auto found = m_waiting.find(key); found != m_waiting.end()) {
        const Clock::time_point wasDue = found->second.due;
        // It keeps its place; only a write after a pause waits again. A write of its own delay
        // taking the place of one that waits for a pause (a sent message after typing) is due
        // when it asks, not when the typing would have paused.
        found->second.work = std::move(work);
        found->second.failed = std::move(failed);
        if (when.afterPause)
            found->second.due = std::min(now + when.delay, found->second.latest);
        else if (found->second.afterPause)
            found->second.due = std::min(found->second.due, now + when.delay);
        found->second.afterPause = when.afterPause;
        wake = found->second.due < wasDue;
    } else {
        m_waiting.emplace(key, Job{std::move(work), std::move(failed), m_nextOrder++,
                                   now + when.delay, now + when.delay * pauseLimit, when.afterPause});
    }
    if (!m_finishing && !m_thread.joinable()) {
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit([] { BackgroundWriter::finishAll(); }); });
        m_thread = std::thread([this] { loop(); });
        m_threadID = m_thread.get_id();
        wake = true;
    }
    if (wake)
        m_wake.notify_all();
}

bool BackgroundWriter::pending(const QString &key) const
{
    std::lock_guard guard(m_mutex);
    return m_waiting.count(key) > 0 || m_running.count(key) > 0;
}

std::optional<QString> BackgroundWriter::nextLocked(std::optional<Clock::time_point> now,
                                                    Clock::time_point &wakeAt,
                                                    const std::optional<QString> &matching) const
{
    const std::pair<const QString, Job> *first = nullptr;
    for (const auto &entry : m_waiting) {
        if (m_running.count(entry.first) || (matching && entry.first != *matching))
            continue;
        if (!first || std::pair(entry.second.due, entry.second.order)
                          < std::pair(first->second.due, first->second.order))
            first = &entry;
    }
    if (!first)
        return std::nullopt;
    if (now && first->second.due > *now) {
        wakeAt = first->second.due;
        return std::nullopt;
    }
    return first->first;
}

void BackgroundWriter::runLocked(std::unique_lock<std::mutex> &guard, const QString &key)
{
    auto found = m_waiting.find(key);
    Job job = std::move(found->second);
    m_waiting.erase(found);
    runNowLocked(guard, key, std::move(job));
}

void BackgroundWriter::runNowLocked(std::unique_lock<std::mutex> &guard, const QString &key,
                                    Job job)
{
    // One write of a key at a time, in the order asked for.
    m_done.wait(guard, [&] { return m_running.count(key) == 0; });
    m_running.insert(key);
    guard.unlock();
    run(job);
    // What the write captured goes before others may take its place.
    job = {};
    guard.lock();
    m_running.erase(key);
    m_done.notify_all();
    m_wake.notify_all();
}

void BackgroundWriter::run(Job &job) const
{
    QString failure;
    try {
        job.work();
        return;
    } catch (const OrvaneError &error) {
        failure = error.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("an unknown failure");
    }
    qWarning("BackgroundWriter %s: %s", qPrintable(m_name), qPrintable(failure));
    if (job.failed)
        job.failed(failure);
}

void BackgroundWriter::loop()
{
    std::unique_lock guard(m_mutex);
    for (;;) {
        Clock::time_point wakeAt = Clock::time_point::max();
        const std::optional<Clock::time_point> now =
            m_finishing ? std::nullopt : std::optional(Clock::now());
        if (const std::optional<QString> key = nextLocked(now, wakeAt)) {
            runLocked(guard, *key);
            continue;
        }
        if (m_finishing && m_waiting.empty())
            return;
        if (wakeAt == Clock::time_point::max())
            m_wake.wait(guard);
        else
            m_wake.wait_until(guard, wakeAt);
    }
}

void BackgroundWriter::drainLocked(std::unique_lock<std::mutex> &guard,
                                   const std::optional<QString> &key)
{
    Clock::time_point unused;
    while (const std::optional<QString> next = nextLocked(std::nullopt, unused, key))
        runLocked(guard, *next);
}

void BackgroundWriter::flush(const std::optional<QString> &key)
{
    std::unique_lock guard(m_mutex);
    const auto matches = [&](const QString &candidate) { return !key || candidate == *key; };
    if (onOwnThread() || !m_thread.joinable()) {
        // From inside a write, or with no thread to ask: the waiting writes run here.
        drainLocked(guard, key);
    } else {
        const Clock::time_point now = Clock::now();
        for (auto &[candidate, job] : m_waiting)
            if (matches(candidate))
                job.due = std::min(job.due, now);
        m_wake.notify_all();
    }
    if (onOwnThread())
        return;
    m_done.wait(guard, [&] {
        return std::none_of(m_waiting.begin(), m_waiting.end(),
                            [&](const auto &entry) { return matches(entry.first); })
               && std::none_of(m_running.begin(), m_running.end(), matches);
    });
}

void BackgroundWriter::cancel(const QString &key)
{
    std::unique_lock guard(m_mutex);
    m_waiting.erase(key);
    m_done.notify_all();
    if (!onOwnThread())
        m_done.wait(guard, [&] { return m_running.count(key) == 0; });
}

void BackgroundWriter::finish()
{
    std::unique_lock guard(m_mutex);
    if (m_finished || onOwnThread())
        return;
    m_finishing = true;
    m_wake.notify_all();
    std::thread thread = std::move(m_thread);
    if (thread.joinable()) {
        guard.unlock();
        thread.join();
        guard.lock();
    }
    m_threadID = {};
    // Whatever was asked for while the thread ended.
    drainLocked(guard, std::nullopt);
    m_done.wait(guard, [&] { return m_running.empty(); });
    m_finished = true;
}

} // namespace Orvane
