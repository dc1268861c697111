#include "Kit/Clock.h"

#include "Support/Completion.h"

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

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace Orvane
