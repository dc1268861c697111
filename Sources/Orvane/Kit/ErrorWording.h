#pragma once

#include "Errors/UserFacingError.h"

#include <QString>

namespace Orvane {

// How a screen words its failures: `Reading` for screens that only read, which leave out the
// advice about a change that may already have been submitted; `AsWritten` for a text the screen
// has written for the user itself, shown as it stands (whatever error words it quotes);
// `Reasons` for screens whose records the engine checks, where an entry it refused shows the
// engine's reason naming the entry.
enum class ErrorWording { Any, Reading, AsWritten, Reasons };

inline UserFacingError worded(const QString &raw, ErrorWording wording)
{
    if (wording == ErrorWording::AsWritten)
        return UserFacingError{QStringLiteral("Couldn't complete this action"), raw.trimmed(), QString(), std::nullopt};
    if (wording == ErrorWording::Reasons)
        return UserFacingError::fromRawWithReason(raw);
    const UserFacingError words = UserFacingError::fromRaw(raw);
    return wording == ErrorWording::Reading ? words.forReading() : words;
}

} // namespace Orvane
