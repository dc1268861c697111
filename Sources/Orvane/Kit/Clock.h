#pragma once

#include "Support/CancellationToken.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace Orvane {

// Where the kit's timed work (a toast's automatic dismissal) gets its time: the event loop's
// timers in the application, a clock moved by hand in tests.
class Clock {
public:
    virtual ~Clock() = default;

    // Resumes once `delay` has passed, or early once `token` is cancelled; neither is an error.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds delay, CancellationToken token) = 0;

    // The event loop's clock, shared by the whole application.
    static std::shared_ptr<Clock> system();

    // Runs `then` on `context`'s thread once `delay` has passed on `clock`, unless `token` was
    // cancelled or `context` is gone by then: a widget's timed step (a toast's dismissal, a
    // mascot's next pose), dropped with the widget.
    static void after(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay, QObject *context,
                      CancellationToken token, std::function<void()> then);
};

} // namespace Orvane
