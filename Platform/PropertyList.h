#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Value.h"

namespace platform {

/// Reads a property list in the XML format (Info.plist and friends) into a
/// Value: dict becomes an object, array an array, string a string, integer
/// a signed (or, above the signed range, unsigned) 64-bit number, real a
/// double, true and false booleans, data bytes (Base64, whitespace allowed),
/// and date its ISO 8601 text unchanged.
///
/// The `plist` root element is optional; it must then hold exactly one value.
/// On failure answers nothing and, when given, fills `error` with a message
/// naming the line.
std::optional<Value> propertyListFromXML(std::string_view text, std::string* error = nullptr);

/// The same for a file; a file that cannot be read is an error too.
std::optional<Value> propertyListFromFile(const std::string& path, std::string* error = nullptr);

} // namespace platform
