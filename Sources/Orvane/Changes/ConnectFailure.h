#pragma once

#include <exception>

namespace Orvane {

// Whether a failed engine call says App Store Connect is not set up: no key saved. A saved key
// it refuses is a failure to read, not this. Decided by the engine's error code and detail,
// never by the message's words.
bool needsConnect(const std::exception_ptr &failure);

} // namespace Orvane
