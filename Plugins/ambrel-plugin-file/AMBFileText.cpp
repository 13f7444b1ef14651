/*
 * Checks bytes against the UTF-8 rules and turns raw bytes into a string with one character per
 * byte. The file plugin's text reads and binary-string reads answer with these.
 */
#include "AMBFileText.h"

#include <cstdint>

bool AMBIsValidUTF8(std::span<const std::uint8_t> bytes)
{
    size_t i = 0;
    const size_t size = bytes.size();
    // Reads one sequence per step, and only the second byte gets a narrowed range. E0 9F 80 fails
    // because 9F is below A0, and ED A0 80 fails because A0 is above 9F.
    while (i < size) {
        std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // A sequence cut short by the end of the input, such as a lone C3, fails here before any
        // continuation byte is read.
        if (size - i < length)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

std::string AMBBinaryStringFromBytes(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        if (byte < 0x80) {
            text += char(byte);
        } else {
            // Two-byte UTF-8 for U+0080 to U+00FF: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
            // 0xA9.
            text += char(0xC0 | (byte >> 6));
            text += char(0x80 | (byte & 0x3F));
        }
    }
    return text;
}
