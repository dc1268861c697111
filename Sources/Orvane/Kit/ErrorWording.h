#pragma once

#include "Errors/UserFacingError.h"

#include <QString>

namespace Orvane {

// How a screen words its failures: `Reading` for screens that only read, which leave out the
// advice about a change that may already have been submitted.
enum class ErrorWording { Any, Reading };

inline UserFacingError worded(const QString &raw, ErrorWording wording)
{
    const UserFacingError words = UserFacingError::fromRaw(raw);
    return wording == ErrorWording::Reading ? words.forReading() : words;
}

} // namespace Orvane
