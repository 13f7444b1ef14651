#pragma once

#include <cstdint>
#include <span>
#include <string>

/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates
/// or values above U+10FFFF); NUL bytes are allowed.
bool AMBIsValidUTF8(std::span<const std::uint8_t> bytes);
/// One character per byte: bytes above 127 become U+0080 to U+00FF.
std::string AMBBinaryStringFromBytes(std::span<const std::uint8_t> bytes);
