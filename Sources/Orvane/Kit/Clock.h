#pragma once

#include "Support/CancellationToken.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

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
};

} // namespace Orvane
