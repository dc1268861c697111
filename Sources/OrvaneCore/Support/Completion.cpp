#include "Support/Completion.h"

#include <QTimer>

#include <vector>

namespace Orvane::Async {

namespace {

// Work posted on this thread and not run yet; one queued call drains all of it, so a burst
// of a thousand replies costs one event rather than a thousand.
struct PostedWork {
    std::vector<std::function<void()>> queue;
    bool scheduled = false;
};

thread_local PostedWork posted;

void drain()
{
    std::vector<std::function<void()>> batch;
    batch.swap(posted.queue);
    posted.scheduled = false;
    for (auto &work : batch)
        work();
}

} // namespace

void post(std::function<void()> work)
{
    posted.queue.push_back(std::move(work));
    if (!posted.scheduled) {
        posted.scheduled = true;
        // A zero single shot without a context is a queued call on the current thread's loop.
        QTimer::singleShot(0, &drain);
    }
}

} // namespace Orvane::Async
