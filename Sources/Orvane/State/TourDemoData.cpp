/*
 * Names no tools and gives an empty JSON object as answer.
 */
#include "State/TourDemo.h"

namespace Orvane {

QStringList TourDemo::answeredTools()
{
    return {};
}

JSONValue TourDemo::answer(const QString &, const JSONValue::Object &)
{
    return JSONValue(JSONValue::Object());
}

} // namespace Orvane
