#pragma once

#include "Support/JSONValue.h"

#include <cmath>
#include <cstdint>
#include <optional>

// Small readers shared by the lenient decoders of engine answers.
namespace Orvane::JSONFields {

inline bool isNonEmptyObject(const JSONValue &value)
{
    return value.isObject() && value.count() > 0;
}

// A string as it is, a number as its text; absent for every other kind.
inline std::optional<QString> text(const JSONValue &object, const char *key)
{
    return object[key].string();
}

// A number or numeric text truncated toward zero. Unlike JSONValue::intValue, a value that is
// not finite or does not fit a signed 64-bit integer is unreadable rather than clamped.
inline std::optional<std::int64_t> exactInteger(const JSONValue &value)
{
    const std::optional<double> number = value.doubleValue();
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double truncated = std::trunc(*number);
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

} // namespace Orvane::JSONFields
