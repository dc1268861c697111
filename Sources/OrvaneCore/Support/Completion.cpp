#include "Support/Completion.h"

#include <QTimer>

namespace Orvane::Async {

void post(std::function<void()> work)
{
    // A zero single shot without a context is a queued call on the current thread's loop.
    QTimer::singleShot(0, [work = std::move(work)] { work(); });
}

} // namespace Orvane::Async
