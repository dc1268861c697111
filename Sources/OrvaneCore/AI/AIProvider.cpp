/*
 * Lets callers report an event without testing for an empty handler first.
 */
#include "AI/AIProvider.h"

namespace Orvane {

QCoro::Task<void> report(AIEventHandler handler, AIEvent event)
{
    if (handler)
        co_await handler(std::move(event));
}

} // namespace Orvane
