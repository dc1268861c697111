/*
 * Turns a delay into a coroutine wait that a timer or a cancellation can end, and builds delayed
 * callbacks on it. The callback step checks afterwards whether the token was cancelled.
 */
#include "Kit/Clock.h"

#include "Support/Completion.h"

#include <QPointer>
#include <QTimer>

namespace Orvane {

namespace {

class SystemClock final : public Clock {
public:
    QCoro::Task<> sleep(std::chrono::milliseconds delay, CancellationToken token) override
    {
        Completion<> woken;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [woken]() mutable { woken.resolve(); });
        const auto registration = token.onCancel(&timer, [woken]() mutable { woken.resolve(); });
        timer.start(delay);
        co_await woken;
    }
};

// Parameters are taken by value because the coroutine outlives the call that starts it.
QCoro::Task<> waitThen(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay, QPointer<QObject> context,
                       CancellationToken token, std::function<void()> then)
{
    QCoro::Task<> sleeping = clock->sleep(delay, token);
    co_await sleeping;
    // Cancelling also ends the wait, so waking alone does not mean the delay has passed; the
    // context may have been deleted meanwhile too.
    if (context && !token.isCancelled())
        then();
}

} // namespace

void Clock::after(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay, QObject *context,
                  CancellationToken token, std::function<void()> then)
{
    Async::detach(waitThen(std::move(clock), delay, context, std::move(token), std::move(then)));
}

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace Orvane
