#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// Numbers read from files or replies are checked before they are converted or used as sizes.
namespace CheckedNumber {

// The value when it is finite and within [lo, hi].
inline std::optional<double> finiteInRange(double value, double lo, double hi) {
    if (!std::isfinite(value) || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Converts a double to an integer type only when it is finite, whole-valued or truncatable,
// and representable.
template <std::integral Int> std::optional<Int> toInteger(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double truncated = std::trunc(value);
    if (truncated < static_cast<double>(std::numeric_limits<Int>::min()) ||
        truncated >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(truncated);
}

} // namespace CheckedNumber
