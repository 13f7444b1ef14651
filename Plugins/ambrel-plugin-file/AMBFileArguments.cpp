/*
 * Converts a command's JSON arguments into the forms the file actions use: text, when the argument
 * is a string, or a 64-bit integer that is always in range, falling back to a default for anything
 * else.
 */
#include "AMBFileArguments.h"

#include <cmath>
#include <limits>

std::optional<std::string> AMBFileStringArgument(const AMBInvokedUrlCommand& command, size_t index)
{
    return platform::stringOf(command.argumentAtIndex(index));
}

std::int64_t AMBFileInt64Argument(const AMBInvokedUrlCommand& command, size_t index, std::int64_t defaultValue)
{
    const auto value = command.argumentAtIndex(index);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // The library reports unsigned values as integers too, so they are excluded here and clamped
    // below.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        // Unsigned values above the signed maximum clamp to it, e.g. 18446744073709551615 gives
        // 9223372036854775807.
        return number > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                                  : std::int64_t(number);
    }
    if (value.is_number_float()) {
        // Page numbers are doubles; out-of-range or NaN values must not reach
        // an undefined conversion.
        double number = std::trunc(value.get<double>());
        if (std::isnan(number))
            return defaultValue;
        // The limit is 2^63, the first double above the signed range; truncation runs first, so
        // -3.7 becomes -3 and 1e19 clamps to the maximum.
        if (number >= 9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::max();
        // -2^63 is itself the minimum, so the equality case still returns the exact value.
        if (number <= -9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::min();
        return std::int64_t(number);
    }
    return defaultValue;
}
