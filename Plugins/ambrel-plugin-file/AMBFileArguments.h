#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "AMBInvokedUrlCommand.h"

/// The argument as text, or nothing when it is absent or not a string.
std::optional<std::string> AMBFileStringArgument(const AMBInvokedUrlCommand& command, size_t index);
/// The argument as a 64-bit integer: numbers are truncated toward zero and
/// clamped to the range, booleans are 0 or 1; anything else gives the default.
std::int64_t AMBFileInt64Argument(const AMBInvokedUrlCommand& command, size_t index, std::int64_t defaultValue);
