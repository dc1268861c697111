#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace Orvane {

// When a write of BackgroundWriter runs: `delay` after it was asked for. With `afterPause` the
// delay starts again at each new write of the key (a write once typing pauses).
struct WriteTiming {
    std::chrono::milliseconds delay{0};
    bool afterPause = false;
};

// Writes that may land a little later, done on a thread of the writer's own so that the thread
// asking (the GUI thread) never waits on a disk or a file lock. Each write has a key, the file it
// writes: a write asked for while one of the same key still waits takes its place, so a burst of
// changes is one write, of the last content; a write that waits for no pause, taking the place of
// one that does, is not held back by that pause. A key's writes run one at a time in the order they
// were asked for; writes of different keys run in the order they fall due. A write reports a
// failure by throwing; its `failed` handler gets the description on the writer's thread.
//
// The end of the program (`finishAll`, which `UserDefaults::finishSaving` runs at the end of every
// main, when the application object goes and at exit) runs what waits and joins every writer's
// thread; from then on a write runs at once on the thread that asks for it. Any thread.
class BackgroundWriter final {
public:
    using Work = std::function<void()>;
    using Failed = std::function<void(const QString &description)>;

    using When = WriteTiming;
    // A write after a pause is held back at most this many delays after the first one waiting.
    static constexpr int pauseLimit = 5;

    // `name` is for warnings only.
    explicit BackgroundWriter(QString name);
    // Runs what waits and joins the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // The writer the stores of this process share; never destroyed.
    static BackgroundWriter &shared();

    void write(const QString &key, Work work, When when = {}, Failed failed = {});
    // Whether a write of the key waits or runs.
    bool pending(const QString &key) const;
    // Runs the waiting writes of the key (every key when none) now and waits until they and one
    // already running are done. On the writer's own thread (from inside a write) it runs them
    // there.
    void flush(const std::optional<QString> &key = std::nullopt);
    // Forgets the waiting write of the key and waits for one already running.
    void cancel(const QString &key);
    // Runs everything waiting, joins the thread and from then on writes at once.
    void finish();

    // Ends every writer of the process (see above); once is enough, again is harmless.
    static void finishAll();
    static bool programEnding();

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Work work;
        Failed failed;
        std::uint64_t order = 0;
        Clock::time_point due;
        Clock::time_point latest;
        // Waiting for a pause (typing), not for a delay of its own.
        bool afterPause = false;
    };

    void loop();
    // The waiting key to run next: one that is due, or any when `now` is unset; `wakeAt` is
    // when the next one falls due. Only keys `matching` when given.
    std::optional<QString> nextLocked(std::optional<Clock::time_point> now,
                                      Clock::time_point &wakeAt,
                                      const std::optional<QString> &matching = {}) const;
    void runLocked(std::unique_lock<std::mutex> &guard, const QString &key);
    void runNowLocked(std::unique_lock<std::mutex> &guard, const QString &key, Job job);
    void drainLocked(std::unique_lock<std::mutex> &guard, const std::optional<QString> &key);
    void run(Job &job) const;
    bool onOwnThread() const;

    const QString m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Signalled whenever a write ends or is forgotten.
    std::condition_variable m_done;
    std::map<QString, Job> m_waiting;
    // The keys whose write runs now (on the thread, or at once on a caller's).
    std::set<QString> m_running;
    std::uint64_t m_nextOrder = 0;
    bool m_finishing = false;
    bool m_finished = false;
    std::thread m_thread;
    std::thread::id m_threadID;
};

} // namespace Orvane
