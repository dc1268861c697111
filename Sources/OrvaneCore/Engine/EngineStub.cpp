/*
 * Answers tool calls from the function it was given and supplies fixed values for the rest.
 */
#include "Engine/EngineStub.h"

namespace Orvane {

JSONValue EngineStub::call(const QString &tool, const JSONValue::Object &arguments) const
{
    // Calling an empty std::function would throw, hence the default value.
    return m_answer ? m_answer(tool, arguments) : JSONValue();
}

EngineLocator EngineStub::locator()
{
    return {QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), QStringLiteral("/dev/null")};
}

EngineError EngineStub::unavailable()
{
    return EngineError::processExited(QStringLiteral("Not available in the tour."));
}

} // namespace Orvane
