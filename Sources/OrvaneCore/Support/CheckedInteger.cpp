/*
 * Both the optional overload and integerText() rely on the plain checkedInteger() for the range
 * check, while finiteNumber() only filters and keeps the fraction.
 */
#include "Support/CheckedInteger.h"

#include <cmath>

namespace Orvane {

std::optional<std::int64_t> checkedInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts safely.
    constexpr double limit = 9223372036854775808.0;
    // The bounds are uneven: -2^63 fits and passes, 2^63 is one past the largest value and is
    // refused. -2.7 was cut to -2 above.
    if (whole >= limit || whole < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

std::optional<std::int64_t> checkedInteger(std::optional<double> value)
{
    return value ? checkedInteger(*value) : std::nullopt;
}

QString integerText(std::optional<double> value)
{
    const std::optional<std::int64_t> whole = checkedInteger(value);
    return whole ? QString::number(*whole) : QStringLiteral("—");
}

std::optional<double> finiteNumber(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

} // namespace Orvane
