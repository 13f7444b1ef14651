/*
 * Encodes and decodes standard Base64 ('+', '/', '=' padding) with lookup tables built at compile
 * time.
 */
#include "Platform/Base64.h"

#include <array>

namespace platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits halves the table lookups of the
// encoder's inner loop.
struct PairTable {
    std::array<char, 4096 * 2> chars {};
    constexpr PairTable()
    {
        // Entry i holds the characters for the high and low six bits of the 12-bit value i; for
        // example, i = 65 gives 'B','B'.
        for (int i = 0; i < 4096; ++i) {
            chars[size_t(i) * 2] = kAlphabet[i >> 6];
            chars[size_t(i) * 2 + 1] = kAlphabet[i & 63];
        }
    }
};
constexpr PairTable kPairs;

constexpr std::uint8_t kInvalid = 0xff;
struct DecodeTable {
    std::array<std::uint8_t, 256> values {};
    constexpr DecodeTable()
    {
        // Every byte outside the alphabet maps to 0xff, whose high bit the decoder tests.
        for (auto& value : values)
            value = kInvalid;
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(kAlphabet[i])] = std::uint8_t(i);
    }
};
constexpr DecodeTable kDecode;

} // namespace

std::string base64Encode(const std::uint8_t* data, size_t size)
{
    std::string out;
    // The output is rounded up to whole groups of four: 4 bytes give (4+2)/3*4 = 8 characters.
    out.resize((size + 2) / 3 * 4);
    char* dst = out.data();
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        std::uint32_t triple = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i + 2];
        // The 24-bit group splits into two 12-bit halves, each yielding two characters from the
        // pair table.
        const char* high = &kPairs.chars[(triple >> 12) * 2];
        const char* low = &kPairs.chars[(triple & 0xfff) * 2];
        dst[0] = high[0];
        dst[1] = high[1];
        dst[2] = low[0];
        dst[3] = low[1];
        dst += 4;
    }
    size_t rest = size - i;
    if (rest) {
        // One leftover byte yields two characters plus "==", and two leftover bytes yield three
        // characters plus "=".
        std::uint32_t triple = std::uint32_t(data[i]) << 16 | (rest == 2 ? std::uint32_t(data[i + 1]) << 8 : 0);
        dst[0] = kAlphabet[(triple >> 18) & 63];
        dst[1] = kAlphabet[(triple >> 12) & 63];
        dst[2] = rest == 2 ? kAlphabet[(triple >> 6) & 63] : '=';
        dst[3] = '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    // A length that is not a multiple of four is rejected. An empty text passes and decodes to
    // zero bytes.
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    // Padding is counted only in the last quad; an '=' anywhere else decodes as invalid. For
    // "AAA=" padding is 1, so the output is 4/4*3-1 = 2 bytes.
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;

    Bytes out(text.size() / 4 * 3 - padding);
    size_t outIndex = 0;
    const auto* src = reinterpret_cast<const unsigned char*>(text.data());
    size_t fullQuads = padding ? text.size() / 4 - 1 : text.size() / 4;
    for (size_t q = 0; q < fullQuads; ++q, src += 4) {
        std::uint8_t a = kDecode.values[src[0]], b = kDecode.values[src[1]];
        std::uint8_t c = kDecode.values[src[2]], d = kDecode.values[src[3]];
        if ((a | b | c | d) & 0x80) // any invalid character sets the high bit
            return std::nullopt;
        std::uint32_t triple = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | d;
        out[outIndex++] = std::uint8_t(triple >> 16);
        out[outIndex++] = std::uint8_t(triple >> 8);
        out[outIndex++] = std::uint8_t(triple);
    }
    if (padding) {
        std::uint8_t a = kDecode.values[src[0]], b = kDecode.values[src[1]];
        // With two '=' only twelve bits carry data, so c is taken as zero and a single byte is
        // written.
        std::uint8_t c = padding == 1 ? kDecode.values[src[2]] : 0;
        if (a == kInvalid || b == kInvalid || c == kInvalid)
            return std::nullopt;
        std::uint32_t triple = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6;
        out[outIndex++] = std::uint8_t(triple >> 16);
        if (padding == 1)
            out[outIndex++] = std::uint8_t(triple >> 8);
    }
    return out;
}

} // namespace platform
