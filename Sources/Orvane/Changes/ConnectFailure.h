#pragma once

#include <exception>

namespace Orvane {

// Whether a failed engine call says App Store Connect is not set up (or its key is refused),
// decided by the engine's error code, never by the message's words.
bool needsConnect(const std::exception_ptr &failure);

} // namespace Orvane
