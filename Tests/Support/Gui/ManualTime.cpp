/*
 * Lets timed work move only through explicit calls: the clock parks coroutines with a deadline
 * until advance() wakes them, the driver feeds Qt's animations counted milliseconds, and both end
 * in settle() to run what that sets off.
 */
#include "Support/Gui/ManualTime.h"

#include <QCoreApplication>

#include <algorithm>

namespace Orvane::Testing {

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds delay, CancellationToken token)
{
    Completion<> woken;
    m_sleepers.push_back({m_now + delay, woken});
    const auto registration = token.onCancel(&m_context, [woken]() mutable { woken.resolve(); });
    co_await woken;
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    m_now += by;
    std::vector<Sleeper> due;
    // A sleeper leaves the list when its deadline is reached (100 is due at 100) or its
    // cancellation already woke it. Resolving waits until the list is final, as a woken coroutine
    // may sleep again.
    std::erase_if(m_sleepers, [&](Sleeper &s) {
        if (s.deadline > m_now && !s.woken.isDone())
            return false;
        due.push_back(s);
        return true;
    });
    for (Sleeper &s : due)
        s.woken.resolve();
    settle();
}

namespace {

class Endless final : public QAbstractAnimation {
public:
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override {}
};

} // namespace

ManualAnimationDriver::ManualAnimationDriver() : m_keepAlive(new Endless)
{
    install();
    m_keepAlive->start();
    settle();
}

ManualAnimationDriver::~ManualAnimationDriver()
{
    delete m_keepAlive;
    uninstall();
}

void ManualAnimationDriver::start()
{
    m_elapsed = 0;
    QAnimationDriver::start();
}

void ManualAnimationDriver::step(int milliseconds)
{
    settle();
    while (milliseconds > 0) {
        // step(40) gives frames of 16, 16 and 8 ms.
        const int frame = std::min(16, milliseconds);
        m_elapsed += frame;
        milliseconds -= frame;
        advance();
        settle();
    }
}

void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        // Deferred deletions are asked for by type, as the general call can hold them back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace Orvane::Testing
