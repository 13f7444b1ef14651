/*
 * Checks the platform Base64 encoder and decoder three ways: against the RFC 4648 test vectors,
 * against OpenSSL's encoder for random input of many lengths, and by feeding the decoder text that
 * does not follow strict Base64 rules. Each round trip asserts that decoding the encoded text
 * gives back the original bytes.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <random>

#include "Platform/Base64.h"

using platform::Bytes;

namespace {

std::string opensslEncode(const Bytes& bytes)
{
    // EVP_EncodeBlock writes 4 characters for every 3 input bytes, rounding up, and then a
    // trailing NUL. For 4 bytes the buffer is 4 * 2 + 1 = 9. The returned length leaves out the
    // NUL, so the resize drops it.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(size_t(length));
    return out;
}

} // namespace

TEST(Base64, RfcVectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
    };
    for (const auto& [plain, encoded] : vectors) {
        Bytes bytes(plain.begin(), plain.end());
        EXPECT_EQ(platform::base64Encode(bytes), encoded) << plain;
        auto decoded = platform::base64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, bytes) << encoded;
    }
}

TEST(Base64, AgreesWithOpenSSLOnEveryLengthAndByte)
{
    // The fixed seed makes the random bytes the same on every run. Lengths 0 to 299 cover every
    // remainder modulo 3, and so every padding case.
    std::mt19937 random(7);
    for (size_t length = 0; length < 300; ++length) {
        Bytes bytes(length);
        for (auto& byte : bytes)
            byte = std::uint8_t(random());
        std::string encoded = platform::base64Encode(bytes);
        ASSERT_EQ(encoded, opensslEncode(bytes)) << length;
        ASSERT_EQ(platform::base64Decode(encoded), bytes) << length;
    }
}

TEST(Base64, StrictDecodingRejectsMalformedText)
{
    // These break the strict rules in different ways: a length that is not a multiple of 4,
    // whitespace or a newline, misplaced or excess padding, data after "=", and a character
    // outside the alphabet.
    const char* malformed[] = {
        "Zm9", "Zm9v\n", "Zm 9v", "Zm9v====", "=Zm9", "Zg=a", "Z===", "Zm9*", "Zm9vYg=\n", "====",
    };
    for (const char* text : malformed)
        EXPECT_FALSE(platform::base64Decode(text)) << text;
}
