#include "Changes/ConnectFailure.h"

#include "Engine/EngineError.h"

namespace Orvane {

bool needsConnect(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        return error.kind() == EngineError::Kind::ToolFailure &&
               error.code() == QLatin1String("AUTHENTICATION_REQUIRED");
    } catch (...) {
    }
    return false;
}

} // namespace Orvane
