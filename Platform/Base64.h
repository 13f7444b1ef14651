#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Value.h"

namespace platform {

/// Standard Base64 (RFC 4648 alphabet, padded, no line breaks).
std::string base64Encode(const std::uint8_t* data, size_t size);
inline std::string base64Encode(const Bytes& bytes)
{
    return base64Encode(bytes.data(), bytes.size());
}

/// Strict decoding: the length must be a multiple of four, padding may only
/// close the text, and any character outside the alphabet (whitespace
/// included) fails the whole decode.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace platform
