#include "Changes/ConnectFailure.h"

#include "Engine/EngineError.h"

namespace Orvane {

bool needsConnect(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        // A saved key that App Store Connect refused (or that can't be read) is connected all
        // the same: the user fixes the key, not the connection.
        return error.kind() == EngineError::Kind::ToolFailure &&
               error.code() == QLatin1String("AUTHENTICATION_REQUIRED") &&
               error.detail() != QLatin1String("credentials_refused");
    } catch (...) {
    }
    return false;
}

} // namespace Orvane
