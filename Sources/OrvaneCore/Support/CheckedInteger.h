#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// The integer part of a real number from outside (an engine score, rank or count), cut toward
// zero. None when the number is not finite or its integer part does not fit 64 bits: a plain
// cast of such a value is undefined, so every reader of outside numbers goes through here.
std::optional<std::int64_t> checkedInteger(double value);
std::optional<std::int64_t> checkedInteger(std::optional<double> value);

// The same as decimal text, or "—" when there is none.
QString integerText(std::optional<double> value);

// The number when it is finite, else none: a NaN or infinite figure reads as missing.
std::optional<double> finiteNumber(std::optional<double> value);

} // namespace Orvane
