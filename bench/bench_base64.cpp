// Base64 of 10 MB: our coder against OpenSSL's block coder, same bytes, same run.
#include <openssl/evp.h>
#include <random>

#include "BenchSupport.h"
#include "Platform/Base64.h"

int main()
{
    platform::Bytes bytes(10 * 1024 * 1024);
    // A fixed seed means every run codes the same bytes.
    std::mt19937 random(1);
    for (auto& byte : bytes)
        byte = std::uint8_t(random());
    std::string encoded = platform::base64Encode(bytes);
    // EVP_EncodeBlock writes a terminating NUL after the text, hence the extra byte.
    std::string sink(encoded.size() + 1, '\0');
    // EVP_DecodeBlock writes 3 bytes for every 4 characters, padding included, so its output can
    // exceed the original size by up to 2 bytes.
    platform::Bytes decodeSink(bytes.size() + 3);
    // Each round adds its output size here, and the total is printed, so no round's work can be
    // dropped as unused.
    size_t checksum = 0;

    std::vector<Contender> encode = {
        { "ambrel encode", [&] { checksum += platform::base64Encode(bytes).size(); } },
        { "openssl EVP_EncodeBlock", [&] {
             checksum += size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(sink.data()), bytes.data(), int(bytes.size())));
         } },
    };
    // Units per round is the size in MB (10), so the printed times are per MB.
    compare("base64 encode, 10 MB", encode, 15, double(bytes.size()) / (1024 * 1024), "ns/MB");

    std::vector<Contender> decode = {
        { "ambrel decode", [&] { checksum += platform::base64Decode(encoded)->size(); } },
        { "openssl EVP_DecodeBlock", [&] {
             checksum += size_t(EVP_DecodeBlock(decodeSink.data(), reinterpret_cast<const unsigned char*>(encoded.data()), int(encoded.size())));
         } },
    };
    compare("base64 decode, 10 MB", decode, 15, double(bytes.size()) / (1024 * 1024), "ns/MB");
    std::printf("  (checksum %zu)\n", checksum);
    std::printf("target: ambrel speed at least 0.8 x openssl, i.e. time ratio at most 1.25\n");
    return 0;
}
