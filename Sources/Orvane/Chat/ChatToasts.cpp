/*
 * Creates the toast relay on first use and never deletes it.
 */
#include "Chat/ChatToasts.h"

namespace Orvane {

ChatToasts &ChatToasts::shared()
{
    static ChatToasts *relay = new ChatToasts;
    return *relay;
}

} // namespace Orvane
