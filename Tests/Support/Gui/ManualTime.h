#pragma once

#include "Kit/Clock.h"
#include "Support/Completion.h"

#include <QAnimationDriver>
#include <QObject>

#include <chrono>
#include <vector>

namespace Orvane::Testing {

// A Clock for the kit's timed work that moves only when the test says so.
class ManualClock final : public Clock {
public:
    QCoro::Task<> sleep(std::chrono::milliseconds delay, CancellationToken token) override;

    // Moves time on and wakes every sleeper that is due, then lets the woken coroutines run.
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const { return m_now; }
    // Sleepers still waiting (a cancelled one counts until the event loop has run).
    int sleepers() const { return int(m_sleepers.size()); }

private:
    struct Sleeper {
        std::chrono::milliseconds deadline;
        Completion<> woken;
    };
    std::chrono::milliseconds m_now{0};
    std::vector<Sleeper> m_sleepers;
    QObject m_context;
};

// Replaces the animation timer that drives every Qt animation of this thread (and so every kit
// animation) with one the test steps by hand; the previous driver returns on destruction. An
// endless animation of its own keeps Qt's animation timer from ever stopping it: a stopped timer
// measures the gap until the next animation in wall-clock time, which would leak real time into
// the test.
class ManualAnimationDriver final : public QAnimationDriver {
public:
    ManualAnimationDriver();
    ~ManualAnimationDriver() override;

    qint64 elapsed() const override { return m_elapsed; }
    // Moves animation time on in 16 ms frames, as the screen would, running events in between.
    void step(int milliseconds);

protected:
    void start() override;

private:
    qint64 m_elapsed = 0;
    QAbstractAnimation *m_keepAlive;
};

// Runs posted events, deferred deletions and zero timers until none are left (bounded).
void settle();

} // namespace Orvane::Testing
